// Formatting a diskette in one of the four formats and building an empty RT-11 directory.
#pragma once

#include <cstdint>

#include "console.h"

namespace volume {

// Selects the format and drive (they stay selected), prepares the drive and formats every
// track the format uses, each with ten 512-byte sectors of 20h, verifying each track and
// trying it up to three times. Progress goes into the current window of the console's
// screen, which the shell has opened:
//
//   row 2:  "cylinder" at column 2, "head" at column 12
//   row 3:  the running cylinder (column 2) and head (column 12); a track that failed
//           three times adds " -- bad" and moves the count one row down
//
// Esc (011Bh) waiting before a cylinder stops the run; other keys are discarded.
// Returns 1 when stopped with Esc, else 0 (also when tracks were bad).
int formatDiskette(int formatCode, int drive, term::Console& console);

// Builds block 6 of an empty directory for the selected format's capacity in blockBuffer()
// (4 segments, no extra bytes, one empty area from block 14 to the end); words the
// layout does not set keep what the buffer held. Stores the buffer's location in *place
// (if given) and returns it. The shell writes it with writeBlocks(buffer, 1, 6); so that
// this write reaches the selected format's block 6, the drive is prepared for that format
// here (prepareDrive).
uint8_t* initDirectory(uint8_t** place);

}  // namespace volume
