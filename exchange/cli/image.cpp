#include "image.h"

#include <sys/stat.h>
#include <unistd.h>

#include "diskette_device.h"
#include "formats.h"
#include "image_diskette.h"
#include "rx_image.h"

namespace cli {

std::optional<uint64_t> imageFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return uint64_t(st.st_size);
}

bool Image::open(const std::string& path, std::optional<int> format, bool wantWrite,
                 std::string* why) {
  if (format) {
    format_ = *format;
  } else {
    format_ = volume::formatForImageSize(imageFileSize(path).value_or(0));
  }
  return openDevice(path, wantWrite, 0, why);
}

bool Image::openDevice(const std::string& path, bool wantWrite, uint32_t blocks,
                       std::string* why) {
  using volume::OpenResult;
  const volume::DiskFormat& f = volume::kDiskFormats[format_];
  OpenResult result = OpenResult::kFailed;
  if (f.medium == volume::Medium::kRxImage) {
    auto rx = std::make_unique<volume::RxImage>(format_ == volume::kFormatRX01
                                                    ? volume::RxKind::kRx01
                                                    : volume::RxKind::kRx02);
    result = rx->open(path, wantWrite);
    writable_ = rx->writable();
    device_ = std::move(rx);
  } else if (format_ == volume::kFormatDZ || format_ == volume::kFormatDZUp) {
    // The diskette service opens the file at each call; the file is looked at here once so
    // that a missing or protected image is told apart from a bad diskette.
    volume::HostFile probe;
    result = probe.open(path, wantWrite);
    writable_ = probe.writable();
    diskette::imageDrives().setImagePath(0, path);
    auto drive = std::make_unique<volume::DisketteDevice>(format_, 0);
    drive->prepare();
    device_ = std::move(drive);
  } else {
    // MY and MZ are plain images of their capacity; IMG takes the file's size.
    auto image = std::make_unique<volume::ImageFile>();
    result = image->open(path, wantWrite, f.capacity > 0 ? uint32_t(f.capacity) : blocks);
    writable_ = image->writable();
    device_ = std::move(image);
  }
  if (result != OpenResult::kOk) {
    *why = volume::describe(result);
    return false;
  }
  if (wantWrite && !writable_) {
    *why = "write-protected (its owner may not write it)";
    return false;
  }
  return true;
}

bool Image::create(const std::string& path, int format, uint32_t blocks, std::string* why) {
  using volume::OpenResult;
  format_ = format;
  const volume::DiskFormat& f = volume::kDiskFormats[format_];
  const bool existed = imageFileSize(path).has_value();
  OpenResult result = OpenResult::kOk;
  {
    volume::HostFile file;
    result = file.create(path);
    if (result == OpenResult::kOk) {
      const uint64_t bytes = f.imageBytes != 0 ? f.imageBytes : uint64_t(blocks) * volume::kBlockBytes;
      // A diskette image shorter than its format is extended (the rest reads as zeros);
      // a longer one keeps its tail. A plain image becomes exactly the size asked for.
      if ((f.imageBytes == 0 || file.size() < bytes) && !file.resize(bytes))
        result = OpenResult::kFailed;
    }
  }
  if (result != OpenResult::kOk) {
    *why = volume::describe(result);
    if (!existed) (void)::unlink(path.c_str());
    return false;
  }
  return openDevice(path, true, blocks, why);
}

}  // namespace cli
