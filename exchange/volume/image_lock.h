// Advisory locks on image files: one writer at a time, readers beside each other.
//
// Every program of the toolkit that changes an image holds an exclusive flock(2) on it
// while it writes (zq on its writable units for its whole run, as RT-11 keeps directory
// state in memory); readers take a shared one. The lock is taken on a descriptor of its
// own, so it holds however the device reaches the file (a diskette drive opens the image
// at each transfer). flock locks belong to the open file, not to the process: a child or a
// second descriptor of the same program never releases them by closing its own.
//
// A program that finds the image busy learns who holds it from the kernel's table of locks
// (/proc/locks gives the holder's process; its name comes from /proc/PID/comm), so no file
// beside the image records anything and nothing is left behind by a killed holder.
//
//   ImageLock lock;
//   switch (lock.acquire(path, ImageLock::Mode::kExclusive)) {
//     case LockResult::kLocked: ...write...; break;
//     case LockResult::kBusy: fail(path, "in use by " + lock.holder()); ...
//   }
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace volume {

enum class [[nodiscard]] LockResult : uint8_t {
  kLocked = 0,  // held
  kBusy,        // another program holds a lock that excludes this one (holder() says who)
  kFailed,      // the file could not be opened (missing, not a regular file, ...)
};

class ImageLock {
 public:
  enum class Mode : uint8_t { kShared, kExclusive };

  ImageLock() = default;
  ~ImageLock();
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

  // Locks the regular file at `path` (never opening a FIFO or device for blocking). With
  // `wait` it blocks until the lock is free; without, it tries once. A lock already held
  // by this object is released first.
  LockResult acquire(const std::string& path, Mode mode, bool wait = false);
  // Changes the mode of the held lock (shared to exclusive or back).
  LockResult change(Mode mode, bool wait = false);
  void release();
  bool held() const { return fd_ >= 0 && locked_; }

  // After kBusy: "zq (process 1234)", or "another program" when the kernel does not tell.
  const std::string& holder() const { return holder_; }
  // The locked file's identity, for a program that checks the path still names it.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string holder_;
};

// Who holds a flock on the file (device, inode) other than this process: "NAME (process
// PID)", or "" when the table names none.
std::string lockHolderOf(dev_t device, ino_t inode);

// Whether `path` still names the file (device, inode): false when it was removed, renamed
// away or replaced by another file.
bool sameFile(const std::string& path, dev_t device, ino_t inode);

}  // namespace volume
