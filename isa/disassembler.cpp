// Turning instruction words into assembly text by their opcode table row.
#include "isa/disassembler.hpp"

#include <cstring>

#include "isa/opcode_table.hpp"
#include "isa/texts.hpp"

namespace isa {
namespace {

// Any nonzero field gives 'd', so the values 1, 2 and 3 all print as 'd'.
char precision_letter(unsigned field_value) { return field_value != 0 ? 'd' : 's'; }

// Size suffix of a load or store from its type field, "u" for the unsigned forms, ".wt".
char* size_suffix(char* p, unsigned type, bool is_unsigned, bool write_through) {
  // Indexed by the two-bit type field, so the index is 0 to 3. Type 1 adds nothing. An unsigned
  // type 2 gives ".hu", and a type 3 store with bit 9 set gives ".b.wt".
  static constexpr const char* kSizes[4] = {".d", "", ".h", ".b"};
  p = ::stpcpy(p, kSizes[type]);
  if (is_unsigned) *p++ = 'u';
  if (write_through) p = ::stpcpy(p, ".wt");
  return p;
}

// Appends the row's suffixes at p and returns the new end. The precision cases store single
// characters with no terminating zero, so the operand switch in disassemble must always end the
// text.
char* suffixes(char* p, const OpcodeRow& row, InstructionWord w) {
  switch (row.variant) {
    case Variant::none:
      break;
    case Variant::u26:
      if (w & (1u << 26)) p = ::stpcpy(p, ".u");
      break;
    case Variant::c10:
      if (w & (1u << 10)) p = ::stpcpy(p, ".c");
      break;
    case Variant::carry: {
      static constexpr const char* kCarry[4] = {"", ".co", ".ci", ".cio"};
      // Bit 8 is carry-out and bit 9 is carry-in. The two bits as a number, 1, 2 or 3, pick ".co",
      // ".ci" or ".cio".
      p = ::stpcpy(p, kCarry[(w >> 8) & 3]);
      break;
    }
    case Variant::d8:
      if (w & (1u << 8)) p = ::stpcpy(p, ".d");
      break;
    case Variant::n26:
      if (w & (1u << 26)) p = ::stpcpy(p, ".n");
      break;
    case Variant::n10:
      if (w & (1u << 10)) p = ::stpcpy(p, ".n");
      break;
    // One letter each for td, t1 and t2. For example, td=1, t1=0, t2=1 gives ".dsd".
    case Variant::prec_td_t1_t2:
      *p++ = '.';
      *p++ = precision_letter(td(w));
      *p++ = precision_letter(t1(w));
      *p++ = precision_letter(t2(w));
      break;
    case Variant::prec_t1_t2:
      // The destination letter is always 's' here. For example, t1=1, t2=0 gives ".sds".
      p = ::stpcpy(p, ".s");
      *p++ = precision_letter(t1(w));
      *p++ = precision_letter(t2(w));
      break;
    case Variant::prec_td_t2:
      *p++ = '.';
      *p++ = precision_letter(td(w));
      *p++ = precision_letter(t2(w));
      break;
    case Variant::prec_td:
      p = ::stpcpy(p, td(w) != 0 ? ".ds" : ".ss");
      break;
    case Variant::prec_t2:
      p = ::stpcpy(p, t2(w) != 0 ? ".sd" : ".ss");
      break;
    case Variant::size_immediate:
      // For immediate forms the type sits in bits 27-26, which are also the low bits of the
      // opcode.
      p = size_suffix(p, field(w, kTypeImmediate), false, false);
      break;
    case Variant::size_immediate_unsigned:
      p = size_suffix(p, field(w, kTypeImmediate), true, false);
      break;
    case Variant::size_indexed:
      p = size_suffix(p, field(w, kTypeIndexed), false, false);
      break;
    case Variant::size_indexed_unsigned:
      p = size_suffix(p, field(w, kTypeIndexed), true, false);
      break;
    case Variant::size_indexed_store:
      // Bit 9 marks a write-through store.
      p = size_suffix(p, field(w, kTypeIndexed), false, (w & (1u << 9)) != 0);
      break;
  }
  return p;
}

}  // namespace

// Unmatched words and the stop form each get a fixed text. Other words get name, suffixes, a tab,
// then operands. Registers print with two digits, so rd=3 prints "r03".
void disassemble(char* buffer, InstructionWord w) {
  const OpcodeRow* row = find_row(w);
  if (row == nullptr) {
    std::strcpy(buffer, texts::kInvalidInstruction);
    return;
  }
  if (row->form == Form::stop) {
    std::strcpy(buffer, texts::kStop);
    return;
  }
  char* p = ::stpcpy(buffer, row->name.data());
  p = suffixes(p, *row, w);
  switch (row->operands) {
    case Operands::none:
      *p = '\0';
      break;
    case Operands::rd:
      std::sprintf(p, "\tr%02u", rd(w));
      break;
    case Operands::rs1:
      std::sprintf(p, "\tr%02u", rs1(w));
      break;
    case Operands::rs2:
      std::sprintf(p, "\tr%02u", rs2(w));
      break;
    case Operands::rd_rs2:
      std::sprintf(p, "\tr%02u,r%02u", rd(w), rs2(w));
      break;
    case Operands::rd_rs1_rs2:
      std::sprintf(p, "\tr%02u,r%02u,r%02u", rd(w), rs1(w), rs2(w));
      break;
    case Operands::rd_rs1_imm16:
      // The immediate prints as unsigned decimal, so 0xFFFF shows as 65535.
      std::sprintf(p, "\tr%02u,r%02u,%u", rd(w), rs1(w), imm16(w));
      break;
    case Operands::rd_rs1_w5_o5:
      // Width, then offset in angle brackets. For example, w5=8, o5=16 prints "08<16>".
      std::sprintf(p, "\tr%02u,r%02u,%02u<%02u>", rd(w), rs1(w), w5(w), o5(w));
      break;
    case Operands::rd_rs1_o5:
      std::sprintf(p, "\tr%02u,r%02u,<%02u>", rd(w), rs1(w), o5(w));
      break;
    case Operands::d26:
      // A signed word count printed as is, not turned into an address.
      std::sprintf(p, "\t%d", d26(w));
      break;
    case Operands::b5_rs1_d16: {
      // A b5 with no name (0, 1, or 16 and above) prints as its two-digit number instead.
      const std::string_view name = condition_name(b5(w));
      if (name.empty()) {
        std::sprintf(p, "\t%02u,r%02u,%d", b5(w), rs1(w), d16(w));
      } else {
        std::sprintf(p, "\t%s,r%02u,%d", name.data(), rs1(w), d16(w));
      }
      break;
    }
  }
}

std::string disassemble(InstructionWord word) {
  char buffer[kDisassemblyBuffer];
  disassemble(buffer, word);
  return buffer;
}

void list_instructions(std::FILE* out, const ListingSource& source, Address start, long count) {
  // Clears the low two bits, so a start of 0x1003 lists from 0x1000.
  Address address = start & ~3u;
  char text[kDisassemblyBuffer];
  for (long i = 0; i < count; ++i, address += 4) {
    const InstructionWord word = source.peek_word(address);
    // The label column is 20 spaces wide. A shorter name gets ':' after it, so "loop" becomes
    // "loop:" plus 15 spaces. A name of 20 or more characters is cut to 20 with no colon.
    char label[21];
    std::memset(label, ' ', 20);
    label[20] = '\0';
    if (const char* name = source.label_at(address)) {
      std::size_t n = std::strlen(name);
      std::memcpy(label, name, n < 20 ? n : 20);
      if (n < 20) label[n] = ':';
    }
    disassemble(text, word);
    std::fputs(label, out);
    std::fprintf(out, texts::kListingAddress, address);
    std::fputs(text, out);
    std::fputc('\n', out);
  }
}

}  // namespace isa
