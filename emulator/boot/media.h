// RT-11 volume images and absolute-loader paper tape images, built at build time (the
// demonstration volume, test tapes) and by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqboot {

struct VolumeFile {
  std::string name;             // NAME.TYP, up to 6 + 3 Radix-50 characters
  std::vector<uint8_t> data;    // padded with zeros to whole blocks
};

struct VolumeLayout {
  int blocks = 1600;                 // MY diskette
  int segments = 4;                  // directory segments provided (blocks 6 ...)
  std::vector<uint8_t> bootBlock;    // block 0 (at most 512 bytes)
  std::vector<uint8_t> monitor;      // blocks 2-5 (at most 2048 bytes)
  std::string volumeId = "RT11A";    // home block, 12 characters
  std::string owner;                 // home block, 12 characters
  int year = 2026, month = 1, day = 1;  // creation date of every file
  std::vector<VolumeFile> files;
};

// The whole image, made by the volume library on a volume in memory: boot block, the
// library's home block (block 1) with the layout's volume id and owner and its checksum,
// blocks 2-5, a directory of `segments` segments with the files in order from the file
// area's first block and one empty area for the rest. Throws std::invalid_argument for a
// bad or repeated name, a date outside 1972-2099, or a layout that does not fit.
std::vector<uint8_t> buildVolume(const VolumeLayout& layout);

// An absolute-loader tape: `leader` zero bytes, frames of up to `frameData` data bytes
// loading `data` from `load` upwards, and the last frame with the start address `start`
// (odd: load only).
std::vector<uint8_t> buildTape(const std::vector<uint8_t>& data, uint16_t load, uint16_t start,
                               int leader = 16, int frameData = 128);

}  // namespace zqboot
