/*
 * Chooses the block device that serves an image file, from its format code. The RX formats get an
 * RxImage; a plain image and the two-sided diskette formats get an ImageFile; the single-sided
 * diskette formats get an image drive of their own with a DisketteDevice over it. The caller
 * receives the device only once the file has been opened successfully. formatOfImage supplies a
 * code when only the path is known.
 */
#include "open_device.h"

#include <sys/stat.h>

#include "diskette_device.h"
#include "formats.h"
#include "image_diskette.h"
#include "rx_image.h"

namespace volume {
namespace {

// A DZ or DZ up image: a drive of its own holding the file, and the format's mapping.
class DisketteImage final : public BlockDevice {
 public:
  // The path is set before the drive is prepared, so the drive already has its file when device_
  // first calls it.
  DisketteImage(int code, const std::string& path) : device_(code, 0, &drives_) {
    drives_.setImagePath(0, path);
    (void)device_.prepareDrive();
  }
  uint32_t blockCount() const override { return device_.blockCount(); }
  IoResult read(uint32_t first, uint32_t count, void* data) override {
    return device_.read(first, count, data);
  }
  IoResult write(uint32_t first, uint32_t count, const void* data) override {
    return device_.write(first, count, data);
  }
  void prepare() override { (void)device_.prepareDrive(); }

 private:
  // Must stay declared before device_, which holds its address: members are built in this order
  // and destroyed in reverse, so the drive outlives its user.
  diskette::ImageDiskette drives_;
  DisketteDevice device_;
};

}  // namespace

OpenResult openImageDevice(int formatCode, const std::string& path, bool wantWrite,
                           std::unique_ptr<BlockDevice>* device) {
  // Whatever the caller held is released first, so after any failure *device is empty and not a
  // stale device.
  device->reset();
  if (!isFormatCode(formatCode)) return OpenResult::kFailed;
  const DiskFormat& f = kDiskFormats[formatCode];
  switch (f.medium) {
    case Medium::kRxImage: {
      auto rx = std::make_unique<RxImage>(formatCode == kFormatRX01 ? RxKind::kRx01
                                                                   : RxKind::kRx02);
      if (OpenResult r = rx->open(path, wantWrite); r != OpenResult::kOk) return r;
      *device = std::move(rx);
      return OpenResult::kOk;
    }
    case Medium::kPlainImage:
    case Medium::kDiskette: {
      if (f.medium == Medium::kDiskette && !f.twoSided) {
        // The drive opens the file at each transfer; look at it once here for the result.
        HostFile probe;
        if (OpenResult r = probe.open(path, false); r != OpenResult::kOk) return r;
        *device = std::make_unique<DisketteImage>(formatCode, path);
        return OpenResult::kOk;
      }
      auto image = std::make_unique<ImageFile>();
      // The capacity passed is 1600 for MY, 800 for MZ and 0 for IMG, whose size comes from the
      // file.
      if (OpenResult r = image->open(path, wantWrite, uint32_t(f.capacity)); r != OpenResult::kOk)
        return r;
      *device = std::move(image);
      return OpenResult::kOk;
    }
    case Medium::kNone: break;
  }
  return OpenResult::kFailed;
}

int formatOfImage(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
    return kFormatMY;
  // Size alone cannot tell MZ from DZ: 409600 bytes gives MZ, so a DZ image needs its code passed
  // to openImageDevice explicitly.
  return formatForImageSize(uint64_t(st.st_size));
}

}  // namespace volume
