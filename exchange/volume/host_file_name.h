// The RT-11 name a host file is copied in under, from its host name (UTF-8):
//
//   Cyrillic letters   the Latin letters at their KOI-7 positions, as DVK and UKNC users
//                      type them under the Cyrillic shift: файл.txt → FAJL.TXT, (ё as е);
//                      the six whose KOI-7 places hold no letter (ю ш э щ ч ъ) become blanks
//   other characters   what Radix-50 cannot hold becomes a blank (my-file → MY FIL)
//   name and type      cut to six and three characters (longfilename.text → LONGFI.TEX)
//
// A name that comes out blank, or with a blank first character, is refused: such a file
// could never be named again on RT-11. So is one whose RT-11 form would hold * or % (a
// host file named "*" or "a%b.txt"): every RT-11 pattern reads them as wildcards, so no
// command could name that file alone.
#pragma once

#include <optional>
#include <string_view>

#include "volume.h"

namespace volume {

// `hostName` is the file's own name, without its folder.
std::optional<FileName> rt11NameForHostFile(std::string_view hostName);

// Whether the RT-11 form of a name (a host name, or a name typed for RT-11) holds * or %,
// the characters RT-11 patterns take as wildcards: such a name is refused wherever a file
// is named or made (rt11 put, kova's F5, the mount).
bool holdsWildcard(std::string_view name);

// The same text before it becomes Radix-50 words: Cyrillic letters replaced by their Latin
// letters, every other character beyond ASCII by one blank ("файл.txt" → "FAJL.txt").
std::string latinForHostName(std::string_view hostName);

}  // namespace volume
