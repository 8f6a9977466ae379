// Runs the preprocessor in-process in a fresh temporary directory and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace preproc_test {

struct RunResult {
  int status = -1;
  std::string output;  // the -o file (empty when it does not exist), else standard output
  std::string errors;  // standard error
};

class PreprocTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file relative to the temporary directory, creating its folders.
  void write(const std::string& path, const std::string& content);
  std::string read(const std::string& path) const;
  bool exists(const std::string& path) const;

  // Runs with "procpp" followed by args; output is the file named by the first -o, or standard
  // output without -o. stdin_text, when given, is standard input.
  RunResult run(const std::vector<std::string>& args, const std::string* stdin_text = nullptr);
  // Writes source to src.s, removes out.s, and runs "-f src.s -o out.s" after the extra options.
  RunResult preprocess(const std::string& source, std::vector<std::string> options = {});
  // Preprocesses source and expects a stop that prints errors and leaves no output file.
  void expect_stop(const std::string& source, const std::string& errors,
                   std::vector<std::string> options = {});

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_dir_;
};

// prefix, the decimal number n, suffix. (Spelled out: GCC 12 warns wrongly about
// "literal" + std::to_string(n) chains.)
std::string numbered(std::string_view prefix, int n, std::string_view suffix = "");

// The two lines of a stop at line of file, then message (when not empty).
std::string stop_at(int line, const std::string& file, const std::string& message);

}  // namespace preproc_test
