// Which files a command's patterns pick: every file that fits at least one pattern, each
// once, in directory order. A pattern that fits no file is an error of its own.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Selection {
  std::vector<size_t> picked;          // indices into the names, ascending
  std::vector<std::string> unmatched;  // patterns that fit nothing, in the order given
};

Selection selectByPatterns(const std::vector<std::string>& names,
                           const std::vector<std::string>& patterns);

}  // namespace cli
