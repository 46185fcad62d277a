// kova's RT-11 drive: the selected format and drive (A: or B:), block reads and writes
// through them, and the buffers the copy moves data through. Formats 1..4 go through the
// diskette service; RX01, RX02 and IMG (5..7) read and write the drive's image file
// directly, opened for each transfer as the image diskette opens it.
//
// Results: 0 success, 1 failure.
#pragma once

#include <cstdint>

#include "block_device.h"
#include "diskette_device.h"
#include "formats.h"

namespace shell {

struct DiskSelection {
  int16_t formatCode = 1;  // 1..7 (formats.h)
  int16_t drive = 0;       // 0 A:, 1 B:
  int16_t upperSide = 0;   // 1 exactly for DZ up: the head of every single-sided transfer
  int32_t capacity = 1600; // IMG: the image file's blocks at the last volumeCapacity()
};

// Stores the code and drive, the upper-side flag and the capacity; touches no drive.
// A code outside 1..7 is stored as given with capacity 0 (transfers then fail). Returns 0.
int selectFormat(DiskSelection& sel, int formatCode, int drive);
// Capacity of the selected format in blocks (0 for a code outside 1..7); for IMG the image
// file's size now (0 when it cannot be opened).
int volumeCapacity(DiskSelection& sel);

// Diskette formats: resets the selected drive and sets its media type, 0 whatever the
// drive reported. 0 for the image formats (nothing to prepare), 1 for a bad code.
int prepareDrive(const DiskSelection& sel);
// The selected drive's image exists and is write-protected: its owner may not write it
// (root neither), or it cannot be written at all (a read-only file system).
bool selectedImageWriteProtected(const DiskSelection& sel);

// Read / write `count` blocks from `firstBlock` on (the diskette formats with three
// attempts a piece, every write verified). 0 success, 1 failure (bad format code, a block
// the medium lacks, or a piece failed three times; earlier pieces stay transferred).
// A count of 0 or less succeeds at once.
int readBlocks(DiskSelection& sel, void* buffer, int count, int firstBlock);
int writeBlocks(DiskSelection& sel, const void* buffer, int count, int firstBlock);

// The selected drive as a block device, following its selection at every call.
class SelectedDrive final : public volume::BlockDevice {
 public:
  explicit SelectedDrive(DiskSelection& selection) : selection_(&selection) {}
  uint32_t blockCount() const override;
  volume::IoResult read(uint32_t first, uint32_t count, void* data) override;
  volume::IoResult write(uint32_t first, uint32_t count, const void* data) override;
  void prepare() override;
  // Not when the drive's image is write-protected.
  bool writable() const override;
  // Syncs the drive's image file (every transfer opens it anew: any descriptor syncs it).
  [[nodiscard]] volume::IoResult flush() override;

 private:
  DiskSelection* selection_;
};

// The large area the file copy moves data through, whole 512-byte blocks.
struct TransferBuffer {
  uint8_t* data = nullptr;  // none when not held
  int blocks = 0;           // 0 when not held
};

// Obtains the TransferBuffer from the memory service: 512 KiB (1024 blocks) if granted,
// else the largest free block cut to whole blocks. 0 held, 1 not enough memory (less than
// 512 bytes free or the second request refused). Holding it already: 0, nothing changes.
int allocTransferBuffer(TransferBuffer& tb);
// Releases it if held and marks it not held; returns the memory service's result (0 when
// nothing was held, 9 when the release was refused - the buffer then counts as not held).
int freeTransferBuffer(TransferBuffer& tb);

}  // namespace shell
