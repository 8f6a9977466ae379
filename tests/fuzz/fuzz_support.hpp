// What the fuzz targets share: a scratch folder of their own to work in, and the way a target
// reports a finding (a message, then abort, which libFuzzer records with its input).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// Creates a folder for this process under $FUZZ_SCRATCH_DIR (or /tmp), makes it the working
// folder and removes it when the process ends normally.
inline const std::filesystem::path& scratch_folder(const char* name) {
  static const std::filesystem::path folder = [name] {
    const char* parent = std::getenv("FUZZ_SCRATCH_DIR");
    std::string pattern = std::string(parent != nullptr ? parent : "/tmp") + "/" + name + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
    return std::filesystem::path(pattern);
  }();
  // Registered once the path exists, so that it runs before the path is destroyed.
  static const bool removed_at_exit = std::atexit([] { std::filesystem::remove_all(folder); }) == 0;
  (void)removed_at_exit;
  return folder;
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::FILE* null_output() {
  static std::FILE* file = std::fopen("/dev/null", "w");
  return file;
}

[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "\nFUZZ FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
