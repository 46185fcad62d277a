#include "block_device.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "positional_io.h"

namespace volume {

// ---- MemoryDevice ----

namespace {

// The sign is tested before the cast, since -1 (no block) would turn into a huge unsigned number.
// A run of 2 from block 4 touches 4 and 5, not 6.
bool touches(int64_t block, uint32_t first, uint32_t count) {
  return block >= 0 && uint64_t(block) >= first && uint64_t(block) < uint64_t(first) + count;
}

}  // namespace

IoResult MemoryDevice::read(uint32_t first, uint32_t count, void* data) {
  // The sum is taken in 64 bits: in 32 bits, first 4294967295 with count 2 would wrap to 1 and
  // pass.
  if (uint64_t(first) + count > blockCount()) return IoResult::kOutOfRange;
  if (touches(failRead_, first, count)) return IoResult::kFailed;
  std::memcpy(data, block(first), size_t(count) * kBlockBytes);
  return IoResult::kOk;
}

IoResult MemoryDevice::write(uint32_t first, uint32_t count, const void* data) {
  if (readOnly_) return IoResult::kWriteProtected;
  if (uint64_t(first) + count > blockCount()) return IoResult::kOutOfRange;
  if (touches(failWrite_, first, count)) return IoResult::kFailed;
  if (writesLeft_ == 0) return IoResult::kFailed;
  if (writesLeft_ > 0) --writesLeft_;
  std::memcpy(block(first), data, size_t(count) * kBlockBytes);
  ++writes_;
  return IoResult::kOk;
}

const char* describe(OpenResult result) {
  switch (result) {
    case OpenResult::kOk: return "opened";
    case OpenResult::kNotFound: return "not found";
    case OpenResult::kPermissionDenied: return "permission denied";
    case OpenResult::kNotRegular: return "not a regular file";
    case OpenResult::kTooLarge: return "too large for an RT-11 volume";
    case OpenResult::kFailed: break;
  }
  return "cannot be opened";
}

// ---- HostFile ----

namespace {

// EROFS counts as a denial so that opening for writing on a read-only file system falls back to
// reading in HostFile::open.
OpenResult fromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return OpenResult::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return OpenResult::kPermissionDenied;
    default: return OpenResult::kFailed;
  }
}

// Opens without blocking (a FIFO would wait for a writer) and refuses what is not a
// regular file.
int openRegular(const std::string& path, int flags, OpenResult* result) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *result = errno == EISDIR ? OpenResult::kNotRegular : fromErrno(errno);
    return -1;
  }
  struct stat st{};
  // The descriptor is examined, not the path, so the answer holds for the file actually opened
  // even if the name has been given to another since.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *result = OpenResult::kNotRegular;
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  *result = OpenResult::kOk;
  return fd;
}

}  // namespace

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

OpenResult HostFile::open(const std::string& path, bool wantWrite) {
  // The old file is let go and both members reset first, so a failed open leaves the object closed
  // and not writable.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  OpenResult result = OpenResult::kOk;
  if (wantWrite) {
    // An image its owner may not write is write-protected, also for root.
    struct stat st{};
    // A failed stat counts as permission to write, which lets openRegular find and report the real
    // reason.
    const bool ownerMayWrite = ::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) != 0;
    if (ownerMayWrite) {
      fd_ = openRegular(path, O_RDWR, &result);
      if (fd_ >= 0) {
        writable_ = true;
        return OpenResult::kOk;
      }
      // A denial goes on to the read-only attempt below; other errors, such as a missing file, are
      // final.
      if (result != OpenResult::kPermissionDenied) return result;
    }
  }
  fd_ = openRegular(path, O_RDONLY, &result);
  return result;
}

OpenResult HostFile::create(const std::string& path, bool* created) {
  if (created) *created = false;
  // O_EXCL never follows a symbolic link and never opens what exists.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    if (created) *created = true;
  } else if (errno != EEXIST) {
    return fromErrno(errno);
  }
  OpenResult result = open(path, true);
  if (result == OpenResult::kOk && !writable_) return OpenResult::kPermissionDenied;
  return result;
}

uint64_t HostFile::size() const {
  struct stat st{};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return uint64_t(st.st_size);
}

bool HostFile::readAt(uint64_t offset, void* data, size_t bytes) const {
  return host::readFully(fd_, data, bytes, offset);
}

bool HostFile::writeAt(uint64_t offset, const void* data, size_t bytes) {
  return writable_ && host::writeFully(fd_, data, bytes, offset);
}

bool HostFile::resize(uint64_t bytes) {
  return writable_ && ::ftruncate(fd_, off_t(bytes)) == 0;
}

bool HostFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool HostFile::syncData() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

// ---- ImageFile ----

OpenResult ImageFile::open(const std::string& path, bool wantWrite, uint32_t sizeBlocks) {
  // Cleared first, so after a failed open a transfer of one block or more is out of range.
  blocks_ = 0;
  const OpenResult result = file_.open(path, wantWrite);
  if (result != OpenResult::kOk) return result;
  // The division drops a part block: 1300 bytes give 2 blocks. The limit is tested before the
  // count is narrowed to 32 bits, and applies just to a size taken from the file.
  const uint64_t blocks = file_.size() / kBlockBytes;
  if (sizeBlocks == 0 && blocks > kMaxVolumeBlocks) return OpenResult::kTooLarge;
  blocks_ = sizeBlocks != 0 ? sizeBlocks : uint32_t(blocks);
  return OpenResult::kOk;
}

OpenResult ImageFile::create(const std::string& path, uint32_t blocks) {
  blocks_ = 0;
  if (blocks > kMaxVolumeBlocks) return OpenResult::kTooLarge;
  const OpenResult result = file_.create(path);
  if (result != OpenResult::kOk) return result;
  // Growing the file fills the new part with zeros; an existing longer file loses what lies past
  // the new end.
  if (!file_.resize(uint64_t(blocks) * kBlockBytes)) return OpenResult::kFailed;
  blocks_ = blocks;
  return OpenResult::kOk;
}

IoResult ImageFile::read(uint32_t first, uint32_t count, void* data) {
  if (uint64_t(first) + count > blocks_) return IoResult::kOutOfRange;
  if (count == 0) return IoResult::kOk;
  return file_.readAt(uint64_t(first) * kBlockBytes, data, size_t(count) * kBlockBytes)
             ? IoResult::kOk
             : IoResult::kFailed;
}

IoResult ImageFile::write(uint32_t first, uint32_t count, const void* data) {
  if (!file_.writable()) return IoResult::kWriteProtected;
  if (uint64_t(first) + count > blocks_) return IoResult::kOutOfRange;
  if (count == 0) return IoResult::kOk;
  return file_.writeAt(uint64_t(first) * kBlockBytes, data, size_t(count) * kBlockBytes)
             ? IoResult::kOk
             : IoResult::kFailed;
}

}  // namespace volume
