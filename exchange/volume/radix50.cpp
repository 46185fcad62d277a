#include "radix50.h"

#include <cstring>

namespace volume {
namespace {

constexpr char kRadix50Chars[41] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.*0123456789";

// Radix-50 code of a character, or -1 for one outside the table. Code 035, undefined in
// DEC's table, is the asterisk as RT-11 shows it in file names (its DIR lists such a name
// with "*").
int radix50Code(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= '0' && c <= '9') return c - '0' + 30;
  switch (c) {
    case ' ': return 0;
    case '$': return 27;
    case '.': return 28;
    case '*': return 29;
    default: return -1;
  }
}

}  // namespace

std::optional<uint16_t> radix50Word(std::string_view three) {
  if (three.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (size_t k = 0; k < 3; ++k) {
    const int code = k < three.size() ? radix50Code(static_cast<unsigned char>(three[k])) : 0;
    if (code < 0) return std::nullopt;
    value = value * 40 + unsigned(code);
  }
  return uint16_t(value);
}

std::string radix50Text(uint16_t word) {
  char text[4];
  decodeRadix50(&word, 1, text);
  return text;
}

int encodeRadix50(const char* text, uint16_t* out, int words) {
  bool allowed = true;
  for (int w = 0; w < words; ++w) {
    unsigned value = 0;
    for (int k = 0; k < 3; ++k) {
      int code = 0;
      if (*text != '\0') {
        const unsigned char c = static_cast<unsigned char>(*text++);
        code = radix50Code(c);
        // A file name holds letters, digits, $ and blanks (RT-11's own names hold $:
        // $SYS, PIP$); . and * are encoded but not allowed, anything else becomes a blank.
        if (code < 0 || c == '.' || c == '*') allowed = false;
        if (code < 0) code = 0;
      }
      value = value * 40 + unsigned(code);
    }
    out[w] = uint16_t(value);
  }
  return allowed ? 0 : 1;
}

void decodeRadix50(const uint16_t* words, int count, char* text) {
  for (int w = 0; w < count; ++w) {
    const unsigned v = words[w];
    *text++ = kRadix50Chars[(v / 1600) % 40];
    *text++ = kRadix50Chars[(v / 40) % 40];
    *text++ = kRadix50Chars[v % 40];
  }
  *text = '\0';
}

void decodeFileName(const uint16_t* nameWords, char* text) {
  char nine[10];
  decodeRadix50(nameWords, 3, nine);
  std::memcpy(text, nine, 6);
  text[6] = '.';
  std::memcpy(text + 7, nine + 6, 3);
  text[10] = '\0';
}

int parseFileName(const char* text, uint16_t* nameWords) {
  char nine[10];
  bool bad = false;
  int n = 0;
  // The name: up to six characters before the full stop; a longer one is cut.
  while (*text != '\0' && *text != '.' && n < 6) {
    if (*text == ' ') bad = true;
    nine[n++] = *text++;
  }
  while (n < 6) nine[n++] = ' ';
  while (*text != '\0' && *text != '.') ++text;
  if (*text == '.') ++text;
  // The type: up to three characters to the end of the text; a full stop counts as one.
  while (*text != '\0' && n < 9) {
    if (*text == ' ') bad = true;
    nine[n++] = *text++;
  }
  while (n < 9) nine[n++] = ' ';
  nine[9] = '\0';
  if (encodeRadix50(nine, nameWords, 3) != 0) bad = true;
  return bad ? 1 : 0;
}

}  // namespace volume
