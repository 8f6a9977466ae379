// Statements, directives and instruction operands.
#include "asm/parser.hpp"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "asm/texts.hpp"

namespace assembler {
namespace {

using isa::Operands;

// Names of the comparison bits that bb0 and bb1 test, by bit number.
constexpr std::array<std::string_view, 16> kConditions = {
    "", "", "eq", "ne", "gt", "le", "lt", "ge", "hi", "ls", "lo", "hs", "be", "nb", "he", "nh"};

bool is_number(const Token& t) { return t.kind == TokenKind::dec || t.kind == TokenKind::hex; }

// Whether the token after "rD, rS1," can start the third operand of a form of that shape.
bool starts_third_operand(const Token& t, Operands shape) {
  switch (shape) {
    case Operands::rd_rs1_rs2:
      return t.kind == TokenKind::reg;
    case Operands::rd_rs1_imm16:
      return is_number(t) || t.kind == TokenKind::kw_low || t.kind == TokenKind::kw_high;
    case Operands::rd_rs1_w5_o5:
      return is_number(t);
    case Operands::rd_rs1_o5:
      return t.kind == TokenKind::less;
    default:
      return false;
  }
}

// Reverses the four bytes, so 0x11223344 becomes 0x44332211.
std::uint32_t byte_swapped(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// The bytes a data string stands for: backslash pairs are escapes, an unknown pair (or a lone
// backslash at the end) is the byte 0xFF.
std::vector<unsigned char> string_bytes(std::string_view text) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes.push_back(static_cast<unsigned char>(text[i]));
      continue;
    }
    // A backslash at the very end reads as '\0', which falls to the default case and gives 0xFF.
    // The ++i also makes the loop skip the escape letter.
    const char e = ++i < text.size() ? text[i] : '\0';
    switch (e) {
      case 'n':
        bytes.push_back(10);
        break;
      case 'r':
        bytes.push_back(13);
        break;
      case 't':
        bytes.push_back(9);
        break;
      case 'b':
        bytes.push_back(8);
        break;
      case '0':
        bytes.push_back(0);
        break;
      case '\\':
        bytes.push_back(92);
        break;
      default:
        bytes.push_back(0xFF);
    }
  }
  return bytes;
}

}  // namespace

// Scans a token only when none is held, so repeated peeks return the same token.
const Token& Parser::peek() {
  if (!look_) look_ = scanner_.next();
  return *look_;
}

Token Parser::take() {
  peek();
  Token t = std::move(*look_);
  look_.reset();
  return t;
}

void Parser::syntax_error() const { assembly_.fatal_error(texts::kSyntaxError); }

Token Parser::expect(TokenKind kind) {
  if (peek().kind != kind) syntax_error();
  return take();
}

void Parser::parse_program() {
  for (;;) {
    switch (peek().kind) {
      case TokenKind::end:
        return;
      case TokenKind::kw_org:
        org();
        break;
      case TokenKind::kw_data:
        data();
        break;
      case TokenKind::kw_res:
        res();
        break;
      case TokenKind::mnemonic:
        instruction(static_cast<isa::Mnemonic>(take().value));
        break;
      case TokenKind::ident: {
        // The label takes the address before anything of its statement is placed.
        const Token label = take();
        expect(TokenKind::colon);
        symbols_.define(label.text, static_cast<std::int32_t>(sections_.location_counter()));
        // After a label's colon only an instruction, data or res may follow. A lone label, or org
        // after a label, is a syntax error.
        const TokenKind next = peek().kind;
        if (next == TokenKind::mnemonic) {
          instruction(static_cast<isa::Mnemonic>(take().value));
        } else if (next == TokenKind::kw_data) {
          data();
        } else if (next == TokenKind::kw_res) {
          res();
        } else {
          syntax_error();
        }
        break;
      }
      default:
        syntax_error();
    }
  }
}

void Parser::org() {
  take();
  std::uint32_t start = number();
  // An unaligned start is rounded down with a warning: org 6 starts the section at 4.
  if (start % 4 != 0) {
    start &= ~3u;
    std::fprintf(assembly_.err, texts::kOrgAlignment, texts::kProgramName, assembly_.line_number,
                 static_cast<std::int32_t>(start));
  }
  // A section that cannot be started ends the run with status 255 without fatal_error's location
  // line.
  if (!sections_.start_section(start)) {
    std::fprintf(assembly_.err, texts::kOrgFailed, texts::kProgramName);
    throw Exit{kStatusFailed};
  }
}

void Parser::data() {
  take();
  if (peek().kind == TokenKind::string) {
    // Four bytes to a word, the first in bits 31-24, whatever the byte order.
    const std::vector<unsigned char> bytes = string_bytes(take().text);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      std::uint32_t word = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        // The last word is padded with zero bytes. A five-byte string fills two words, and the
        // second holds its one byte in bits 31-24 with zeros below.
        const std::uint32_t byte = i + k < bytes.size() ? bytes[i + k] : 0;
        word |= byte << (24 - 8 * k);
      }
      sections_.place_word(word);
    }
    return;
  }
  for (;;) {
    const std::uint32_t value = number();
    // Only numeric data follows the byte order. With little, 0x11223344 is placed as 0x44332211;
    // with big, the value is placed unchanged.
    sections_.place_word(assembly_.byte_order == ByteOrder::little ? byte_swapped(value) : value);
    // A comma continues the list, and any other token ends the directive and stays as the
    // look-ahead for parse_program.
    if (peek().kind != TokenKind::comma) return;
    take();
  }
}

