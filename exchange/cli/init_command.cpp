#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bootstrap.h"
#include "commands.h"
#include "formats.h"
#include "image.h"
#include "image_lock.h"
#include "report.h"
#include "volume.h"

namespace cli {
namespace {

// Whether the file has a byte that is not zero (one that cannot be read counts as data).
bool holdsData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::vector<char> chunk(size_t(64) * 1024);
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    const auto got = size_t(in.gcount());
    if (std::any_of(chunk.begin(), chunk.begin() + std::ptrdiff_t(got), [](char c) { return c != 0; }))
      return true;
  }
  return !in.eof();
}

}  // namespace

int initCommand(const Request& request) {
  const std::string& path = request.image;
  const std::optional<uint64_t> existing = imageFileSize(path);
  const int format = request.format ? *request.format
                                    : volume::formatForImageSize(existing.value_or(0));
  const volume::DiskFormat& f = volume::kDiskFormats[format];

  uint32_t blocks = 0;
  if (f.capacity > 0) {
    if (request.blocks && *request.blocks != f.capacity)
      return usageError("--blocks " + std::to_string(*request.blocks) + " does not fit format " +
                        f.name + " (" + std::to_string(f.capacity) + " blocks)");
    blocks = uint32_t(f.capacity);
  } else if (request.blocks) {
    blocks = uint32_t(*request.blocks);
  } else if (existing && *existing / volume::kBlockBytes >= uint64_t(kMinVolumeBlocks)) {
    blocks = uint32_t(std::min<uint64_t>(*existing / volume::kBlockBytes, kMaxVolumeBlocks));
  } else {
    return usageError("'init' of " + path + " needs --blocks N or --format (the image has " +
                      (existing ? "too few blocks" : "no size yet") + ")");
  }

  // The image is this program's alone from the look at what it holds to the last write; a
  // new file from the moment it exists.
  volume::ImageLock lock;
  auto takeLock = [&]() {
    if (lock.held() ||
        lock.acquire(path, volume::ImageLock::Mode::kExclusive, request.wait) !=
            volume::LockResult::kBusy)
      return true;
    (void)fail(path, "in use by " + lock.holder() + "; nothing is changed (--wait waits for it)");
    return false;
  };
  if (existing && !takeLock()) return kExitFailed;

  // A volume that holds files is only initialised when asked to be, and so is a file that
  // is no RT-11 volume but holds data (a mistyped name must not cost a host file its
  // contents); a new, empty or all-zero file is initialised at once.
  if (existing) {
    Image old;
    std::string why;
    if (!old.open(path, format, true, &why)) return fail(path, why);
    volume::Volume v(old.device());
    (void)v.read();
    const int files = v.accepted() ? v.totals().files : 0;
    if (files > 0 && !request.force)
      return fail(path, "holds " + std::to_string(files) + (files == 1 ? " file" : " files") +
                            "; --force initialises it anyway");
    if (!v.accepted() && !request.force && holdsData(path))
      return fail(path, "is not an RT-11 volume and holds data; --force initialises it anyway");
  }

  Image image;
  std::string why;
  if (!image.create(path, format, blocks, &why)) return fail(path, why);
  if (!takeLock()) return kExitFailed;
  if (volume::initialiseVolume(image.device()) != volume::IoResult::kOk)
    return fail(path, "the home block and directory could not be written");
  // Block 0 as RT-11's INITIALIZE leaves it: booting the volume says it has no boot.
  if (image.device().write(0, 1, volume::noBootBlock().data()) != volume::IoResult::kOk)
    return fail(path, "block 0 could not be written");
  return kExitDone;
}

}  // namespace cli
