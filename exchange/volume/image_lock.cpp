#include "image_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace volume {

ImageLock::~ImageLock() { release(); }

void ImageLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of the open file unlocks it
  fd_ = -1;
  locked_ = false;
}

LockResult ImageLock::acquire(const std::string& path, Mode mode, bool wait) {
  release();
  holder_.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LockResult::kFailed;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return LockResult::kFailed;
  }
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  const LockResult r = change(mode, wait);
  if (r != LockResult::kLocked) {
    ::close(fd_);
    fd_ = -1;
  }
  return r;
}

LockResult ImageLock::change(Mode mode, bool wait) {
  if (fd_ < 0) return LockResult::kFailed;
  const int operation = (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  // A holder that the table no longer names has just let go: try again a few times.
  for (int unnamed = 0;;) {
    if (::flock(fd_, operation) == 0) {
      locked_ = true;
      return LockResult::kLocked;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockResult::kFailed;
    holder_ = lockHolderOf(device_, inode_);
    if (holder_.empty() && ++unnamed < 5) {
      ::usleep(10000);
      continue;
    }
    if (holder_.empty()) holder_ = "another program";
    return LockResult::kBusy;
  }
}

std::string lockHolderOf(dev_t device, ino_t inode) {
  // Lines as "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF"; a waiting lock's line
  // has "->" after the number and is not a holder.
  std::ifstream table("/proc/locks");
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(device), minor(device),
                static_cast<unsigned long long>(inode));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, file;
    if (!(words >> number >> kind) || kind == "->" || kind != "FLOCK") continue;
    if (!(words >> advisory >> access >> pid >> file) || file != wanted) continue;
    if (pid == std::to_string(::getpid())) continue;
    std::string name;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::getline(comm, name);
    // A holder whose process has gone meanwhile has let go: not named, so the lock is
    // tried again.
    if (name.empty()) continue;
    return name + " (process " + pid + ")";
  }
  return {};
}

bool sameFile(const std::string& path, dev_t device, ino_t inode) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

}  // namespace volume
