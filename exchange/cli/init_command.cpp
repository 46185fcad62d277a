#include <string>

#include "commands.h"
#include "formats.h"
#include "image.h"
#include "report.h"
#include "volume.h"

namespace cli {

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

  // A volume that holds files is only initialised when asked to be.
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
  }

  Image image;
  std::string why;
  if (!image.create(path, format, blocks, &why)) return fail(path, why);
  if (volume::initialiseVolume(image.device()) != volume::IoResult::kOk)
    return fail(path, "the home block and directory could not be written");
  return kExitDone;
}

}  // namespace cli
