#include "diskette_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "image_diskette.h"

namespace volume {
namespace {

// Physical sector of logical sector s (0..9) of a single-sided track t: sectors 1, 3, 5, 7,
// 9 then 2, 4, 6, 8, 10, starting two sectors later on each track, over five tracks.
int interleavedSector(int t, int s) {
  const int base = 2 * (t % 5) + 1;
  // On track 1 base is 3, so s = 3 gives sector 9 and s = 4 gives 11, which wraps to 1. The
  // largest sum is 18, so one subtraction is enough.
  int sector = s < 5 ? base + 2 * s : base + 1 + 2 * (s - 5);
  if (sector > 10) sector -= 10;
  return sector;
}

}  // namespace

// A run stops at the end of its track: block 27 with 10 remaining gives cylinder 1, head 0, sector
// 8 and a count of 3, and block 30 then starts at sector 1 of head 1.
TrackRun mapBlockTwoSided(int block, int remaining) {
  const int t = block / 10;
  const int s = block % 10;
  TrackRun run;
  run.head = t % 2;
  run.cylinder = t / 2;
  run.sector = s + 1;
  run.count = remaining < 10 - s ? remaining : 10 - s;
  return run;
}

int mapBlockSingleSided(int block, int head, TrackRun* run) {
  if (block < 0 || block >= 800) return 1;
  const int t = block / 10;
  // The volume starts on cylinder 1; its last track lies on cylinder 0.
  run->cylinder = t == 79 ? 0 : t + 1;
  run->head = head;
  run->sector = interleavedSector(t, block % 10);
  run->count = 1;
  return 0;
}

IoResult DisketteDevice::flush() {
  auto* images = dynamic_cast<diskette::ImageDiskette*>(&service());
  if (images == nullptr || drive_ < 0 || drive_ > 1) return IoResult::kOk;
  const std::string& path = images->imagePath(drive_);
  if (path.empty()) return IoResult::kOk;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return IoResult::kOk;  // no image: the writes themselves failed
  struct stat st{};
  // fdatasync through any descriptor of the file reaches the blocks the drive wrote.
  const bool ok = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::fdatasync(fd) == 0);
  ::close(fd);
  return ok ? IoResult::kOk : IoResult::kFailed;
}

diskette::DisketteService& DisketteDevice::service() const {
  return service_ ? *service_ : diskette::service();
}

uint32_t DisketteDevice::blockCount() const {
  return isDisketteFormat(code_) ? uint32_t(kDiskFormats[code_].capacity) : 0;
}

bool DisketteDevice::prepareDrive() {
  if (!isDisketteFormat(code_)) return false;
  const DiskFormat& f = kDiskFormats[code_];
  diskette::DisketteService& disk = service();
  (void)disk.reset(drive_);
  (void)disk.setMediaType(drive_, f.highestCylinder, diskette::kSectorsPerTrack, f.sides);
  return true;
}

bool DisketteDevice::transferRun(const TrackRun& run, uint8_t* in, const uint8_t* out) {
  diskette::DisketteService& disk = service();
  // A failed verify uses up the attempt, so the next one writes the sectors again before
  // verifying.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (in) {
      if (disk.readSectors(drive_, run.cylinder, run.head, run.sector, run.count, in) == 0)
        return true;
    } else if (disk.writeSectors(drive_, run.cylinder, run.head, run.sector, run.count, out) ==
                   0 &&
               disk.verifySectors(drive_, run.cylinder, run.head, run.sector, run.count) == 0) {
      return true;
    }
  }
  return false;
}

IoResult DisketteDevice::transfer(uint8_t* in, const uint8_t* out, uint32_t count,
                                  uint32_t block) {
  if (!isDisketteFormat(code_)) return IoResult::kFailed;
  const DiskFormat& f = kDiskFormats[code_];
  const int head = f.sides == diskette::Sides::kHead1Only ? 1 : 0;
  while (count > 0) {
    TrackRun run;
    if (f.twoSided) {
      // The cap comes before the cast, so a count beyond the range of int cannot turn negative.
      run = mapBlockTwoSided(int(block), int(count > 10 ? 10 : count));
    } else if (mapBlockSingleSided(int(block), head, &run) != 0) {
      return IoResult::kOutOfRange;
    }
    if (!transferRun(run, in, out)) return IoResult::kFailed;
    const size_t bytes = size_t(run.count) * kBlockBytes;
    if (in) in += bytes;
    if (out) out += bytes;
    block += uint32_t(run.count);
    count -= uint32_t(run.count);
  }
  return IoResult::kOk;
}

IoResult DisketteDevice::read(uint32_t first, uint32_t count, void* data) {
  return transfer(static_cast<uint8_t*>(data), nullptr, count, first);
}

IoResult DisketteDevice::write(uint32_t first, uint32_t count, const void* data) {
  return transfer(nullptr, static_cast<const uint8_t*>(data), count, first);
}

}  // namespace volume
