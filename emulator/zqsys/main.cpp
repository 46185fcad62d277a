// zqsys IMAGE [--monitor NAME.SYS]: makes an RT-11 system volume bootable in zq.
//
// It enters ZQ.SYS, the handler of zq's disk, into the volume's directory (in place of an
// older one), fits it to the monitor's SYSGEN options, and writes the boot: the handler's
// boot section to block 0 and the monitor's secondary bootstrap to blocks 2-5. The whole
// volume is prepared in memory first; only the blocks that changed are written, and only
// when everything else worked. Exit status 0, or 1 with one line on the standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "bootable.h"
#include "image_lock.h"

namespace {

constexpr size_t kBlock = 512;

void usage() {
  std::cerr << "usage: zqsys IMAGE [--monitor NAME.SYS]\n"
               "       makes the RT-11 system volume IMAGE bootable in zq\n";
}

int fail(const std::string& image, const std::string& text) {
  std::cerr << "zqsys: " << image << ": " << text << "\n";
  return 1;
}

// The blocks zq's disk reaches: block numbers are 15-bit in the handler.
constexpr uint64_t kReachBlocks = 32768;

bool readAll(int fd, uint64_t size, std::vector<uint8_t>& bytes) {
  bytes.resize(size_t(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool writeAt(int fd, const uint8_t* data, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(fd, data + done, count - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

int run(int argc, char** argv) {
  std::string image, monitor;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--monitor" && i + 1 < argc) {
      monitor = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      usage();
      return 0;
    } else if (arg.empty() || arg[0] == '-' || !image.empty()) {
      usage();
      return 1;
    } else {
      image = arg;
    }
  }
  if (image.empty()) {
    usage();
    return 1;
  }

  // Looked at before anything is read: a FIFO or a device is refused at once instead of
  // waited on, and a volume larger than zq's disk reaches is refused whole.
  struct stat st {};
  if (stat(image.c_str(), &st) != 0) return fail(image, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(image, "not a regular file");
  if (uint64_t(st.st_size) > kReachBlocks * kBlock)
    return fail(image, "larger than the 32768 blocks zq's disk reaches; nothing written");
  // The image is this program's alone from the first read to the last write.
  volume::ImageLock lock;
  if (lock.acquire(image, volume::ImageLock::Mode::kExclusive) == volume::LockResult::kBusy)
    return fail(image, "in use by " + lock.holder() + "; nothing written");
  const int fd = open(image.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(image, std::strerror(errno));
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kReachBlocks * kBlock) {
    close(fd);
    return fail(image, "not a regular file");
  }
  std::vector<uint8_t> original;
  if (!readAll(fd, uint64_t(st.st_size), original)) {
    close(fd);
    return fail(image, "cannot be read");
  }
  close(fd);

  std::vector<uint8_t> changed = original;
  const zqsys::Outcome outcome = zqsys::makeBootable(changed, zqsys::builtHandler(), monitor);
  if (!outcome.ok) return fail(image, outcome.error);

  // A file its owner may not write is read-only here even for root, as for zq's users.
  const int out = (st.st_mode & S_IWUSR) ? open(image.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (out < 0) return fail(image, "read-only image: nothing written");
  for (size_t at = 0; at + kBlock <= changed.size(); at += kBlock) {
    if (std::memcmp(changed.data() + at, original.data() + at, kBlock) == 0) continue;
    if (!writeAt(out, changed.data() + at, kBlock, off_t(at))) {
      close(out);
      return fail(image, std::string("write failed: ") + std::strerror(errno));
    }
  }
  if (fsync(out) != 0 || close(out) != 0)
    return fail(image, std::string("write failed: ") + std::strerror(errno));
  char sysgen[8];
  std::snprintf(sysgen, sizeof sysgen, "%06o", outcome.sysgen);
  std::cout << "zqsys: " << image << ": bootable in zq with " << outcome.monitor << " (SYSGEN "
            << sysgen << ")\n";
  return 0;
}

}  // namespace

// Memory refused anywhere is one line and status 1, never an abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "zqsys: not enough memory\n";
    return 1;
  }
}
