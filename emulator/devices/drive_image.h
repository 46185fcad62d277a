// A DEC drive's disk image: a host file in SIMH's layout (the device's bytes in order, block n
// at byte n * 512 for the disks, the floppies in physical sector order) that stands for one
// pack or diskette of a fixed device type.
//
// - The size is the device's, not the file's: bytes past the end of a shorter file read as
//   zeros (SIMH leaves an RL02 at 10478080 bytes; it is still an RL02), and a write never
//   makes the file longer than the device. A transfer past the device's last byte is refused
//   here; the controller turns that into its own error before it gets this far.
// - Write-locked: an image its owner may not write (the file's mode bits, as for zq's own
//   units, so root gets a write-locked drive too), or one the host refuses to open for
//   writing, is opened read-only and refuses every write.
// - Only regular files are opened, and never with a blocking open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq::dec {

class DriveImage {
 public:
  DriveImage() = default;
  DriveImage(DriveImage&& other) noexcept;
  DriveImage& operator=(DriveImage&& other) noexcept;
  DriveImage(const DriveImage&) = delete;
  DriveImage& operator=(const DriveImage&) = delete;
  ~DriveImage();

  // Opens the image at `path`. On failure the result is not attached and `failure` holds the
  // start-up message with one %s for the path ("not found %s\n", "permission denied %s\n",
  // "not a regular file %s\n").
  static DriveImage open(const std::string& path, const char*& failure);

  bool attached() const { return fd_ >= 0; }
  bool writeLocked() const { return writeLocked_; }
  // A writable image another program held when it was opened: who ("rt11 (process 42)");
  // the drive is write-locked then. Empty otherwise.
  const std::string& heldBy() const { return heldBy_; }
  // The host file's size when it was opened.
  uint64_t fileSize() const { return fileSize_; }
  // The device's size in bytes (0 until the controller has set it from the device type).
  uint64_t capacity() const { return capacity_; }
  void setCapacity(uint64_t bytes) { capacity_ = bytes; }

  // `count` bytes at byte `offset` of the device; past the file's end they read as zeros.
  // False (nothing meaningful in `buffer`) for a range past the capacity or a host error.
  bool read(uint64_t offset, uint8_t* buffer, size_t count) const;
  // False, and nothing written, for a write-locked image or a range past the capacity;
  // false for a host error.
  bool write(uint64_t offset, const uint8_t* buffer, size_t count);

  // Closes the file; the drive has no image any more.
  void close();

 private:
  int fd_ = -1;
  bool writeLocked_ = false;
  std::string heldBy_;
  uint64_t fileSize_ = 0;
  uint64_t capacity_ = 0;
};

}  // namespace zq::dec
