// Formatting a diskette, or laying down a fresh image, in one of the formats.
#pragma once

#include <cstdint>
#include <string>

#include "diskette_service.h"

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

// Formats drive `drive` in the format:
// - a diskette format prepares the drive of `service` and formats every track the format
//   uses, each with ten 512-byte sectors of 20h, verifying each track and trying it up to
//   three times;
// - RX01 and RX02 make `imagePath` a whole image of zero sectors, a track a step;
// - IMG clears the blocks of the existing image `imagePath` (its size stays), 64 blocks a
//   step; an image that is missing or empty cannot be formatted (its size is unknown).
// Returns 0 done (also when tracks were bad, and for a code that is no format's),
// 1 stopped, 2 the image could not be made.
int formatVolume(int formatCode, diskette::DisketteService& service, int drive,
                 const std::string& imagePath, FormatProgress& progress);

}  // namespace volume
