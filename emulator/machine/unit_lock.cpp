#include "unit_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zq {
namespace {

// "NAME (process PID)" of the holder of a flock on the file, or "". *self is set when zq
// itself holds it (the same image given as two units).
std::string holderOf(dev_t device, ino_t inode, bool* self) {
  std::ifstream table("/proc/locks");
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(device), minor(device),
                static_cast<unsigned long long>(inode));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, file;
    if (!(words >> number >> kind) || kind != "FLOCK") continue;  // "->": a waiter
    if (!(words >> advisory >> access >> pid >> file) || file != wanted) continue;
    if (pid == std::to_string(getpid())) {
      *self = true;
      continue;
    }
    std::string name;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::getline(comm, name);
    if (name.empty()) continue;  // its process has gone meanwhile: it has let go
    return name + " (process " + pid + ")";
  }
  return {};
}

}  // namespace

UnitLock lockUnitImage(int fd, std::string* holder) {
  // A holder that the table no longer names has just let go: try again a few times.
  for (int unnamed = 0;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return UnitLock::kLocked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return UnitLock::kFailed;
    struct stat st{};
    bool self = false;
    *holder = fstat(fd, &st) == 0 ? holderOf(st.st_dev, st.st_ino, &self) : std::string();
    if (holder->empty() && self) return UnitLock::kLocked;  // held already, by this run
    if (holder->empty() && ++unnamed < 5) {
      usleep(10000);
      continue;
    }
    if (holder->empty()) *holder = "another program";
    return UnitLock::kBusy;
  }
}

}  // namespace zq
