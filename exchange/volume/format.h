// Formatting a diskette (or laying down a fresh image) in one of the formats, and building
// an empty RT-11 directory for the selected format.
#pragma once

#include <cstdint>

namespace volume {

// What formatting reports while it runs; the front end draws it and may stop the run.
class FormatProgress {
 public:
  virtual ~FormatProgress() = default;
  // Asked before each cylinder (each step of an image); true stops the run there.
  virtual bool stopRequested() { return false; }
  virtual void cylinderStarted(int cylinder) { (void)cylinder; }
  virtual void trackStarted(int head) { (void)head; }
  // The track that started last failed three times.
  virtual void trackBad() {}
  virtual void cylinderDone() {}
};

// Selects the format and drive (they stay selected) and formats it:
// - a diskette format prepares the drive and formats every track the format uses, each
//   with ten 512-byte sectors of 20h, verifying each track and trying it up to three times;
// - RX01 and RX02 make the drive's image file a whole image of zero sectors, a track a
//   step;
// - IMG clears the blocks of the existing image (its size stays), 64 blocks a step; an
//   image that is missing or empty cannot be formatted (its size is unknown).
// Returns 0 done (also when tracks were bad), 1 stopped, 2 the image could not be made.
int formatDiskette(int formatCode, int drive, FormatProgress& progress);

// Builds block 6 of an empty directory for the selected format's capacity in blockBuffer()
// (4 segments, no extra bytes, one empty area from block 14 to the end); words the
// layout does not set keep what the buffer held. Stores the buffer's location in *place
// (if given) and returns it. The shell writes it with writeBlocks(buffer, 1, 6); so that
// this write reaches the selected format's block 6, the drive is prepared for that format
// here (prepareDrive).
uint8_t* initDirectory(uint8_t** place);

// Writes the standard home block (volume.h) into block 1 of the selected format: 0, or 1
// when the write failed. Formatting and initialising write it before the directory.
int writeHomeBlock();

}  // namespace volume
