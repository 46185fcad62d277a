/*
 * Converts text between code page 866 and Unicode, by single character or as whole UTF-8 strings.
 * Bytes become Unicode by index into a 256-entry table fixed at compile time; the way back looks
 * in a hash map made from that table when first needed. The string converters chain these lookups
 * with the UTF-8 encoder and decoder.
 */
#include "cp866.h"

#include <array>
#include <unordered_map>

namespace term {
namespace {

// 00h-1Fh as the PC's character generator draws them; 00h is drawn blank.
constexpr char32_t kLow[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// B0h-DFh: shades, box drawing and blocks.
constexpr char32_t kBox[48] = {
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580'};

// F0h-FFh.
constexpr char32_t kHigh[16] = {U'\u0401', U'\u0451', U'\u0404', U'\u0454', U'\u0407', U'\u0457',
                                U'\u040E', U'\u045E', U'\u00B0', U'\u2219', U'\u00B7', U'\u221A',
                                U'\u2116', U'\u00A4', U'\u25A0', U'\u00A0'};

// The six ranges and 7Fh together fill all 256 entries, so no byte keeps the zero the array starts
// with.
constexpr std::array<char32_t, 256> buildTable() {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 32; ++i) t[size_t(i)] = kLow[i];
  for (int i = 0x20; i < 0x7F; ++i) t[size_t(i)] = char32_t(i);
  t[0x7F] = U'\u2302';
  for (int i = 0; i < 48; ++i) t[size_t(0x80 + i)] = char32_t(0x0410 + i);  // А-Я, а-п
  for (int i = 0; i < 48; ++i) t[size_t(0xB0 + i)] = kBox[i];
  for (int i = 0; i < 16; ++i) t[size_t(0xE0 + i)] = char32_t(0x0440 + i);  // р-я
  for (int i = 0; i < 16; ++i) t[size_t(0xF0 + i)] = kHigh[i];
  return t;
}

constexpr std::array<char32_t, 256> kTable = buildTable();

const std::unordered_map<char32_t, uint8_t>& reverseTable() {
  // Built once, at the first call, and never deleted, so the reference stays valid even while
  // other statics are destroyed at exit.
  static const auto* map = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    // 00h is left out because it is drawn as the same character as 20h, and a space must give 20h.
    for (int i = 255; i >= 1; --i) (*m)[kTable[size_t(i)]] = uint8_t(i);
    (*m)[U' '] = 0x20;
    return m;
  }();
  return *map;
}

}  // namespace

char32_t cp866ToUnicode(uint8_t ch) { return kTable[ch]; }

std::optional<uint8_t> unicodeToCp866(char32_t cp) {
  // ASCII passes unchanged, control codes included: a line feed gives 0Ah, though the table shows
  // 0Ah as U+25D9.
  if (cp < 0x80) return uint8_t(cp);
  const auto& m = reverseTable();
  auto it = m.find(cp);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// The lead byte tells the length and each later byte carries six bits: U+0416 becomes D0 96,
// U+2500 becomes E2 94 80.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// After 0 or -1 `cp` may hold part of a character, so use it only when the result is positive.
int decodeUtf8(std::string_view in, char32_t& cp) {
  if (in.empty()) return 0;
  const auto b = uint8_t(in[0]);
  int len;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
    len = 2;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    // Reached only if the bytes so far fit; a wrong byte gives -1 even when later ones are still
    // lacking.
    if (size_t(i) >= in.size()) return 0;
    const auto c = uint8_t(in[size_t(i)]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms show only in the finished value: E0 80 AF comes to 2Fh, below the 800h where
  // three bytes begin.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return -1;
  return len;
}

std::string utf8ToCp866(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const int len = decodeUtf8(utf8.substr(i), cp);
    if (len <= 0) {  // a broken or cut-off sequence: one '?' for its first byte
      out += '?';
      ++i;
      continue;
    }
    i += size_t(len);
    auto c = unicodeToCp866(cp);
    out += c ? char(*c) : '?';
  }
  return out;
}

// Not for text with line breaks: 0Ah comes out as its glyph, not as a new line.
std::string cp866ToUtf8(std::string_view cp866) {
  std::string out;
  for (char c : cp866) appendUtf8(out, cp866ToUnicode(uint8_t(c)));
  return out;
}

}  // namespace term
