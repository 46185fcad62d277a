#include "rt11_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "image_diskette.h"
#include "memory_service.h"
#include "open_device.h"

namespace shell {

using namespace volume;

namespace {

DisketteDevice selectedDevice(const DiskSelection& sel) {
  return DisketteDevice(sel.formatCode, sel.drive);
}

// RX01, RX02 and IMG drives are the image file itself, opened for each transfer as the
// image diskette opens it, so that an image replaced meanwhile is seen like a new diskette.
std::unique_ptr<BlockDevice> selectedImage(const DiskSelection& sel, bool forWriting) {
  std::unique_ptr<BlockDevice> device;
  (void)openImageDevice(sel.formatCode, diskette::imageDrives().imagePath(sel.drive),
                        forWriting, &device);
  return device;
}

int transferBlocks(const DiskSelection& sel, uint8_t* in, const uint8_t* out, int count,
                   int block) {
  const int code = sel.formatCode;
  if (!isFormatCode(code)) return 1;
  if (count <= 0) return 0;
  if (block < 0) return 1;
  IoResult r = IoResult::kFailed;
  if (isDisketteFormat(code)) {
    DisketteDevice device = selectedDevice(sel);
    r = in ? device.read(uint32_t(block), uint32_t(count), in)
           : device.write(uint32_t(block), uint32_t(count), out);
  } else if (std::unique_ptr<BlockDevice> device = selectedImage(sel, out != nullptr)) {
    r = in ? device->read(uint32_t(block), uint32_t(count), in)
           : device->write(uint32_t(block), uint32_t(count), out);
  }
  return r == IoResult::kOk ? 0 : 1;
}

}  // namespace

int selectFormat(DiskSelection& sel, int formatCode, int drive) {
  sel.formatCode = int16_t(formatCode);
  sel.drive = int16_t(drive);
  sel.upperSide = formatCode == 4 ? 1 : 0;
  sel.capacity = isFormatCode(formatCode) ? kDiskFormats[formatCode].capacity : 0;
  return 0;
}

int volumeCapacity(DiskSelection& sel) {
  if (sel.formatCode == kFormatIMG) {
    // A plain image is as large as its file now is.
    const std::unique_ptr<BlockDevice> device = selectedImage(sel, false);
    sel.capacity = device ? int(device->blockCount()) : 0;
  }
  return sel.capacity;
}

bool selectedImageWriteProtected(const DiskSelection& sel) {
  const std::string& path = diskette::imageDrives().imagePath(sel.drive);
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

int prepareDrive(const DiskSelection& sel) {
  const int code = sel.formatCode;
  if (!isFormatCode(code)) return 1;
  return isDisketteFormat(code) ? (selectedDevice(sel).prepareDrive() ? 0 : 1) : 0;
}

int readBlocks(DiskSelection& sel, void* buffer, int count, int firstBlock) {
  return transferBlocks(sel, static_cast<uint8_t*>(buffer), nullptr, count, firstBlock);
}

int writeBlocks(DiskSelection& sel, const void* buffer, int count, int firstBlock) {
  return transferBlocks(sel, nullptr, static_cast<const uint8_t*>(buffer), count, firstBlock);
}

uint32_t SelectedDrive::blockCount() const {
  return uint32_t(std::max(0, volumeCapacity(*selection_)));
}
IoResult SelectedDrive::read(uint32_t first, uint32_t count, void* data) {
  return readBlocks(*selection_, data, int(count), int(first)) == 0 ? IoResult::kOk
                                                                    : IoResult::kFailed;
}
IoResult SelectedDrive::write(uint32_t first, uint32_t count, const void* data) {
  return writeBlocks(*selection_, data, int(count), int(first)) == 0 ? IoResult::kOk
                                                                     : IoResult::kFailed;
}
void SelectedDrive::prepare() { (void)prepareDrive(*selection_); }
bool SelectedDrive::writable() const { return !selectedImageWriteProtected(*selection_); }

IoResult SelectedDrive::flush() {
  // The diskette formats through another service than the image drives (a test's) have
  // no file of their own.
  const bool imageFormat = selection_->formatCode >= kFormatRX01;
  if (!imageFormat && dynamic_cast<diskette::ImageDiskette*>(&diskette::service()) == nullptr)
    return IoResult::kOk;
  const std::string& path = diskette::imageDrives().imagePath(selection_->drive);
  if (path.empty()) return IoResult::kOk;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return IoResult::kOk;  // no image: the writes themselves failed
  struct stat st{};
  const bool ok = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::fdatasync(fd) == 0);
  ::close(fd);
  return ok ? IoResult::kOk : IoResult::kFailed;
}

int allocTransferBuffer(TransferBuffer& tb) {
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

int freeTransferBuffer(TransferBuffer& tb) {
  if (!tb.data) return 0;
  const int result = host::memoryService().release(tb.data);
  tb.data = nullptr;
  tb.blocks = 0;
  return result;
}

}  // namespace shell
