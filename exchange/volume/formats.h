// The formats a volume can have, as data: the four diskette formats served through the
// diskette service, the RX01 and RX02 images, and a plain image of logical blocks.
//
//   code  name   medium     cylinders  sides   capacity  mapping        gap  image bytes
//    1    MY     diskette      80      both      1600    two-sided       52     819200
//    2    MZ     diskette      40      both       800    two-sided       52     409600
//    3    DZ     diskette      80      head 0     800    single-sided    40     409600
//    4    DZ up  diskette      80      head 1     800    single-sided    40     409600
//    5    RX01   rx image      77      one        494    RT-11 interleave       256256
//    6    RX02   rx image      77      one        988    RT-11 interleave       512512
//    7    IMG    plain image   -       -       the file's size (up to 65535)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "diskette_service.h"

namespace volume {

enum class Medium : uint8_t { kNone, kDiskette, kRxImage, kPlainImage };

enum FormatCode : int {
  kFormatNone = 0,
  kFormatMY = 1,
  kFormatMZ = 2,
  kFormatDZ = 3,
  kFormatDZUp = 4,
  kFormatRX01 = 5,
  kFormatRX02 = 6,
  kFormatIMG = 7,
};
constexpr int kFormatCount = 7;           // codes 1..7
constexpr int kDisketteFormatCount = 4;   // codes 1..4 go through the diskette service

struct DiskFormat {
  int code;             // row 0 is the "no format" row of capacity 0
  const char* name;     // "MY", "MZ", "DZ", "DZ up", "RX01", "RX02", "IMG"
  int cylinders;        // diskettes: 80 or 40
  diskette::Sides sides;
  int capacity;         // blocks; 0 for IMG (the file's size)
  bool twoSided;        // diskettes: the block mapping, two-sided or single-sided
  int gapLength;        // diskettes: format gap (formatting only)
  int highestCylinder;  // diskettes: media type, 39 for MZ, 79 otherwise
  Medium medium;
  uint64_t imageBytes;  // the size of a whole image of the format (0 for IMG)
};

// Rows 0..7, indexed by the format code.
extern const DiskFormat kDiskFormats[kFormatCount + 1];

constexpr bool isFormatCode(int code) { return code >= 1 && code <= kFormatCount; }
constexpr bool isDisketteFormat(int code) { return code >= 1 && code <= kDisketteFormatCount; }

// "MY", "mz", "DZup", "DZ up", "RX01", "img", ...: the code, or nullopt.
std::optional<int> formatByName(std::string_view name);
// The format an image file of this size is taken for: 819200 MY, 409600 MZ, 256256 RX01,
// 512512 RX02, anything else IMG.
int formatForImageSize(uint64_t bytes);

}  // namespace volume
