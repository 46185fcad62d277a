// From a host file name to the text an RT-11 name is made from.
//
// Host names are UTF-8. Latin letters, digits and signs pass as they are; Cyrillic letters
// become the Latin letters at their KOI-7 positions, as DVK and UKNC users type them under
// the Cyrillic shift (файл.txt → FAJL.TXT; Ё as Е). Letters whose KOI-7 position is no
// letter (Ю Ш Э Щ Ч Ъ) and every other character become '?', which no RT-11 name holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace volume {

// One byte a character of `utf8` (a broken sequence counts as one '?').
std::string rt11TextOfHostName(std::string_view utf8);

// The three name words that parseFileName made make a name RT-11 can keep: its file name
// does not begin with a blank (an all-blank name, " RF" from "-rf", ".TXT" from "файл"
// before the conversion above).
bool usableRt11Name(const uint16_t* nameWords);

}  // namespace volume