void Parser::res() {
  take();
  const auto bytes = static_cast<std::int32_t>(number());
  // The count is read as signed. A negative multiple of 4 such as -8 passes the check and then
  // reserves nothing, while -6 ends the run.
  if (bytes % 4 != 0) assembly_.fatal_error(texts::kReserveAlignment);
  if (bytes > 0) sections_.reserve(static_cast<std::uint32_t>(bytes));
}

void Parser::instruction(isa::Mnemonic mnemonic) {
  FormChoices choices = forms_of(mnemonic);
  // Each suffix keeps the forms that take it; one that no form takes is left to the operands,
  // where it is a syntax error.
  for (;;) {
    const Token& t = peek();
    if (t.kind != TokenKind::suffix && t.kind != TokenKind::prec3 && t.kind != TokenKind::prec2)
      break;
    // The filter runs on a copy, so a suffix that no form takes leaves the choices untouched and
    // stays unconsumed.
    FormChoices kept = choices;
    kept.filter([&t](FormChoice& c) { return accept_suffix(c, t); });
    if (kept.count == 0) break;
    choices = kept;
    take();
  }
  // Drops the forms that still lack a required suffix, and gives unsized loads and stores their
  // word size.
  choices.filter([](FormChoice& c) { return finish_suffixes(c); });
  if (choices.count == 0) syntax_error();
  const FormChoice* chosen = nullptr;
  // Sets chosen to the form whose operand shape matches what follows.
  const std::uint32_t fields = operands(choices.view(), chosen);
  // A refused precision ends the run only when its form is the one chosen.
  if (chosen->refusal != nullptr) assembly_.fatal_error(chosen->refusal);
  const std::uint32_t word = chosen->row->value | chosen->bits | fields;
  // A branch in the delay slot of a ".n" branch is undefined on the processor, and the
  // simulator does not give it a meaning either: the program is still generated, with a
  // warning, so that the programs that run today keep running.
  const isa::Address address = sections_.location_counter();
  const bool is_branch = chosen->row->unit_class == isa::UnitClass::branch;
  // delay_slot_ equals this address only when the word placed just before was a delayed branch, so
  // this catches a branch sitting in its slot. The word is still placed.
  if (is_branch && address == delay_slot_) {
    std::fprintf(assembly_.err, texts::kBranchInDelaySlot, texts::kProgramName,
                 assembly_.line_number);
  }
  // Any other word clears the slot, so only the word right after a delayed branch is checked.
  delay_slot_ = isa::is_delayed_branch(word) ? address + 4 : kNoDelaySlot;
  sections_.place_word(word);
}

std::uint32_t Parser::operands(std::span<const FormChoice> choices, const FormChoice*& chosen) {
  // For the fixed shapes the first remaining form decides. Only the shapes that start with rD, rS1
  // choose among the forms by their third operand.
  chosen = &choices.front();
  switch (chosen->row->operands) {
    case Operands::none:
      return 0;
    case Operands::rd:
      return field_bits(isa::kRd, reg());
    case Operands::rs1:
      return field_bits(isa::kRs1, reg());
    case Operands::rs2: {
      expect(TokenKind::lparen);
      const std::uint32_t r = field_bits(isa::kRs2, reg());
      expect(TokenKind::rparen);
      return r;
    }
    case Operands::rd_rs2: {
      std::uint32_t w = field_bits(isa::kRd, reg());
      expect(TokenKind::comma);
      return w | field_bits(isa::kRs2, reg());
    }
    case Operands::d26:
      return target26();
    case Operands::b5_rs1_d16: {
      std::uint32_t w = field_bits(isa::kB5, bit_number());
      expect(TokenKind::comma);
      w |= field_bits(isa::kRs1, reg());
      expect(TokenKind::comma);
      return w | target16();
    }
    default:
      break;
  }
  // rD, rS1, then the third operand tells the form: a register, a number (or low/high), or "<".
  std::uint32_t w = field_bits(isa::kRd, reg());
  expect(TokenKind::comma);
  w |= field_bits(isa::kRs1, reg());
  expect(TokenKind::comma);
  const Token& t = peek();
  // The first form in table order whose shape the third token can start is taken. A number can
  // start both rd_rs1_imm16 and rd_rs1_w5_o5, so if both remain, their order in the table decides.
  chosen = nullptr;
  for (const FormChoice& c : choices) {
    if (starts_third_operand(t, c.row->operands)) {
      chosen = &c;
      break;
    }
  }
  if (chosen == nullptr) syntax_error();
  switch (chosen->row->operands) {
    case Operands::rd_rs1_rs2:
      return w | field_bits(isa::kRs2, reg());
    case Operands::rd_rs1_imm16:
      // Unsigned immediates also accept low() and high(), while signed ones take only a plain
      // number.
      if (!signed_immediate(chosen->row->mnemonic)) return w | unsigned16();
      if (!is_number(peek())) syntax_error();
      return w | signed16(take());
    case Operands::rd_rs1_w5_o5: {
      w |= field_bits(isa::kW5, unsigned5());
      expect(TokenKind::less);
      w |= field_bits(isa::kO5, unsigned5());
      expect(TokenKind::greater);
      return w;
    }
    default: {  // rd_rs1_o5
      expect(TokenKind::less);
      w |= field_bits(isa::kO5, unsigned5());
      expect(TokenKind::greater);
      return w;
    }
  }
}

