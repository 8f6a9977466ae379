// The trace file: a line is written exactly as printf would write it, through the fast path for
// plain conversions and through the fallback for everything else.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "sim/core/trace.hpp"

namespace {

std::string read_file(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

// Writes the line to the trace and the same line with snprintf to expected.
#define BOTH(trace, expected, ...)                                   \
  do {                                                               \
    (trace).line(__VA_ARGS__);                                       \
    char buffer[1024];                                               \
    std::snprintf(buffer, sizeof buffer, __VA_ARGS__);               \
    (expected) += buffer;                                            \
  } while (false)

TEST(Trace, LinesAreWrittenAsPrintfWritesThem) {
  const std::string path = ::testing::TempDir() + "trace_format.log";
  const std::string long_text(600, 'x');
  std::string expected;
  {
    sim::Trace trace;
    ASSERT_TRUE(trace.open(path.c_str()));
    trace.line("off: %d\n", 1);  // the switch starts off: nothing is written
    trace.toggle();
    BOTH(trace, expected, "%d|%d|%d|%d|%d\n", 0, -1, 42, INT_MIN, INT_MAX);
    BOTH(trace, expected, "DIR = %u\t%x %x %x\n", 4294967295u, 0xABCDEFu, 0u, 0x80000000u);
    BOTH(trace, expected, "%s(entrada) %c 100%%\tCiclo = %d\n", "MEMORIA", 'L', 7);
    BOTH(trace, expected, "no conversion at all\n");
    // Flags, widths and long texts go to the fallback, with the arguments intact.
    BOTH(trace, expected, "%08X|%-4d|%5s|%d\n", 0xBEEFu, 7, "ab", -3);
    BOTH(trace, expected, "[%s] %d\n", long_text.c_str(), 9);
    trace.toggle();
    trace.line("off again: %d\n", 2);
  }
  EXPECT_EQ(read_file(path), expected);
}

// A write that fails (here: a full device) is reported once, naming the file, and ends the
// trace; the lines after it go nowhere and report nothing more.
TEST(Trace, FirstFailedWriteIsReportedOnceAndEndsTheTrace) {
  std::FILE* errors = std::tmpfile();
  {
    sim::Trace trace;
    ASSERT_TRUE(trace.open("/dev/full", errors));
    trace.toggle();
    trace.line("first %d\n", 1);
    trace.flush();
    EXPECT_FALSE(trace.active());
    EXPECT_TRUE(trace.enabled());
    trace.line("second %d\n", 2);
    trace.flush();
    trace.toggle();
    trace.toggle();
    trace.line("%08X\n", 3u);  // the fallback path
  }
  std::rewind(errors);
  std::string text;
  for (int c; (c = std::getc(errors)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(errors);
  EXPECT_EQ(text, "ERROR al escribir el fichero de traza /dev/full: No space left on device\n");
}

}  // namespace
