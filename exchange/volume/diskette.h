// The four RT-11 diskette formats, the current selection of format and drive, the mapping
// from block numbers to cylinder, head and sector, and block reads and writes with their
// retries. Every other user of the diskette goes through readBlocks and writeBlocks.
//
//   code  format  cylinders  sides    capacity  mapping        run per call     gap
//    1    MY         80      both       1600    two-sided      to end of side    52
//    2    MZ         40      both        800    two-sided      to end of side    52
//    3    DZ         80      head 0      800    single-sided   1                 40
//    4    DZ up      80      head 1      800    single-sided   1                 40
//
// Results: 0 success, 1 failure, as the rest of the volume library.
#pragma once

#include <cstdint>

#include "diskette_service.h"

namespace volume {

constexpr int kBlockBytes = 512;
constexpr int kFormatCount = 4;

struct DiskFormat {
  int code;             // 1..4; row 0 is the "no format" row of capacity 0
  const char* name;     // "MY", "MZ", "DZ", "DZ up"
  int cylinders;        // 80 or 40
  diskette::Sides sides;
  int capacity;         // blocks
  bool twoSided;        // the block mapping: two-sided or single-sided
  int gapLength;        // format gap (formatting only)
  int highestCylinder;  // media type: 39 for MZ, 79 otherwise
};

// Rows 0..4, indexed by the format code.
extern const DiskFormat kDiskFormats[kFormatCount + 1];

struct DiskSelection {
  int16_t formatCode = 1;  // 1..4
  int16_t drive = 0;       // 0 A:, 1 B:
  int16_t upperSide = 0;   // 1 exactly for DZ up: the head of every single-sided transfer
  int16_t capacity = 1600;
};

// The program's one selection (MY on A: at start).
DiskSelection& diskSelection();

// Stores the code and drive, the upper-side flag and the capacity; touches no drive.
// A code outside 1..4 is stored as given with capacity 0 (transfers then fail). Returns 0.
int selectFormat(int formatCode, int drive);
// Capacity of the selected format in blocks (0 for a code outside 1..4).
int volumeCapacity();

// Resets the selected drive and sets its media type. 1 when the selected code is not 1..4
// (no drive access), else 0 whatever the drive reported.
int prepareDrive();

// One transfer: a run of sectors on one track side.
struct TrackRun {
  int cylinder = 0;
  int head = 0;
  int sector = 1;  // first sector, 1..10
  int count = 0;   // sectors in the run
  bool operator==(const TrackRun&) const = default;
};

// MY, MZ: never fails; the run stops at the end of the track side. `remaining` >= 1.
TrackRun mapBlockTwoSided(int block, int remaining);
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
