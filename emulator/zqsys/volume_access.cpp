#include "volume_access.h"

#include <algorithm>
#include <cstring>

#include "block_device.h"
#include "volume.h"

namespace zqsys {

namespace {

class LibraryVolume final : public VolumeFiles {
 public:
  explicit LibraryVolume(std::vector<uint8_t>& image)
      : image_(image),
        device_(uint32_t(
            std::min<size_t>(image.size() / volume::kBlockBytes, volume::kMaxVolumeBlocks))),
        volume_(device_) {
    std::memcpy(device_.bytes().data(), image.data(), device_.bytes().size());
  }

  // Results up to the overrun count as readable, so such a directory can still be listed.
  bool read() { return volume_.read() <= volume::kDirectoryOverrun; }

  bool pastTheEnd() const override { return volume_.changesRefused(); }

  std::vector<VolumeFile> files() const override {
    std::vector<VolumeFile> files;
    for (const volume::Entry& entry : volume_.list())
      if (entry.isFile())
        files.push_back({entry.name.text(), entry.start, entry.length, entry.date});
    return files;
  }

  std::optional<uint32_t> enter(const std::string& name, uint32_t blocks, uint16_t date) override {
    const volume::FileName fileName = volume::FileName::parse(name);
    // The old file goes first, so that its blocks can serve the new one.
    if (volume_.find(fileName)) (void)volume_.remove(fileName);
    const volume::Allocation allocation = volume_.allocate(fileName, blocks);
    if (!allocation.ok() ||
        volume_.enter(allocation, blocks, date) != volume::ChangeResult::kDone ||
        volume_.commit() != volume::IoResult::kOk) {
      (void)volume_.read();  // back to what the image holds
      return std::nullopt;
    }
    // The whole copy goes back, overwriting anything put straight into the image since open: the
    // file's data must be written after this call.
    std::memcpy(image_.data(), device_.bytes().data(), device_.bytes().size());
    return allocation.start;
  }

 private:
  std::vector<uint8_t>& image_;
  volume::MemoryDevice device_;
  volume::Volume volume_;
};

}  // namespace

std::unique_ptr<VolumeFiles> VolumeFiles::open(std::vector<uint8_t>& image) {
  auto volume = std::make_unique<LibraryVolume>(image);
  if (!volume->read()) return nullptr;
  return volume;
}

}  // namespace zqsys
