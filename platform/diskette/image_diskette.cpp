#include "image_diskette.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "positional_io.h"

namespace diskette {
namespace {

bool validDrive(int drive) { return drive >= 0 && drive < kDrives; }

// Closes the descriptor when the call is over.
struct File {
  int fd = -1;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the image for a call. Returns 0 with the file open, or the status of a drive
// without a diskette (missing file, or not a regular file) or of a write-protected one (no
// write access, or no write permission for its owner: root too sees the tab).
uint8_t openImage(const std::string& path, bool forWriting, File& file) {
  if (path.empty()) return kNotReady;
  // A FIFO or a device is never opened for blocking I/O: it is no diskette, at once.
  struct stat before{};
  if (::stat(path.c_str(), &before) == 0) {
    if (!S_ISREG(before.st_mode)) return kNotReady;
    if (forWriting && (before.st_mode & S_IWUSR) == 0) {
      File probe;
      probe.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      return probe.fd >= 0 ? kWriteProtected : kNotReady;
    }
  }
  file.fd = ::open(path.c_str(),
                   (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file.fd >= 0) {
    struct stat st{};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return kNotReady;
    return kOk;
  }
  if (forWriting && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // It exists but cannot be written: the diskette's write-protect tab is on.
    File probe;
    probe.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (probe.fd >= 0) return kWriteProtected;
  }
  return kNotReady;
}

long long fileSize(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return -1;
  return (long long)st.st_size;
}

}  // namespace

void ImageDiskette::setImagePath(int drive, std::string path) {
  if (!validDrive(drive)) return;
  // Fixed now: a later change of the current directory does not change the diskette.
  std::error_code error;
  if (!path.empty()) {
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) path = absolute.string();
  }
  drives_[drive].path = std::move(path);
}

const std::string& ImageDiskette::imagePath(int drive) const {
  static const std::string none;
  return validDrive(drive) ? drives_[drive].path : none;
}

uint8_t ImageDiskette::reset(int drive) { return validDrive(drive) ? kOk : kNotReady; }

uint8_t ImageDiskette::setMediaType(int drive, int highestCylinder, int sectorsPerTrack,
                                    Sides sides) {
  if (!validDrive(drive)) return kNotReady;
  // An 80-track drive: a medium of more cylinders or of other sectors is not supported.
  if (highestCylinder < 0 || highestCylinder > 79 || sectorsPerTrack != kSectorsPerTrack)
    return kBadCommand;
  Drive& d = drives_[drive];
  d.highestCylinder = highestCylinder;
  d.sectorsPerTrack = sectorsPerTrack;
  d.sides = sides;
  return kOk;
}

long long ImageDiskette::offsetOf(const Drive& d, int cylinder, int head, int sector,
                                  int count, uint8_t* status) const {
  if (head < 0 || head > 1 || sector < 1 || count < 1 ||
      sector + count - 1 > d.sectorsPerTrack) {
    *status = kBadCommand;
    return -1;
  }
  if (cylinder < 0 || cylinder > d.highestCylinder) {
    *status = kSectorNotFound;
    return -1;
  }
  long long firstSector;
  switch (d.sides) {
    case Sides::kBoth:
      firstSector = (cylinder * 2LL + head) * d.sectorsPerTrack + sector - 1;
      break;
    case Sides::kHead0Only:
    case Sides::kHead1Only:
      // The image holds only the format's side; the other side holds nothing.
      if (head != (d.sides == Sides::kHead1Only ? 1 : 0)) {
        *status = kSectorNotFound;
        return -1;
      }
      firstSector = cylinder * 1LL * d.sectorsPerTrack + sector - 1;
      break;
    default:
      *status = kBadCommand;
      return -1;
  }
  return firstSector * kSectorBytes;
}

uint8_t ImageDiskette::transfer(int drive, int cylinder, int head, int sector, int count,
                                uint8_t* in, const uint8_t* out) {
  if (!validDrive(drive)) return kNotReady;
  const Drive& d = drives_[drive];
  File file;
  const bool writing = out != nullptr;
  if (uint8_t st = openImage(d.path, writing, file)) return st;
  uint8_t status = kOk;
  long long offset = offsetOf(d, cylinder, head, sector, count, &status);
  if (offset < 0) return status;
  const size_t bytes = size_t(count) * kSectorBytes;
  // Sectors beyond the end of the file were never formatted.
  if (offset + (long long)bytes > fileSize(file.fd)) return kSectorNotFound;
  if (writing) return host::writeFully(file.fd, out, bytes, uint64_t(offset)) ? kOk : kSectorNotFound;
  if (in) return host::readFully(file.fd, in, bytes, uint64_t(offset)) ? kOk : kSectorNotFound;
  std::vector<uint8_t> scratch(bytes);
  return host::readFully(file.fd, scratch.data(), bytes, uint64_t(offset)) ? kOk : kSectorNotFound;
}

uint8_t ImageDiskette::readSectors(int drive, int cylinder, int head, int sector, int count,
                                   uint8_t* buffer) {
  if (!buffer) return kBadCommand;
  return transfer(drive, cylinder, head, sector, count, buffer, nullptr);
}

uint8_t ImageDiskette::writeSectors(int drive, int cylinder, int head, int sector, int count,
                                    const uint8_t* buffer) {
  if (!buffer) return kBadCommand;
  return transfer(drive, cylinder, head, sector, count, nullptr, buffer);
}

uint8_t ImageDiskette::verifySectors(int drive, int cylinder, int head, int sector,
                                     int count) {
  return transfer(drive, cylinder, head, sector, count, nullptr, nullptr);
}

uint8_t ImageDiskette::formatTrack(int drive, int cylinder, int head,
                                   const TrackLayout& fields) {
  if (!validDrive(drive)) return kNotReady;
  const Drive& d = drives_[drive];
  const ParameterTable& table = *parameterTable();
  // The file can hold only tracks of 512-byte sectors 1..10 laid for this very track.
  if (table.bytes[ParameterTable::kSectorsPerTrack] != d.sectorsPerTrack) return kBadCommand;
  for (int i = 0; i < kSectorsPerTrack; ++i) {
    const SectorAddress& f = fields[size_t(i)];
    if (f.cylinder != cylinder || f.head != head || f.sector != i + 1 || f.sizeCode != 2)
      return kBadCommand;
  }
  File file;
  if (uint8_t st = openImage(d.path, true, file)) return st;
  uint8_t status = kOk;
  long long offset = offsetOf(d, cylinder, head, 1, d.sectorsPerTrack, &status);
  if (offset < 0) return status;
  std::vector<uint8_t> track(size_t(d.sectorsPerTrack) * kSectorBytes,
                             table.bytes[ParameterTable::kFillByte]);
  // Writing past the end extends the file; tracks never formatted in between read as zeros.
  return host::writeFully(file.fd, track.data(), track.size(), uint64_t(offset)) ? kOk : kSectorNotFound;
}

ImageDiskette& imageDrives() {
  static ImageDiskette drives;
  return drives;
}

}  // namespace diskette
