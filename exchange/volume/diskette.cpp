#include "diskette.h"

#include "memory_service.h"

namespace volume {

using diskette::Sides;

const DiskFormat kDiskFormats[kFormatCount + 1] = {
    {0, "", 0, Sides::kBoth, 0, true, 0, 0},
    {1, "MY", 80, Sides::kBoth, 1600, true, 52, 79},
    {2, "MZ", 40, Sides::kBoth, 800, true, 52, 39},
    {3, "DZ", 80, Sides::kHead0Only, 800, false, 40, 79},
    {4, "DZ up", 80, Sides::kHead1Only, 800, false, 40, 79},
};

namespace {

bool validCode(int code) { return code >= 1 && code <= kFormatCount; }

// Physical sector of logical sector s (0..9) of a single-sided track t: sectors 1, 3, 5, 7,
// 9 then 2, 4, 6, 8, 10, starting two sectors later on each track, over five tracks.
int interleavedSector(int t, int s) {
  const int base = 2 * (t % 5) + 1;
  int sector = s < 5 ? base + 2 * s : base + 1 + 2 * (s - 5);
  if (sector > 10) sector -= 10;
  return sector;
}

// One piece of a transfer: up to three attempts; a write attempt counts only when the
// verify of the same sectors succeeds too.
bool transferRun(const TrackRun& run, uint8_t* in, const uint8_t* out) {
  diskette::DisketteService& disk = diskette::service();
  const int drive = diskSelection().drive;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (in) {
      if (disk.readSectors(drive, run.cylinder, run.head, run.sector, run.count, in) == 0)
        return true;
    } else if (disk.writeSectors(drive, run.cylinder, run.head, run.sector, run.count, out) ==
                   0 &&
               disk.verifySectors(drive, run.cylinder, run.head, run.sector, run.count) == 0) {
      return true;
    }
  }
  return false;
}

int transferBlocks(uint8_t* in, const uint8_t* out, int count, int block) {
  const DiskSelection& sel = diskSelection();
  if (!validCode(sel.formatCode)) return 1;
  const bool twoSided = kDiskFormats[sel.formatCode].twoSided;
  while (count > 0) {
    TrackRun run;
    if (twoSided) {
      run = mapBlockTwoSided(block, count);
    } else if (mapBlockSingleSided(block, &run) != 0) {
      return 1;
    }
    if (!transferRun(run, in, out)) return 1;
    const size_t bytes = size_t(run.count) * kBlockBytes;
    if (in) in += bytes;
    if (out) out += bytes;
    block += run.count;
    count -= run.count;
  }
  return 0;
}

}  // namespace

DiskSelection& diskSelection() {
  static DiskSelection selection;
  return selection;
}

int selectFormat(int formatCode, int drive) {
  DiskSelection& sel = diskSelection();
  sel.formatCode = int16_t(formatCode);
  sel.drive = int16_t(drive);
  sel.upperSide = formatCode == 4 ? 1 : 0;
  sel.capacity = int16_t(validCode(formatCode) ? kDiskFormats[formatCode].capacity : 0);
  return 0;
}

int volumeCapacity() { return diskSelection().capacity; }

int prepareDrive() {
  const DiskSelection& sel = diskSelection();
  if (!validCode(sel.formatCode)) return 1;
  const DiskFormat& f = kDiskFormats[sel.formatCode];
  diskette::DisketteService& disk = diskette::service();
  // What the drive reports is of no interest: a missing diskette shows at the first read.
  (void)disk.reset(sel.drive);
  (void)disk.setMediaType(sel.drive, f.highestCylinder, diskette::kSectorsPerTrack, f.sides);
  return 0;
}

TrackRun mapBlockTwoSided(int block, int remaining) {
  const int t = block / 10;
  const int s = block % 10;
  TrackRun run;
  run.head = t % 2;
  run.cylinder = t / 2;
  run.sector = s + 1;
  run.count = remaining < 10 - s ? remaining : 10 - s;
  return run;
}

int mapBlockSingleSided(int block, TrackRun* run) {
  if (block < 0 || block >= 800) return 1;
  const int t = block / 10;
  // The volume starts on cylinder 1; its last track lies on cylinder 0.
  run->cylinder = t == 79 ? 0 : t + 1;
  run->head = diskSelection().upperSide;
  run->sector = interleavedSector(t, block % 10);
  run->count = 1;
  return 0;
}

int readBlocks(void* buffer, int count, int firstBlock) {
  return transferBlocks(static_cast<uint8_t*>(buffer), nullptr, count, firstBlock);
}

int writeBlocks(const void* buffer, int count, int firstBlock) {
  return transferBlocks(nullptr, static_cast<const uint8_t*>(buffer), count, firstBlock);
}

TransferBuffer& transferBuffer() {
  static TransferBuffer buffer;
  return buffer;
}

int allocTransferBuffer() {
  TransferBuffer& tb = transferBuffer();
  if (tb.data) return 0;
  constexpr uint32_t kBlockParagraphs = kBlockBytes / host::MemoryService::kParagraph;  // 32
  host::MemoryService& mem = host::memoryService();
  uint32_t largest = 0;
  uint32_t paragraphs = 1024 * kBlockParagraphs;  // 512 KiB
  void* block = mem.obtain(paragraphs, &largest);
  if (!block) {
    if (largest < kBlockParagraphs) return 1;
    paragraphs = largest / kBlockParagraphs * kBlockParagraphs;
    block = mem.obtain(paragraphs);
    if (!block) return 1;
  }
  tb.data = static_cast<uint8_t*>(block);
  tb.blocks = int(paragraphs / kBlockParagraphs);
  return 0;
}

int freeTransferBuffer() {
  TransferBuffer& tb = transferBuffer();
  if (!tb.data) return 0;
  const int result = host::memoryService().release(tb.data);
  tb.data = nullptr;
  tb.blocks = 0;
  return result;
}

uint8_t* blockBuffer() {
  static uint8_t buffer[kBlockBytes];
  return buffer;
}

}  // namespace volume
