/*
 * Keeps one selection of format and drive for the whole program and builds a short-lived device
 * from it for each transfer, so a new selection takes effect from the next call. The large
 * transfer buffer is obtained from and released to the memory service, while the one-block buffer
 * is static and needs neither step.
 */
#include "diskette.h"

#include "memory_service.h"

namespace volume {

namespace {

DisketteDevice selectedDevice() {
  const DiskSelection& sel = diskSelection();
  return DisketteDevice(sel.formatCode, sel.drive);
}

int transferBlocks(uint8_t* in, const uint8_t* out, int count, int block) {
  // Tested before the count, so a bad format code fails even when there is nothing to transfer.
  if (!isDisketteFormat(diskSelection().formatCode)) return 1;
  if (count <= 0) return 0;
  // A negative block would become a huge unsigned number in the casts below.
  if (block < 0) return 1;
  DisketteDevice device = selectedDevice();
  const IoResult r = in ? device.read(uint32_t(block), uint32_t(count), in)
                        : device.write(uint32_t(block), uint32_t(count), out);
  return r == IoResult::kOk ? 0 : 1;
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
  sel.capacity = int16_t(isDisketteFormat(formatCode) ? kDiskFormats[formatCode].capacity : 0);
  return 0;
}

int volumeCapacity() { return diskSelection().capacity; }

int prepareDrive() { return selectedDevice().prepareDrive() ? 0 : 1; }

int mapBlockSingleSided(int block, TrackRun* run) {
  return volume::mapBlockSingleSided(block, diskSelection().upperSide, run);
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
  // When this request is refused, largest sizes the second one.
  void* block = mem.obtain(paragraphs, &largest);
  if (!block) {
    if (largest < kBlockParagraphs) return 1;
    // Rounds down to whole blocks: 1000 free paragraphs give 31 blocks, which take 992 paragraphs.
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
  // Cleared even when the release is refused, so the next allocTransferBuffer asks for a new area.
  tb.data = nullptr;
  tb.blocks = 0;
  return result;
}

uint8_t* blockBuffer() {
  static uint8_t buffer[kBlockBytes];
  return buffer;
}

}  // namespace volume
