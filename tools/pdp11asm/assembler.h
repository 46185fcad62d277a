// A small two-pass PDP-11 assembler in the style of MACRO-11, used at build time to turn
// readable PDP-11 sources (the bootstrap, boot blocks, processor test programs) into memory
// images.
//
// Source syntax (mnemonics, registers, directives and symbols are case-insensitive):
//   label:   1$:           ordinary labels; local labels are scoped between ordinary labels
//                          (and .ENABL LSB / .DSABL LSB)
//   name = expr            assignment (may be repeated); name = %n or = Rn names a register
//   . = expr               moves the location counter; the value must be known by then
//   ; comment
//   numbers                octal by default; 10. decimal; ^D ^O ^B prefixes
//   'c  "cc                one character (byte value), two characters (low byte first)
//   ^RABC  ^F1.5           Radix-50 word of up to three characters; one-word float
//   + - * / & !            binary operators, evaluated strictly left to right (/ is signed)
//   -x  ^Cx  <expr>        unary minus, complement, grouping
//   .                      the address of the statement's first byte
//   R0-R7 SP PC %n         registers
// Operands: R (R) @R (R)+ @(R)+ -(R) @-(R) X(R) @X(R) @(R) #expr @#expr expr (PC-relative)
// @expr (deferred PC-relative).
// Directives: .WORD .BYTE .ASCII .ASCIZ .RAD50 (delimited text, <expr> values between)
//             .BLKW .BLKB [count] .EVEN .ODD .FLT2 (two-word PDP-11 floats) .END [start]
//             .TITLE .SBTTL .IDENT .ENABL .DSABL .LIST .NLIST .PAGE (listing controls:
//             accepted, no effect beyond LSB).
// A line holding only an expression is an implicit .WORD. Names are significant in full.
// Reserved space (.BLKW, .BLKB, .EVEN, . = ) is not written: it stays zero in the image.
//
// Every error is reported as "line N: message"; a source with errors never yields ok.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdp11asm {

struct Assembly {
  bool ok = false;                       // true when the source assembled without errors
  std::vector<std::string> errors;       // "line N: message", in source order
  std::array<uint8_t, 65536> image{};    // the address space; zero where nothing was assembled
  std::array<bool, 65536> written{};     // true for each byte that the source assembled
  uint32_t low = 0;                      // lowest address written (0 when nothing was written)
  uint32_t high = 0;                     // one past the highest address written (0..0x10000)
  // Every ordinary label and assigned symbol with its final value, names in upper case.
  // Local labels (1$) are not listed.
  std::map<std::string, uint16_t, std::less<>> symbols;
  std::optional<uint16_t> start;         // the operand of .END, when it has one
};

// Assembles a whole source; the location counter starts at 0.
Assembly assemble(std::string_view source);

// Like assemble, but throws std::runtime_error carrying every error (one a line) on failure.
Assembly assembleOrThrow(std::string_view source);

// The words of the image from address `from` up to (not including) `to`, low byte first.
// `from` must be even; an odd `to` includes the word that holds its last byte.
std::vector<uint16_t> words(const Assembly& assembly, uint32_t from, uint32_t to);

// The words from assembly.low to assembly.high.
std::vector<uint16_t> words(const Assembly& assembly);

}  // namespace pdp11asm
