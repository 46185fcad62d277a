/*
 * Flags the fitting names pattern by pattern, then reads the flags in index order, so overlapping
 * patterns neither repeat a file nor change the order.
 */
#include "selection.h"

#include "wildcard.h"

namespace cli {

Selection selectByPatterns(const std::vector<std::string>& names,
                           const std::vector<std::string>& patterns) {
  Selection s;
  std::vector<bool> picked(names.size(), false);
  for (const std::string& pattern : patterns) {
    bool any = false;
    for (size_t k = 0; k < names.size(); ++k) {
      if (!volume::matchesPattern(pattern, names[k])) continue;
      picked[k] = true;
      any = true;
    }
    // Files already picked by an earlier pattern still count as a fit.
    if (!any) s.unmatched.push_back(pattern);
  }
  for (size_t k = 0; k < names.size(); ++k)
    if (picked[k]) s.picked.push_back(k);
  return s;
}

}  // namespace cli
