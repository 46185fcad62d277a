// Radix-50 (three characters in a word: c1 × 1600 + c2 × 40 + c3) and RT-11 file name texts.
//
//   code  0      1-26   27  28  29  30-39
//   char  space  A-Z    $   .   *   0-9
//
// Name text: the ten characters NNNNNN.TTT with their spaces kept ("SWAP  .SYS").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volume {

// One word of up to three characters (blank padded, lower case taken as upper): every
// character of the table above, `$ . *` included. Nothing for a longer text or a character
// outside the table. The one Radix-50 of the project: the assembler's .RAD50 and ^R, the
// boot media and zqsys use it too.
std::optional<uint16_t> radix50Word(std::string_view three);
// A word's three characters.
std::string radix50Text(uint16_t word);

// Encodes `words` words from a zero-terminated text; the end of the text fills the rest
// with spaces. Lower-case letters are taken as upper case. Returns 1 when the text holds a
// character a file name may not have (. * and everything outside A-Z, 0-9, $ and space;
// such characters other than . * are encoded as spaces), else 0.
int encodeRadix50(const char* text, uint16_t* out, int words);
// Writes three characters a word and a terminating zero byte (words × 3 + 1 bytes).
void decodeRadix50(const uint16_t* words, int count, char* text);
// The three name words of an entry to the name text: ten characters and a zero (11 bytes).
void decodeFileName(const uint16_t* nameWords, char* text);
// A name text ("swap.sys", "LONGNAME.TEXT", ".SYS") to three words. Name and type are cut
// to six and three characters. Returns 1 when the name is not a proper RT-11 name (a space
// inside, a character Radix-50 names may not hold, a second full stop in the type), else
// 0; the words are written in either case.
int parseFileName(const char* text, uint16_t* nameWords);

}  // namespace volume
