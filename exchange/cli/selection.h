// Which files a command's patterns pick: every file that fits at least one pattern, each
// once, in directory order. A pattern that fits no file is an error of its own. A name
// without `*` or `%` picks only the file of exactly that name (either case; "A" is the
// file A. without a type), so a script naming one file never acts on another.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Selection {
  std::vector<size_t> picked;          // indices into the names, ascending
  std::vector<std::string> unmatched;  // patterns that fit nothing, in the order given
};

// Whether the file name (NAME.TYP without blanks) is what `pattern` picks.
bool patternPicks(const std::string& pattern, const std::string& name);

Selection selectByPatterns(const std::vector<std::string>& names,
                           const std::vector<std::string>& patterns);

}  // namespace cli
