// Files, directories and drives over POSIX, with DOS error codes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <vector>
#include <random>

#include "dos_files.h"
#include "terminal_console.h"

namespace host {
namespace {

FileFaults faults;

int fromErrno(int e, int otherwise) {
  switch (e) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EROFS:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosDiskFull;
    default: return otherwise;
  }
}

// ENOENT for a name whose directory part is missing is DOS's "path not found".
int notFound(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return kDosFileNotFound;
  struct stat st {};
  const std::string dir = slash == 0 ? "/" : name.substr(0, slash);
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  return kDosFileNotFound;
}

int failure(const std::string& name, int otherwise) {
  const int e = errno;
  if (e == ENOENT) return notFound(name);
  return fromErrno(e, otherwise);
}

// The replacement files not yet renamed or abandoned, kept where a signal handler can reach
// them without allocating: a slot is in use while its flag is set.
constexpr int kUnfinishedSlots = 4;
char gUnfinishedName[kUnfinishedSlots][PATH_MAX];
volatile sig_atomic_t gUnfinishedUsed[kUnfinishedSlots];

void noteUnfinished(const std::string& name) {
  if (name.size() >= PATH_MAX) return;
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    if (gUnfinishedUsed[i]) continue;
    std::memcpy(gUnfinishedName[i], name.c_str(), name.size() + 1);
    gUnfinishedUsed[i] = 1;
    return;
  }
}

void forgetUnfinished(const std::string& name) {
  for (int i = 0; i < kUnfinishedSlots; ++i)
    if (gUnfinishedUsed[i] && name == gUnfinishedName[i]) gUnfinishedUsed[i] = 0;
}

Refusal gRefusal = Refusal::kNone;
int gWriteErrno = 0;

int refuse(Refusal why) {
  gRefusal = why;
  return kDosAccessDenied;
}

// The files the program must never replace (its drive images), by path and, once they
// exist, by identity.
std::vector<std::string> gProtected;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file `st` is one the program has open now (any of its descriptors).
bool heldOpen(const struct stat& st) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return false;
  bool held = false;
  const int own = dirfd(fds);
  while (const dirent* e = readdir(fds)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end || fd == own) continue;
    struct stat open {};
    if (fstat(int(fd), &open) == 0 && S_ISREG(open.st_mode) && sameFile(open, st)) {
      held = true;
      break;
    }
  }
  closedir(fds);
  return held;
}

bool isProtected(const std::string& name, const struct stat* st) {
  std::error_code ec;
  const auto target = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  for (const std::string& p : gProtected) {
    struct stat pst {};
    if (st && stat(p.c_str(), &pst) == 0 && sameFile(pst, *st)) return true;
    std::error_code pec;
    if (!ec && std::filesystem::weakly_canonical(p, pec) == target && !pec) return true;
  }
  return false;
}

// An existing entry that DOS would refuse to replace: a directory or a read-only file; and
// the files the program uses itself.
int checkReplaceable(const std::string& name, struct stat* st, bool* exists) {
  *exists = false;
  if (stat(name.c_str(), st) != 0) {
    // A symbolic link that leads nowhere (dangling, or in a loop) is not a file to replace.
    struct stat link {};
    if (lstat(name.c_str(), &link) == 0) return refuse(Refusal::kNotRegular);
    if (errno == ENOENT) return isProtected(name, nullptr) ? refuse(Refusal::kInUse) : 0;
    return failure(name, kDosAccessDenied);
  }
  *exists = true;
  if (!S_ISREG(st->st_mode))
    return refuse(S_ISDIR(st->st_mode) ? Refusal::kDirectory : Refusal::kNotRegular);
  if (isProtected(name, st) || heldOpen(*st)) return refuse(Refusal::kInUse);
  // DOS's read-only attribute is a file without write permission; root's override of
  // permissions does not make such a file writable here.
  if ((st->st_mode & S_IWUSR) == 0 || access(name.c_str(), W_OK) != 0)
    return refuse(Refusal::kReadOnly);
  return 0;
}

}  // namespace

Refusal lastRefusal() { return gRefusal; }
bool lastWritePassedSizeLimit() { return gWriteErrno == EFBIG; }

void neverReplace(const std::string& name) {
  if (name.empty()) return;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(name, ec);
  gProtected.push_back(ec ? name : absolute.string());
}

FileFaults& fileFaults() { return faults; }
void resetFileFaults() { faults = FileFaults{}; }

int createFile(const std::string& name, int* handle) {
  gRefusal = Refusal::kNone;
  struct stat st {};
  bool exists = false;
  if (const int r = checkReplaceable(name, &st, &exists)) return r;
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failure(name, kDosAccessDenied);
  *handle = fd;
  return 0;
}

int openFile(const std::string& name, int* handle) {
  gRefusal = Refusal::kNone;
  // Without waiting: a FIFO (or a device) put where a file was must not block the program.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failure(name, kDosAccessDenied);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    gRefusal = S_ISDIR(st.st_mode) ? Refusal::kDirectory : Refusal::kNotRegular;
    close(fd);
    return kDosFileNotFound;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = fd;
  return 0;
}

int readFile(int handle, void* buffer, int count, int* done) {
  *done = 0;
  if (count <= 0) return 0;
  if (faults.failReadsAfter >= 0 && faults.failReadsAfter < count) return faults.readError;
  auto* p = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < size_t(count)) {
    const ssize_t n = read(handle, p + got, size_t(count) - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      *done = int(got);
      return fromErrno(errno, kDosReadFault);
    }
    if (n == 0) break;
    got += size_t(n);
  }
  *done = int(got);
  if (faults.failReadsAfter >= 0) faults.failReadsAfter -= int64_t(got);
  return 0;
}

