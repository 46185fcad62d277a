#include "wildcard.h"

#include <cstddef>

namespace volume {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// One part against one part. On a mismatch after a `*`, the star takes one more character
// and the match goes on from there: linear in practice, never recursive.
bool matchPart(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0;
  size_t starAt = std::string_view::npos, resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = t;
    } else if (p < pattern.size() && (pattern[p] == '%' || upper(pattern[p]) == upper(text[t]))) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      t = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct Parts {
  std::string_view name, type;
};

Parts splitAtLastStop(std::string_view text) {
  size_t stop = text.rfind('.');
  if (stop == std::string_view::npos) return {text, {}};
  return {text.substr(0, stop), text.substr(stop + 1)};
}

}  // namespace

bool matchesPattern(std::string_view pattern, std::string_view name) {
  if (pattern.find('.') == std::string_view::npos) {
    // "FOO." is the RT-11 name FOO with no type, as "FOO" is.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return matchPart(pattern, name);
  }
  Parts p = splitAtLastStop(pattern);
  Parts n = splitAtLastStop(name);
  return matchPart(p.name, n.name) && matchPart(p.type, n.type);
}

bool isWildcardPattern(std::string_view text) {
  return text.find_first_of("*%") != std::string_view::npos;
}

}  // namespace volume
