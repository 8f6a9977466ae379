// A line as read, and the cursor that directives and macro calls are read with.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace preproc {

// Longer lines are read as several lines.
inline constexpr std::size_t kMaxLineLength = 511;

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool is_identifier_char(char c) { return is_identifier_start(c) || is_digit(c); }

// Length of the run at the start of text that is_identifier_char accepts.
inline std::size_t word_length(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_identifier_char(text[n])) ++n;
  return n;
}

// Reads a text from left to right. Blanks are allowed between all items, so every read skips
// the blanks before it.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // The identifier after the blanks, consumed; empty when none starts there.
  std::string_view identifier() {
    skip_blanks();
    if (pos_ == text_.size() || !is_identifier_start(text_[pos_])) return {};
    std::string_view word = text_.substr(pos_, word_length(text_.substr(pos_)));
    pos_ += word.size();
    return word;
  }
  // The blank-delimited word after the blanks, consumed; empty at the end of the text.
  std::string_view word() {
    skip_blanks();
    std::size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // The character after the blanks, or -1 at the end of the text; peek() consumes nothing,
  // take() consumes the blanks and the character.
  int peek() const {
    std::size_t at = pos_;
    while (at < text_.size() && is_blank(text_[at])) ++at;
    return at == text_.size() ? -1 : static_cast<unsigned char>(text_[at]);
  }
  int take() {
    skip_blanks();
    if (pos_ == text_.size()) return -1;
    return static_cast<unsigned char>(text_[pos_++]);
  }
  // The text up to the next c, consumed together with c; false (nothing consumed) when no c
  // follows.
  bool take_until(char c, std::string_view& taken) {
    std::size_t found = text_.find(c, pos_);
    if (found == std::string_view::npos) return false;
    taken = text_.substr(pos_, found - pos_);
    pos_ = found + 1;
    return true;
  }
  bool only_blanks_left() const { return peek() == -1; }
  bool at_end() const { return pos_ == text_.size(); }
  std::string_view rest() const { return text_.substr(pos_); }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// One line as read (without its newline) and its work copy: the text before the first ";",
// with the label before the first ":" taken off.
struct SourceLine {
  std::array<char, kMaxLineLength> raw;
  std::size_t length = 0;
  std::string_view label;  // empty when the line has none
  std::string_view work;   // after the label, without the comment

  std::string_view text() const { return {raw.data(), length}; }
  // Cuts the comment and the label. False when a ":" remains and the text before it is not an
  // identifier with only blanks around it.
  bool split();
};

}  // namespace preproc
