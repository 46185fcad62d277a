// Opening an image file as the block device of a format: MY and MZ images are plain
// logical images, DZ and DZ up images go through an image diskette drive of their own (their
// physical order), RX01 and RX02 images are RxImages, IMG a plain image of the file's size.
#pragma once

#include <memory>
#include <string>

#include "block_device.h"

namespace volume {

// On success *device holds the device. A missing file gives kNotFound; IMG files of more
// than 65535 blocks kTooLarge.
[[nodiscard]] OpenResult openImageDevice(int formatCode, const std::string& path,
                                         bool wantWrite, std::unique_ptr<BlockDevice>* device);

// The format an existing image is taken for by its size (formatForImageSize); a missing or
// empty file (a diskette still to be formatted) is MY.
int formatOfImage(const std::string& path);

}  // namespace volume
