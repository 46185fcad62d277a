// The RT-11 directory of a volume image held in memory, as zqsys needs it: the files it
// holds, and entering one file. This is the only part of zqsys that uses the volume
// library's directory (Radix-50 words come from its radix50.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqsys {

struct VolumeFile {
  std::string name;  // "RT11SJ.SYS"
  uint32_t start = 0;
  uint32_t length = 0;
  uint16_t date = 0;  // RT-11 date word
};

class VolumeFiles {
 public:
  // Reads the directory of the volume whose whole blocks `image` holds; nothing when it is
  // not a valid RT-11 directory. The image is changed only by enter.
  static std::unique_ptr<VolumeFiles> open(std::vector<uint8_t>& image);
  virtual ~VolumeFiles() = default;

  // The directory describes more blocks than the volume (or its running block total wraps
  // past 65535): it may be read, never changed.
  virtual bool pastTheEnd() const = 0;
  // The permanent files, in directory order.
  virtual std::vector<VolumeFile> files() const = 0;
  // Enters the file `name` of `blocks` blocks, dated `date`, in place of any file of that
  // name, and writes the directory into the image. The file's first block, or nothing when
  // the volume has no room for it (the image is then unchanged).
  virtual std::optional<uint32_t> enter(const std::string& name, uint32_t blocks,
                                        uint16_t date) = 0;
};

}  // namespace zqsys
