// The grammar of the assembly language: statements, directives and instruction operands, read
// with one token of look-ahead; every word is placed as soon as its statement is complete.
#pragma once

#include <optional>
#include <span>

#include "asm/assembly.hpp"
#include "asm/encoder.hpp"
#include "asm/scanner.hpp"
#include "asm/sections.hpp"
#include "asm/symbols.hpp"

namespace assembler {

class Parser {
 public:
  Parser(Scanner& scanner, Assembly& assembly, SymbolTable& symbols, Sections& sections)
      : scanner_(scanner), assembly_(assembly), symbols_(symbols), sections_(sections) {}

  // Reads statements to the end of the input; the first error ends the run.
  void parse_program();

 private:
  // The look-ahead is read only when a decision needs it, so a check on the token just taken
  // reports the line that token is on.
  const Token& peek();
  Token take();
  [[noreturn]] void syntax_error() const;
  Token expect(TokenKind kind);

  void org();
  void data();
  void res();
  void instruction(isa::Mnemonic mnemonic);
  std::uint32_t operands(std::span<const FormChoice> choices, const FormChoice*& chosen);

  std::uint32_t reg();
  std::uint32_t number();
  std::uint32_t unsigned16();
  std::uint32_t signed16(const Token& t);
  std::uint32_t unsigned5();
  std::uint32_t bit_number();
  std::uint32_t target16();
  std::uint32_t target26();

  Scanner& scanner_;
  Assembly& assembly_;
  SymbolTable& symbols_;
  Sections& sections_;
  std::optional<Token> look_;
  // The address of the delay slot of the ".n" branch placed last, while it is still the next
  // word; kNoDelaySlot otherwise.
  static constexpr isa::Address kNoDelaySlot = 0xFFFFFFFF;
  isa::Address delay_slot_ = kNoDelaySlot;
};

}  // namespace assembler
