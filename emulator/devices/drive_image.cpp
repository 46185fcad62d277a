#include "drive_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "unit_lock.h"

namespace zq::dec {
namespace {

// Opens `path` only if it is a regular file, without ever blocking in open (a FIFO that took
// the place of the file in between is found by fstat and closed again).
int openRegular(const std::string& path, int access, const char*& failure) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    failure = errno == EACCES ? "permission denied %s\n" : "not found %s\n";
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    failure = "not a regular file %s\n";
    return -1;
  }
  const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    failure = errno == EACCES || errno == EPERM || errno == EROFS ? "permission denied %s\n"
                                                                 : "not found %s\n";
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    failure = "not a regular file %s\n";
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

DriveImage::DriveImage(DriveImage&& other) noexcept { *this = std::move(other); }

DriveImage& DriveImage::operator=(DriveImage&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    writeLocked_ = other.writeLocked_;
    heldBy_ = std::move(other.heldBy_);
    fileSize_ = other.fileSize_;
    capacity_ = other.capacity_;
  }
  return *this;
}

DriveImage::~DriveImage() { close(); }

DriveImage DriveImage::open(const std::string& path, const char*& failure) {
  failure = nullptr;
  DriveImage image;
  int fd = openRegular(path, O_RDONLY, failure);
  if (fd < 0) return image;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    failure = "not found %s\n";
    return image;
  }
  bool locked = true;
  if (st.st_mode & S_IWUSR) {  // the owner may write it: a writable drive if the host agrees
    const char* ignored = nullptr;
    const int writable = openRegular(path, O_RDWR, ignored);
    if (writable >= 0) {
      // Held for the whole run, as the ZQ units are; an image another program is writing
      // (waited for up to two seconds) is write-locked.
      UnitLock lock = UnitLock::kBusy;
      for (int tries = 0; tries < 20 && lock == UnitLock::kBusy; ++tries) {
        lock = lockUnitImage(writable, &image.heldBy_);
        if (lock == UnitLock::kBusy) usleep(100000);
      }
      if (lock == UnitLock::kBusy) {
        ::close(writable);
      } else {
        image.heldBy_.clear();
        ::close(fd);
        fd = writable;
        locked = false;
      }
    }
  }
  image.fd_ = fd;
  image.writeLocked_ = locked;
  image.fileSize_ = uint64_t(st.st_size);
  return image;
}

bool DriveImage::read(uint64_t offset, uint8_t* buffer, size_t count) const {
  if (fd_ < 0 || offset > capacity_ || count > capacity_ - offset) return false;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd_, buffer + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // the file's end: the rest of the device reads as zeros
    done += size_t(n);
  }
  std::memset(buffer + done, 0, count - done);
  return true;
}

bool DriveImage::write(uint64_t offset, const uint8_t* buffer, size_t count) {
  if (fd_ < 0 || writeLocked_ || offset > capacity_ || count > capacity_ - offset) return false;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(fd_, buffer + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

void DriveImage::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writeLocked_ = false;
  fileSize_ = capacity_ = 0;
}

}  // namespace zq::dec