int writeFile(int handle, const void* buffer, int count, int* done) {
  *done = 0;
  gWriteErrno = 0;
  if (count <= 0) return 0;
  size_t want = size_t(count);
  const bool cut = faults.failWritesAfter >= 0 && faults.failWritesAfter < int64_t(want);
  if (cut) want = size_t(faults.failWritesAfter);
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t put = 0;
  while (put < want) {
    const ssize_t n = write(handle, p + put, want - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      *done = int(put);
      gWriteErrno = errno;
      const int r = fromErrno(errno, kDosWriteFault);
      // A disk that took part of the block and then filled up reports what it took.
      return r == kDosDiskFull && put > 0 ? 0 : r;
    }
    put += size_t(n);
  }
  *done = int(put);
  if (faults.failWritesAfter >= 0) faults.failWritesAfter -= int64_t(put);
  if (cut && !(faults.writeError == kDosDiskFull && put > 0)) return faults.writeError;
  return 0;
}

int seekFile(int handle, int64_t offset, int whence, int64_t* position) {
  static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence < 0 || whence > 2) return 1;
  const off_t r = lseek(handle, off_t(offset), kWhence[whence]);
  if (r < 0) return errno == EBADF ? kDosInvalidHandle : kDosAccessDenied;
  if (position) *position = int64_t(r);
  return 0;
}

int closeFile(int handle) {
  const int r = close(handle);
  if (faults.failClose) return kDosInvalidHandle;
  if (r != 0) return errno == EBADF ? kDosInvalidHandle : kDosWriteFault;
  return 0;
}

int getFileDateTime(int handle, FileDateTime* dt) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return kDosInvalidHandle;
  *dt = packLocalTime(int64_t(st.st_mtime));
  return 0;
}

int setFileDateTime(int handle, FileDateTime dt) {
  if (faults.failSetDate) return kDosAccessDenied;
  struct timespec times[2];
  times[0].tv_sec = time_t(unpackLocalTime(dt));
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (futimens(handle, times) != 0) return fromErrno(errno, kDosAccessDenied);
  return 0;
}

int createReplacement(const std::string& target, int* handle, std::string* tempName,
                      std::string* replaceName) {
  gRefusal = Refusal::kNone;
  struct stat st {};
  bool exists = false;
  if (const int r = checkReplaceable(target, &st, &exists)) return r;
  std::string final = target;
  struct stat lst {};
  if (exists && lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    // Replace the file the link points to and keep the link.
    char* resolved = realpath(target.c_str(), nullptr);
    if (!resolved) return failure(target, kDosAccessDenied);
    final = resolved;
    std::free(resolved);
  }
  const auto slash = final.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : final.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? final : final.substr(slash + 1);
  // A hidden name, so that the listing never shows a half-written file.
  const std::string prefix = dir + "." + base.substr(0, 200) + ".";
  const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x~", unsigned(rd()));
    const std::string name = prefix + suffix;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (exists) fchmod(fd, mode);  // as the replaced file, whatever the umask
      *handle = fd;
      *tempName = name;
      *replaceName = final;
      noteUnfinished(name);
      term::atFatalSignal(removeUnfinishedReplacements);
      return 0;
    }
    if (errno != EEXIST) return failure(name, kDosAccessDenied);
  }
  return kDosAccessDenied;
}

int renameFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return failure(from, kDosAccessDenied);
  forgetUnfinished(from);
  return 0;
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
  // The kernel refuses an existing target itself, so no other program can slip a file
  // in between a test and the rename.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return failure(from, kDosAccessDenied);
  // A file system without that flag: a hard link cannot replace anything either.
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return failure(from, kDosFileNotFound);
  if (S_ISDIR(st.st_mode)) {
    if (entryExists(to)) return kDosAccessDenied;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : failure(from, kDosAccessDenied);
  }
  if (link(from.c_str(), to.c_str()) != 0) return failure(to, kDosAccessDenied);
  if (unlink(from.c_str()) != 0) {
    const int e = errno;
    unlink(to.c_str());
    errno = e;
    return failure(from, kDosAccessDenied);
  }
  return 0;
}

void abandonReplacement(const std::string& tempName) {
  forgetUnfinished(tempName);
  unlink(tempName.c_str());
}

void removeUnfinishedReplacements() {
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    if (!gUnfinishedUsed[i]) continue;
    gUnfinishedUsed[i] = 0;
    unlink(gUnfinishedName[i]);
  }
}

int deleteFile(const std::string& name) {
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return failure(name, kDosAccessDenied);
  struct stat target {};
  // A link to a directory counts as a directory; a link itself is removed, not its target.
  if (S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && stat(name.c_str(), &target) == 0 &&
                              S_ISDIR(target.st_mode))) {
    return kDosAccessDenied;
  }
  const mode_t mode = S_ISLNK(st.st_mode) ? target.st_mode : st.st_mode;
  if ((mode & S_IWUSR) == 0) return kDosAccessDenied;
  if (unlink(name.c_str()) != 0) return failure(name, kDosAccessDenied);
  return 0;
}

bool entryExists(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0;
}

int makeDirectory(const std::string& name) {
  if (name.empty()) return kDosPathNotFound;
  if (mkdir(name.c_str(), 0777) != 0) return failure(name, kDosAccessDenied);
  return 0;
}

int changeDirectory(const std::string& name) {
  if (name.empty()) return kDosPathNotFound;
  if (chdir(name.c_str()) != 0) {
    return errno == ENOENT ? kDosPathNotFound : fromErrno(errno, kDosPathNotFound);
  }
  return 0;
}

int currentDirectory(std::string* path) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size())) {
      buf.resize(std::strlen(buf.c_str()));
      *path = buf;
      return 0;
    }
    if (errno != ERANGE) return kDosPathNotFound;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace host
