// Block devices: what an RT-11 volume lives on. A device holds a number of 512-byte logical
// blocks and reads and writes runs of them; how a block reaches the medium is the device's
// business.
//
//   ImageFile       a host file of logical blocks, block n at n × 512 (any size)
//   RxImage         an RX01 or RX02 image in physical sector order (rx_image.h)
//   DisketteDevice  a diskette drive through the diskette service (diskette_device.h)
//   MemoryDevice    blocks in memory, for tests and for building volumes
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace volume {

constexpr int kBlockBytes = 512;
// The largest volume a directory can describe: block numbers are 16-bit words.
constexpr uint32_t kMaxVolumeBlocks = 65535;

enum class [[nodiscard]] IoResult : uint8_t {
  kOk = 0,
  kFailed,          // the medium did not take or give the data
  kOutOfRange,      // a block beyond the device's end
  kWriteProtected,  // the device cannot be written
};

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;

  // Blocks the device holds.
  virtual uint32_t blockCount() const = 0;
  // Reads or writes `count` blocks from `first` on. On a failure part of the run may have
  // been transferred. A count of 0 succeeds.
  [[nodiscard]] virtual IoResult read(uint32_t first, uint32_t count, void* data) = 0;
  [[nodiscard]] virtual IoResult write(uint32_t first, uint32_t count, const void* data) = 0;
  // Called before a volume reads its directory: a diskette drive takes its medium here.
  virtual void prepare() {}
  virtual bool writable() const { return true; }
  // Makes every block written so far durable (on the medium, not in a cache), so that what
  // is written next never reaches the medium before it.
  [[nodiscard]] virtual IoResult flush() { return IoResult::kOk; }
};

// Blocks in memory; blocks never written read as zeros. Tests can make chosen blocks fail.
class MemoryDevice final : public BlockDevice {
 public:
  explicit MemoryDevice(uint32_t blocks) : data_(size_t(blocks) * kBlockBytes, 0) {}

  uint32_t blockCount() const override { return uint32_t(data_.size() / kBlockBytes); }
  [[nodiscard]] IoResult read(uint32_t first, uint32_t count, void* data) override;
  [[nodiscard]] IoResult write(uint32_t first, uint32_t count, const void* data) override;
  bool writable() const override { return !readOnly_; }

  std::vector<uint8_t>& bytes() { return data_; }
  uint8_t* block(uint32_t n) { return data_.data() + size_t(n) * kBlockBytes; }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Reads (or writes) that touch block `n` fail from now on; -1 for none.
  void failReadsOf(int64_t n) { failRead_ = n; }
  void failWritesOf(int64_t n) { failWrite_ = n; }
  int writes() const { return writes_; }  // write calls that succeeded
  // Takes `n` more write calls and fails every one after them, as a machine that stops
  // part way through a change; -1 for no limit.
  void stopWritesAfter(int64_t n) { writesLeft_ = n; }

 private:
  std::vector<uint8_t> data_;
  bool readOnly_ = false;
  int64_t failRead_ = -1, failWrite_ = -1;
  int64_t writesLeft_ = -1;
  int writes_ = 0;
};

// Why a host file could not be opened as a device.
enum class [[nodiscard]] OpenResult : uint8_t {
  kOk = 0,
  kNotFound,
  kPermissionDenied,
  kNotRegular,  // a FIFO, device or directory: never opened for blocking I/O
  kTooLarge,    // more than kMaxVolumeBlocks blocks where a volume must fit a directory
  kFailed,
};
// The words kova and rt11 show for a result ("not found", "permission denied", ...).
const char* describe(OpenResult result);

// A host file opened once and kept open; byte-addressed reads and writes.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Opens an existing regular file for reading and writing, or for reading only when its
  // owner may not write it (for root too) or the system refuses writing.
  [[nodiscard]] OpenResult open(const std::string& path, bool wantWrite = true);
  // Creates the file when it is missing (never truncates an existing one), then opens it.
  // *created (if given) tells whether this call made the file: only such a file may be
  // removed again when what follows fails (a path that names anything else, a FIFO, a
  // device, a symbolic link, is never the caller's to remove).
  [[nodiscard]] OpenResult create(const std::string& path, bool* created = nullptr);
  bool isOpen() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  uint64_t size() const;
  [[nodiscard]] bool readAt(uint64_t offset, void* data, size_t bytes) const;
  [[nodiscard]] bool writeAt(uint64_t offset, const void* data, size_t bytes);
  [[nodiscard]] bool resize(uint64_t bytes);
  [[nodiscard]] bool sync();
  [[nodiscard]] bool syncData();  // fdatasync: the data and the size, not the times

 private:
  int fd_ = -1;
  bool writable_ = false;
};

// A host file of logical blocks: block n at n × 512. Its size is the file's, in whole
// blocks (a part block at the end is not part of the volume), unless set otherwise.
class ImageFile final : public BlockDevice {
 public:
  // Opens an existing image; sizeBlocks 0 takes the file's size.
  [[nodiscard]] OpenResult open(const std::string& path, bool wantWrite = true,
                                uint32_t sizeBlocks = 0);
  // Creates (or opens) the file and makes it exactly `blocks` blocks long.
  [[nodiscard]] OpenResult create(const std::string& path, uint32_t blocks);

  uint32_t blockCount() const override { return blocks_; }
  [[nodiscard]] IoResult read(uint32_t first, uint32_t count, void* data) override;
  [[nodiscard]] IoResult write(uint32_t first, uint32_t count, const void* data) override;
  bool writable() const override { return file_.writable(); }
  [[nodiscard]] IoResult flush() override {
    return file_.syncData() ? IoResult::kOk : IoResult::kFailed;
  }
  // Sets the volume's size (for a new volume on an existing file).
  void setBlockCount(uint32_t blocks) { blocks_ = blocks; }
  HostFile& file() { return file_; }

 private:
  HostFile file_;
  uint32_t blocks_ = 0;
};

}  // namespace volume
