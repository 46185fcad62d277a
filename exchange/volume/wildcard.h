// RT-11 file name patterns: `*` stands for any run of characters (none too), `%` for exactly
// one; letters match in either case. Used to pick files on a volume and, in kova, on the
// host as well.
//
//   pattern with a full stop   name and type are matched apart, each against its own part
//                              ("*.MAC", "A%%.*", "*.*"); a name without a full stop, or
//                              ending in one, has an empty type
//   pattern without one        matched against the whole name ("*" is every file, "A*"
//                              every file beginning with A, "SWAP" only a file SWAP with
//                              no type)
//
// The parts are split at the last full stop of each, so a host name such as
// "archive.tar.gz" has the type "gz" and "*.gz" or "*.tar.gz" both pick it.
#pragma once

#include <string_view>

namespace volume {

// True when `name` (an RT-11 name as NAME.TYP without blanks, or any host name) fits
// `pattern`.
bool matchesPattern(std::string_view pattern, std::string_view name);

// True when the text holds `*` or `%`, so it can stand for more than one name.
bool isWildcardPattern(std::string_view text);

}  // namespace volume
