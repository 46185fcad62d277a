/*
 * Holds the table of disk formats, indexed by format code, and finds a code from a typed name or
 * from the size of an image.
 */
#include "formats.h"

#include <cctype>
#include <string>

namespace volume {

using diskette::Sides;

// A row's place must equal its code, with row 0 standing for no format. MY shows how the figures
// agree: 80 cylinders x 2 sides x 10 sectors = 1600 blocks, x 512 = 819200 bytes.
const DiskFormat kDiskFormats[kFormatCount + 1] = {
    {0, "", 0, Sides::kBoth, 0, true, 0, 0, Medium::kNone, 0},
    {1, "MY", 80, Sides::kBoth, 1600, true, 52, 79, Medium::kDiskette, 819200},
    {2, "MZ", 40, Sides::kBoth, 800, true, 52, 39, Medium::kDiskette, 409600},
    {3, "DZ", 80, Sides::kHead0Only, 800, false, 40, 79, Medium::kDiskette, 409600},
    {4, "DZ up", 80, Sides::kHead1Only, 800, false, 40, 79, Medium::kDiskette, 409600},
    {5, "RX01", 77, Sides::kHead0Only, 494, false, 0, 76, Medium::kRxImage, 256256},
    {6, "RX02", 77, Sides::kHead0Only, 988, false, 0, 76, Medium::kRxImage, 512512},
    {7, "IMG", 0, Sides::kBoth, 0, false, 0, 0, Medium::kPlainImage, 0},
};

std::optional<int> formatByName(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != ' ') key.push_back(char(std::toupper(static_cast<unsigned char>(c))));
  // Starting at 1 keeps a blank name from matching row 0's empty one. "dz UP" becomes DZUP and
  // finds code 4.
  for (int code = 1; code <= kFormatCount; ++code) {
    std::string row;
    for (const char* p = kDiskFormats[code].name; *p; ++p)
      if (*p != ' ') row.push_back(char(std::toupper(static_cast<unsigned char>(*p))));
    if (row == key) return code;
  }
  return std::nullopt;
}

int formatForImageSize(uint64_t bytes) {
  switch (bytes) {
    case 819200: return kFormatMY;
    // DZ and DZ up images have this size too; the size alone yields MZ.
    case 409600: return kFormatMZ;
    case 256256: return kFormatRX01;
    case 512512: return kFormatRX02;
    default: return kFormatIMG;
  }
}

}  // namespace volume
