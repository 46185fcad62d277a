// The program's selection of format and drive and the block reads and writes through it;
// the formats themselves are in formats.h, the diskette mapping in diskette_device.h.
//
// Results: 0 success, 1 failure, as the rest of the volume library.
#pragma once

#include <cstdint>

#include "block_device.h"
#include "diskette_device.h"
#include "formats.h"

namespace volume {

struct DiskSelection {
  int16_t formatCode = 1;  // 1..7 (formats.h)
  int16_t drive = 0;       // 0 A:, 1 B:
  int16_t upperSide = 0;   // 1 exactly for DZ up: the head of every single-sided transfer
  int32_t capacity = 1600; // IMG: the image file's blocks at the last volumeCapacity()
};

// The program's one selection (MY on A: at start).
DiskSelection& diskSelection();

// Stores the code and drive, the upper-side flag and the capacity; touches no drive.
// A code outside 1..7 is stored as given with capacity 0 (transfers then fail). Returns 0.
// Formats 1..4 go through the diskette service; RX01, RX02 and IMG (5..7) read and write
// the drive's image file directly.
int selectFormat(int formatCode, int drive);
// Capacity of the selected format in blocks (0 for a code outside 1..7); for IMG the image
// file's size now (0 when it cannot be opened).
int volumeCapacity();

// Diskette formats: resets the selected drive and sets its media type, 0 whatever the
// drive reported. 0 for the image formats (nothing to prepare), 1 for a bad code.
int prepareDrive();

// DZ, DZ up: 2:1 interleave with a skew of two sectors a track, volume starting on
// cylinder 1 with its last track on cylinder 0, head = the upper-side flag, run 1.
// Returns 0 and fills *run, or 1 for a block outside 0..799.
int mapBlockSingleSided(int block, TrackRun* run);

// Read / write `count` blocks from `firstBlock` on. Each piece gets up to three attempts;
// a write attempt is write then verify. 0 success, 1 failure (bad format code, a DZ block
// of 800 or more, or a piece failed three times; earlier pieces stay transferred).
// A count of 0 or less succeeds at once.
int readBlocks(void* buffer, int count, int firstBlock);
int writeBlocks(const void* buffer, int count, int firstBlock);

// The large area the file copy moves data through, whole 512-byte blocks.
struct TransferBuffer {
  uint8_t* data = nullptr;  // none when not held
  int blocks = 0;           // 0 when not held
};
TransferBuffer& transferBuffer();

// Obtains the TransferBuffer from the memory service: 512 KiB (1024 blocks) if granted,
// else the largest free block cut to whole blocks. 0 held, 1 not enough memory (less than
// 512 bytes free or the second request refused). Holding it already: 0, nothing changes.
int allocTransferBuffer();
// Releases it if held and marks it not held; returns the memory service's result (0 when
// nothing was held, 9 when the release was refused - the buffer then counts as not held).
int freeTransferBuffer();

// The 512-byte block buffer shared by initialisation and the copy routines.
uint8_t* blockBuffer();

}  // namespace volume
