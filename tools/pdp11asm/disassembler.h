// PDP-11 instructions back to text, in the form the assembler reads and SIMH prints:
// numbers in octal without leading zeros, immediate "#n", absolute "@#n", PC-relative
// operands as their target address, branch targets as addresses. A word that is no
// instruction of the table comes out as its six octal digits.
#pragma once

#include <cstdint>
#include <string>

namespace pdp11asm {

struct Disassembly {
  std::string text;
  unsigned words = 1;  // the instruction word and the index or immediate words it takes
};

// The instruction at `address`, whose word and the two words after it are `words`.
Disassembly disassemble(uint16_t address, const uint16_t (&words)[3]);

}  // namespace pdp11asm
