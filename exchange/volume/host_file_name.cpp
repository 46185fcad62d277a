#include "host_file_name.h"

#include <cstdint>
#include <string>

namespace volume {
namespace {

// а..я in alphabetical order (U+0430..U+044F) and the Latin letter at each one's KOI-7
// place; a blank where that place holds @ [ \ ] ^ or _.
constexpr char kKoi7Latin[33] = "ABWGDEVZIJKLMNOPRSTUFHC    YX  Q";
static_assert(kKoi7Latin[22] == 'C' && kKoi7Latin[23] == ' ' && kKoi7Latin[27] == 'Y' &&
              kKoi7Latin[28] == 'X' && kKoi7Latin[29] == ' ' && kKoi7Latin[31] == 'Q');

// The next code point of UTF-8 text, or 0xFFFD for a byte that starts none.
uint32_t nextCodePoint(std::string_view text, size_t* at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(*at);
  if (lead < 0x80) {
    ++*at;
    return lead;
  }
  const int more = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 0;
  if (more == 0 || *at + size_t(more) >= text.size()) {
    ++*at;
    return 0xFFFD;
  }
  uint32_t cp = lead & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    if ((byte(*at + size_t(k)) & 0xC0) != 0x80) {
      ++*at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(*at + size_t(k)) & 0x3F);
  }
  *at += size_t(more) + 1;
  return cp;
}

}  // namespace

std::string latinForHostName(std::string_view hostName) {
  std::string out;
  for (size_t at = 0; at < hostName.size();) {
    const uint32_t cp = nextCodePoint(hostName, &at);
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp >= 0x0410 && cp <= 0x044F) {
      out.push_back(kKoi7Latin[(cp - 0x0410) % 32]);
    } else if (cp == 0x0401 || cp == 0x0451) {  // Ё ё
      out.push_back('E');
    } else {
      out.push_back(' ');
    }
  }
  return out;
}

bool holdsWildcard(std::string_view name) {
  return latinForHostName(name).find_first_of("*%") != std::string::npos;
}

std::optional<FileName> rt11NameForHostFile(std::string_view hostName) {
  if (holdsWildcard(hostName)) return std::nullopt;
  const FileName name = FileName::parse(latinForHostName(hostName));
  if (name.words[0] / 1600 == 0) return std::nullopt;  // a blank first character
  return name;
}

}  // namespace volume
