#include "image.h"

#include <sys/stat.h>
#include <unistd.h>

#include "formats.h"
#include "open_device.h"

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
  return openDevice(path, wantWrite, why);
}

bool Image::openDevice(const std::string& path, bool wantWrite, std::string* why) {
  const volume::OpenResult result = volume::openImageDevice(format_, path, wantWrite, &device_);
  if (result != volume::OpenResult::kOk) {
    *why = volume::describe(result);
    return false;
  }
  writable_ = device_->writable();
  if (volume::isDisketteFormat(format_)) {
    // A diskette drive opens its file at each transfer: whether it can be written is the
    // file's own affair.
    volume::HostFile probe;
    writable_ = probe.open(path, wantWrite) == volume::OpenResult::kOk && probe.writable();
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
  bool created = false;
  OpenResult result = OpenResult::kOk;
  {
    volume::HostFile file;
    result = file.create(path, &created);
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
    // Only the empty file made just now goes again; whatever the path named before stays.
    if (created) (void)::unlink(path.c_str());
    return false;
  }
  return openDevice(path, true, why);
}

}  // namespace cli
