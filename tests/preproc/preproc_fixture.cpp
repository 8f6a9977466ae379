// Runs the preprocessor in-process in a fresh temporary directory and captures what it prints.
#include "preproc/preproc_fixture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "asm/preproc/preprocessor.hpp"

namespace preproc_test {

namespace {

// Points a standard descriptor at a file for the life of the object.
class Redirect {
 public:
  // saved_ holds a duplicate of the original descriptor, taken before dup2 replaces fd. The opened
  // file's own descriptor is closed at once, since fd now refers to the file. Created files get
  // mode 0644.
  Redirect(int fd, const std::string& path, int flags) : fd_(fd), saved_(dup(fd)) {
    int file = open(path.c_str(), flags, 0644);
    dup2(file, fd_);
    close(file);
  }
  // Puts the original descriptor back and frees the duplicate. In run the three objects are
  // destroyed in reverse order, stderr first.
  ~Redirect() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

// Binary mode keeps the bytes exactly as written, so comparisons see every newline.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void PreprocTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "preproc_test.XXXXXX").string();
  // mkdtemp fills in the XXXXXX of pattern in place, and a failed ASSERT ends SetUp and the test.
  // Changing into the directory makes relative names passed to the preprocessor, such as src.s,
  // inc.s and out.s, resolve there.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  previous_dir_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

// The old working directory is restored before the temporary one is removed.
void PreprocTest::TearDown() {
  std::filesystem::current_path(previous_dir_);
  std::filesystem::remove_all(dir_);
}

void PreprocTest::write(const std::string& path, const std::string& content) {
  std::filesystem::path full = dir_ / path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << content;
}

std::string PreprocTest::read(const std::string& path) const { return slurp(dir_ / path); }

bool PreprocTest::exists(const std::string& path) const {
  return std::filesystem::exists(dir_ / path);
}

RunResult PreprocTest::run(const std::vector<std::string>& args, const std::string* stdin_text) {
  std::vector<std::string> words{"procpp"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which stay alive for the whole call. The trailing null
  // ends the vector as a C main expects.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string output_file;
  // Only the first -o that has a following word counts; a -o that ends args is not taken as a
  // file.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-o") {
      output_file = args[i + 1];
      break;
    }
  }
  const std::string captured_out = (dir_ / ".stdout").string();
  const std::string captured_err = (dir_ / ".stderr").string();
  const std::string given_in = (dir_ / ".stdin").string();
  // The stdin file is always created, empty when no text is given, so the preprocessor reads end
  // of file instead of the test's real input.
  std::ofstream(given_in, std::ios::binary) << (stdin_text != nullptr ? *stdin_text : "");

  RunResult result;
  // Flushing before the redirection keeps text the test has buffered out of the capture files. The
  // flush inside the block makes the run's own buffered output land in them before the Redirects
  // restore the descriptors.
  std::fflush(stdout);
  std::fflush(stderr);
  {
    Redirect in(STDIN_FILENO, given_in, O_RDONLY);
    Redirect out(STDOUT_FILENO, captured_out, O_WRONLY | O_CREAT | O_TRUNC);
    Redirect err(STDERR_FILENO, captured_err, O_WRONLY | O_CREAT | O_TRUNC);
    result.status = preproc::run_preprocessor(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
  }
  result.errors = slurp(captured_err);
  // Output comes from the -o file only when it exists and is a regular file; otherwise it stays
  // empty.
  if (output_file.empty()) {
    result.output = slurp(captured_out);
  } else if (std::filesystem::exists(dir_ / output_file) &&
             std::filesystem::is_regular_file(dir_ / output_file)) {
    result.output = slurp(dir_ / output_file);
  }
  // The capture files are removed so they never remain in the directory for later exists checks.
  std::filesystem::remove(captured_out);
  std::filesystem::remove(captured_err);
  std::filesystem::remove(given_in);
  return result;
}

RunResult PreprocTest::preprocess(const std::string& source, std::vector<std::string> options) {
  write("src.s", source);
  std::filesystem::remove(dir_ / "out.s");  // a stop must leave none: start without one
  // The extra options come first, then -f and -o.
  options.insert(options.end(), {"-f", "src.s", "-o", "out.s"});
  return run(options);
}

void PreprocTest::expect_stop(const std::string& source, const std::string& errors,
                              std::vector<std::string> options) {
  // SCOPED_TRACE adds the source text to any failure reported in this call.
  SCOPED_TRACE(source);
  RunResult r = preprocess(source, std::move(options));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, errors);
  EXPECT_FALSE(exists("out.s"));
}

std::string numbered(std::string_view prefix, int n, std::string_view suffix) {
  // Example: numbered("l", 3) gives "l3".
  std::string text(prefix);
  text += std::to_string(n);
  text += suffix;
  return text;
}

std::string stop_at(int line, const std::string& file, const std::string& message) {
  std::string text =
      "procpp: error de an'alisis en la l'inea " + std::to_string(line) + " [" + file + "]\n";
  if (!message.empty()) text += "procpp: " + message + "\n";
  return text;
}

}  // namespace preproc_test
