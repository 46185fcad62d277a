#include "mount_names.h"

namespace mount {

std::optional<volume::FileName> rt11NameOf(std::string_view hostName) {
  if (hostName.empty() || hostName.size() > 10) return std::nullopt;
  std::string upper;
  for (char c : hostName) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '$' && c != '.') return std::nullopt;
    upper.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
  if (upper.front() == '.') return std::nullopt;  // no name before the type
  if (upper.find('.') != upper.rfind('.')) return std::nullopt;  // one full stop at most
  bool proper = false;
  const volume::FileName name = volume::FileName::parse(upper, &proper);
  if (!proper) return std::nullopt;
  // Taken only when nothing was cut: the name reads back as it was given.
  const std::string back = name.text();  // "NOTES." for a name without type
  if (back != upper && back != upper + ".") return std::nullopt;
  return name;
}

std::string hostNameOf(const volume::FileName& name) {
  std::string text = name.text();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace mount
