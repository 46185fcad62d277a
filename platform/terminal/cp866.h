// Code page 866 as the PC shows it: the PC glyphs for 01h-1Fh and 7Fh, ASCII, Cyrillic,
// box drawing. Typed text goes the other way, Unicode to code page 866.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace term {

// The Unicode character the PC shows for a code page 866 byte (00h shows as a blank).
char32_t cp866ToUnicode(uint8_t ch);

// The code page 866 byte for a Unicode character, if the code page has it.
std::optional<uint8_t> unicodeToCp866(char32_t cp);

void appendUtf8(std::string& out, char32_t cp);

// The UTF-8 character at the front of `in`: its length in bytes with the character in `cp`;
// 0 if `in` ends inside it; -1 if the bytes are not UTF-8 (overlong forms and surrogates
// included, so no text can smuggle an ASCII character past a check in disguise).
int decodeUtf8(std::string_view in, char32_t& cp);

// A UTF-8 text converted to code page 866; characters the code page lacks become '?'.
std::string utf8ToCp866(std::string_view utf8);
// A code page 866 text as UTF-8, with the PC glyphs for control codes.
std::string cp866ToUtf8(std::string_view cp866);

}  // namespace term