std::uint32_t Parser::reg() { return expect(TokenKind::reg).value; }

std::uint32_t Parser::number() {
  if (!is_number(peek())) syntax_error();
  return take().value;
}

// Returns the field to place: a plain number up to 0xFFFF, or low or high of a number or of a
// label. For a label, the field is whatever symbols_.reference returns when given the fixup kind
// and the current address.
std::uint32_t Parser::unsigned16() {
  const TokenKind kind = peek().kind;
  if (kind != TokenKind::kw_low && kind != TokenKind::kw_high) {
    const std::uint32_t value = number();
    if (value > 0xFFFF) assembly_.fatal_error(texts::kRangeUnsigned16);
    return value;
  }
  take();
  const bool high = kind == TokenKind::kw_high;
  expect(TokenKind::lparen);
  std::uint32_t field = 0;
  if (peek().kind == TokenKind::ident) {
    field = symbols_.reference(take().text, high ? FixupKind::high16 : FixupKind::low16,
                               sections_.location_counter());
  } else {
    const std::uint32_t value = number();
    // high(0x12345678) gives 0x1234 and low(0x12345678) gives 0x5678. The argument itself has no
    // range check.
    field = high ? value >> 16 : value & 0xFFFF;
  }
  expect(TokenKind::rparen);
  return field;
}

// Decimal tokens are checked as signed 32-bit values. Hex tokens need only fit in 16 bits, so
// 0xFFFF is accepted while 0x10000 is refused.
std::uint32_t Parser::signed16(const Token& t) {
  if (t.kind == TokenKind::dec) {
    const auto value = static_cast<std::int32_t>(t.value);
    if (value < -32768 || value > 32767) {
      std::fprintf(assembly_.err, texts::kDecimalValue, texts::kProgramName, value);
      assembly_.fatal_error(texts::kRangeSigned16Dec);
    }
  } else if ((t.value & 0xFFFF0000) != 0) {
    assembly_.fatal_error(texts::kRangeSigned16Hex);
  }
  // Only the low 16 bits are kept, so decimal -1 becomes 0xFFFF.
  return t.value & 0xFFFF;
}

std::uint32_t Parser::unsigned5() {
  const std::uint32_t value = number();
  if (value > 31) assembly_.fatal_error(texts::kRangeUnsigned5);
  return value;
}

// A bit is given as a number from 0 to 31 or as a condition name. A name maps to its index in
// kConditions, so gt gives 4; the two empty entries match no name.
std::uint32_t Parser::bit_number() {
  if (peek().kind != TokenKind::ident) return unsigned5();
  const std::string name(take().text);
  for (std::size_t b = 0; b < kConditions.size(); ++b)
    if (!kConditions[b].empty() && name == kConditions[b]) return static_cast<std::uint32_t>(b);
  std::vector<char> message(name.size() + sizeof texts::kUnknownCondition);
  std::snprintf(message.data(), message.size(), texts::kUnknownCondition, name.c_str());
  assembly_.fatal_error(message.data());
}

// A label goes to symbols_.reference with a 16-bit displacement kind and the current address. A
// number is checked like a signed immediate.
std::uint32_t Parser::target16() {
  if (peek().kind == TokenKind::ident) {
    return symbols_.reference(take().text, FixupKind::displacement16, sections_.location_counter());
  }
  if (!is_number(peek())) syntax_error();
  return signed16(take());
}

std::uint32_t Parser::target26() {
  if (peek().kind == TokenKind::ident) {
    return symbols_.reference(take().text, FixupKind::displacement26, sections_.location_counter());
  }
  if (!is_number(peek())) syntax_error();
  const Token t = take();
  if (t.kind == TokenKind::dec) {
    const auto value = static_cast<std::int32_t>(t.value);
    // Decimal values must lie within ±33554431 (2^25 - 1). Hex values must have their top six bits
    // clear, which makes 0x3FFFFFF the largest.
    if (value < -33554431 || value > 33554431) assembly_.fatal_error(texts::kRangeSigned26Dec);
  } else if ((t.value & 0xFC000000) != 0) {
    assembly_.fatal_error(texts::kRangeSigned26Hex);
  }
  return field_bits(isa::kD26, t.value);
}

}  // namespace assembler
