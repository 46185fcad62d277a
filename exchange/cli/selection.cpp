#include "selection.h"

#include "wildcard.h"

namespace cli {

bool patternPicks(const std::string& pattern, const std::string& name) {
  if (volume::isWildcardPattern(pattern)) return volume::matchesPattern(pattern, name);
  std::string exact = pattern;
  for (char& c : exact)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return exact == name || exact + "." == name;
}

Selection selectByPatterns(const std::vector<std::string>& names,
                           const std::vector<std::string>& patterns) {
  Selection s;
  std::vector<bool> picked(names.size(), false);
  for (const std::string& pattern : patterns) {
    bool any = false;
    for (size_t k = 0; k < names.size(); ++k) {
      if (!patternPicks(pattern, names[k])) continue;
      picked[k] = true;
      any = true;
    }
    if (!any) s.unmatched.push_back(pattern);
  }
  for (size_t k = 0; k < names.size(); ++k)
    if (picked[k]) s.picked.push_back(k);
  return s;
}

}  // namespace cli
