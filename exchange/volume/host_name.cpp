#include "host_name.h"

namespace volume {
namespace {

// The Latin letter at the KOI-7 position of each Cyrillic letter А..Я (U+0410..U+042F);
// 0 where that position holds no letter.
constexpr char kKoi7Latin[32] = {
    'A', 'B', 'W', 'G', 'D', 'E', 'V', 'Z',  // А Б В Г Д Е Ж З
    'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',  // И Й К Л М Н О П
    'R', 'S', 'T', 'U', 'F', 'H', 'C', 0,    // Р С Т У Ф Х Ц Ч
    0,   0,   0,   'Y', 'X', 0,   0,   'Q',  // Ш Щ Ъ Ы Ь Э Ю Я
};

char latinOfCyrillic(char32_t c) {
  if (c >= 0x0430 && c <= 0x044F) c -= 0x20;  // lower case
  if (c == 0x0401 || c == 0x0451) return 'E';  // Ё, ё
  if (c >= 0x0410 && c <= 0x042F) {
    const char latin = kKoi7Latin[c - 0x0410];
    return latin ? latin : '?';
  }
  return '?';
}

}  // namespace

std::string rt11TextOfHostName(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(char(lead));
      ++i;
      continue;
    }
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? 0 : char32_t(lead & (0x7F >> length));
    bool whole = length > 1 && i + size_t(length) <= utf8.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) whole = false;
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(whole ? latinOfCyrillic(c) : '?');
    i += whole ? size_t(length) : 1;
  }
  return out;
}

bool usableRt11Name(const uint16_t* nameWords) { return nameWords[0] / 03100 != 0; }

}  // namespace volume
