// The image file a command works on, as the block device of its format
// (volume::openImageDevice): MY and MZ plain images of 1600 and 800 blocks, DZ and DZ up
// physical-order images of one side, RX01 and RX02 physical-order images, IMG a plain
// image of the file's size. Without --format the size decides (formatForImageSize).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "block_device.h"

namespace cli {

class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Opens an existing image. With wantWrite the image is opened for writing when its owner
  // may write it (writable() tells). False and *why ("not found", "permission denied",
  // "not a regular file", ...) when it cannot be opened at all.
  [[nodiscard]] bool open(const std::string& path, std::optional<int> format, bool wantWrite,
                          std::string* why);

  // Makes the file a whole image of the format (IMG: of `blocks` blocks, the file cut or
  // extended to it), creating it when it is missing; existing bytes within that size are
  // kept. False and *why when it cannot.
  [[nodiscard]] bool create(const std::string& path, int format, uint32_t blocks,
                            std::string* why);

  volume::BlockDevice& device() { return *device_; }
  int format() const { return format_; }
  bool writable() const { return writable_; }

 private:
  [[nodiscard]] bool openDevice(const std::string& path, bool wantWrite, std::string* why);

  std::unique_ptr<volume::BlockDevice> device_;
  int format_ = 0;
  bool writable_ = false;
};

// The size of an existing file in bytes, nullopt when there is none (or it is no regular
// file, which open() then reports).
std::optional<uint64_t> imageFileSize(const std::string& path);

}  // namespace cli
