// Keys typed at the editor: what each prompt accepts, echoes and returns.
#include "confedit/read_number.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using confedit::EndOfInput;
using confedit::KeyConsole;

namespace {

// A console whose keys come from a string and whose screen is kept for the test to read.
class ScriptedConsole {
 public:
  explicit ScriptedConsole(const std::string& keys)
      : keys_(keys),
        in_(fmemopen(keys_.data(), keys_.size(), "r")),
        out_(open_memstream(&screen_, &screen_size_)),
        console(in_, out_) {}
  ~ScriptedConsole() {
    std::fclose(in_);
    std::fclose(out_);
    std::free(screen_);
  }
  std::string screen() {
    std::fflush(out_);
    return std::string(screen_, screen_size_);
  }

 private:
  std::string keys_;
  std::FILE* in_;
  char* screen_ = nullptr;
  std::size_t screen_size_ = 0;
  std::FILE* out_;

 public:
  KeyConsole console;
};

}  // namespace

TEST(ReadNumber, DigitsBackspaceAndNewline) {
  struct Case {
    const char* keys;
    unsigned minimum, maximum;
    unsigned value;
    const char* screen;
  };
  const Case cases[] = {
  // 300 would pass 255, so the second 0 is refused; the backspace takes back the first.
      {"300\b\n",      1,   255,   3,     "30\b \b"},
 // Newline below the minimum is ignored, and so is every key that is not a digit.
      {"\nx0\n 7\r\n", 1,   255,   7,     "07"     },
 // A leading zero shown on screen can be taken back; backspace with nothing shown is ignored.
      {"0\b\b9\n",     1,   255,   9,     "0\b \b9"},
      {"655369\n",     1,   65535, 6553,  "6553"   },
      {"65535\n",      1,   65535, 65535, "65535"  },
 // A minimum above the maximum is lowered to it.
      {"25\n5\n",      300, 255,   255,   "255"    },
      {"0\n",          0,   10,    0,     "0"      },
  };
  for (const Case& c : cases) {
    ScriptedConsole s(c.keys);
    EXPECT_EQ(s.console.read_number(c.minimum, c.maximum), c.value) << c.keys;
    EXPECT_EQ(s.screen(), c.screen) << c.keys;
  }
}

TEST(ReadNumber, EndOfInputBeforeNewlineThrows) {
  ScriptedConsole s("12");
  EXPECT_THROW(s.console.read_number(1, 255), EndOfInput);
  EXPECT_EQ(s.screen(), "12");
}

TEST(SingleKeyAnswer, WaitsForAListedKeyAndEchoesOnlyIt) {
  ScriptedConsole s("x9\nS");
  EXPECT_EQ(s.console.answer("sSnN"), 'S');
  EXPECT_EQ(s.screen(), "S");
  EXPECT_THROW(s.console.answer("sSnN"), EndOfInput);
}

TEST(SingleKeyAnswer, WaitForKeyDoesNotEcho) {
  ScriptedConsole s("7q");
  EXPECT_EQ(s.console.wait_for_key("0123qQ"), 'q');
  EXPECT_EQ(s.screen(), "");
}
