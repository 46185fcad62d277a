#include "file_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>

#include "dos_files.h"

namespace volume {

// A packed DOS date holds years since 1980 in the top 7 bits, then 4 bits of month and 5 of day;
// the masks are octal. 0x2821 splits into 20, 1 and 1, so the year is 2000.
uint16_t rt11DateFromDos(uint16_t dosDate) {
  return makeRt11Date(1980 + (dosDate >> 9), (dosDate >> 5) & 017, dosDate & 037);
}

uint16_t dosDateFromRt11(uint16_t rt11Date) {
  // Without the clamp, 1975 would give -5, which shifted and cut to 16 bits reads back as year
  // field 123, or 2103.
  int yearField = rt11Year(rt11Date) - 1980;
  if (yearField < 0) yearField = 0;  // RT-11 years before 1980 become 1980
  return uint16_t((yearField << 9) | (rt11Month(rt11Date) << 5) | rt11Day(rt11Date));
}

uint16_t rt11DateOfHostTime(int64_t seconds) {
  const time_t t = time_t(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return makeRt11Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<int64_t> hostTimeOfRt11Date(uint16_t rt11Date) {
  const int month = rt11Month(rt11Date), day = rt11Day(rt11Date);
  if (rt11Date == 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
  std::tm local{};
  local.tm_year = rt11Year(rt11Date) - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // -1 lets mktime work out whether summer time applies on that day; a fixed 0 would put summer
  // dates an hour off local midnight.
  local.tm_isdst = -1;
  return int64_t(std::mktime(&local));
}

CopyOutcome copyToHost(Volume& volume, const Entry& entry, const std::string& hostPath,
                       const CopyBuffer& buffer, HostDates dates) {
  CopyOutcome outcome;
  if (!buffer.data || buffer.blocks == 0) {
    outcome.result = CopyResult::kNoBuffer;
    return outcome;
  }
  int handle = -1;
  std::string tempName, finalName;
  if (host::createReplacement(hostPath, &handle, &tempName, &finalName) != 0) {
    outcome.result = CopyResult::kHostCannotCreate;
    return outcome;
  }
  CopyResult result = CopyResult::kDone;
  for (uint32_t n = entry.length, s = entry.start; n > 0 && result == CopyResult::kDone;) {
    const uint32_t k = std::min(n, buffer.blocks);
    if (volume.readBlocks(s, k, buffer.data) != IoResult::kOk) {
      result = CopyResult::kVolumeReadError;
      break;
    }
    for (uint32_t b = 0; b < k; ++b) {
      int done = 0;
      const int rc = host::writeFile(handle, buffer.data + size_t(b) * kBlockBytes, kBlockBytes,
                                     &done);
      if (done < kBlockBytes) {
        // The file-size limit; part of the block, or a disk that reports itself full: no
        // room; else a failure.
        const bool full = done > 0 || rc == host::kDosDiskFull;
        result = host::lastWritePassedSizeLimit() ? CopyResult::kHostFileSizeLimit
                 : full                           ? CopyResult::kNoRoom
                                                  : CopyResult::kHostWriteError;
        break;
      }
    }
    n -= k;
    s += k;
  }
  if (dates == HostDates::kDosDates) {
    (void)host::setFileDateTime(handle, host::FileDateTime{0, dosDateFromRt11(entry.date)});
  } else if (const auto when = hostTimeOfRt11Date(entry.date)) {
    struct timespec times[2] = {{time_t(*when), 0}, {time_t(*when), 0}};
    (void)::futimens(handle, times);
  }
  const bool closed = host::closeFile(handle) == 0;
  // Only a complete copy takes the target's name: a failed one leaves nothing behind, and
  // a file that was there stays as it was.
  bool keep = result == CopyResult::kDone && closed;
  if (keep && host::renameFile(tempName, finalName) != 0) keep = false;
  if (!keep) host::abandonReplacement(tempName);
  outcome.result = result;
  outcome.closeFailed = !closed || (result == CopyResult::kDone && !keep);
  return outcome;
}

Allocation planCopyToVolume(Volume& volume, const FileName& name, uint64_t bytes) {
  const uint64_t blocks = (bytes + kBlockBytes - 1) / kBlockBytes;
  const Totals totals = volume.totals();
  Allocation refused;
  refused.name = name;
  switch (volume.mayRemove(name)) {
    case ChangeResult::kDone:
    case ChangeResult::kNotFound: break;
    case ChangeResult::kProtected: refused.result = AllocationResult::kProtected; return refused;
    case ChangeResult::kWriteProtected:
      refused.result = AllocationResult::kWriteProtected;
      return refused;
    default: return refused;  // kRefused
  }
  refused.result = AllocationResult::kNoRoom;
  if (blocks > kMaxVolumeBlocks || blocks > uint64_t(std::max(totals.freeBlocks, 0)))
    return refused;
  return volume.allocate(name, uint32_t(blocks));
}

CopyResult copyResultOf(AllocationResult refused) {
  switch (refused) {
    case AllocationResult::kProtected: return CopyResult::kProtected;
    case AllocationResult::kWriteProtected: return CopyResult::kWriteProtected;
    case AllocationResult::kRefused: return CopyResult::kRefused;
    default: return CopyResult::kNoRoom;
  }
}

namespace {

// The RT-11 date of an open host file.
uint16_t dateOfHostFile(int handle, HostDates dates) {
  if (dates == HostDates::kDosDates) {
    host::FileDateTime date;
    if (host::getFileDateTime(handle, &date) != 0)
      date = host::FileDateTime{0, host::makeDosDate(1980, 1, 1)};
    return rt11DateFromDos(date.date);
  }
  struct stat st {};
  return ::fstat(handle, &st) == 0 ? rt11DateOfHostTime(int64_t(st.st_mtime)) : 0;
}

// Writes `blocks` blocks of the open host file from volume block `start` on (a shorter
// file is padded with zeros): kDone, kHostReadError or kVolumeWriteError.
CopyResult writeHostBlocks(Volume& volume, int handle, uint32_t start, uint32_t blocks,
                           const CopyBuffer& buffer) {
  // Cleared by the first short read, which is taken as the end of the file. With 700 bytes and 3
  // blocks, block 0 is full, block 1 gets 188 bytes and 324 zeros, and block 2 is all zeros
  // without another read.
  bool more = true;
  for (uint32_t n = blocks; n > 0;) {
    const uint32_t k = std::min(n, buffer.blocks);
    for (uint32_t b = 0; b < k; ++b) {
      uint8_t* block = buffer.data + size_t(b) * kBlockBytes;
      int done = 0;
      if (more) {
        if (host::readFile(handle, block, kBlockBytes, &done) != 0)
          return CopyResult::kHostReadError;
        if (done < kBlockBytes) more = false;
      }
      std::memset(block + done, 0, size_t(kBlockBytes - done));
    }
    if (volume.writeBlocks(start, k, buffer.data) != IoResult::kOk)
      return CopyResult::kVolumeWriteError;
    n -= k;
    start += k;
  }
  return CopyResult::kDone;
}

// The result is cut to 32 bits, so this is called only for sizes that planCopyToVolume has already
// accepted.
uint32_t blocksOf(uint64_t bytes) { return uint32_t((bytes + kBlockBytes - 1) / kBlockBytes); }

// A name for a replacing file until the file it replaces goes: one the volume and the
// group do not hold.
FileName standInName(const Volume& volume, const std::vector<HostSource>& sources,
                      int* counter) {
  for (;;) {
    char text[16];
    // The counter lives in the caller, so successive calls go on to new numbers; the modulus keeps
    // the name at six characters plus three.
    std::snprintf(text, sizeof text, "$$%04d.$$$", (*counter)++ % 10000);
    const FileName name = FileName::parse(text);
    bool taken = volume.find(name).has_value();
    for (const HostSource& s : sources) taken = taken || s.name == name;
    if (!taken) return name;
  }
}

// A new file that takes the place of an old one of its name. The new one is entered
// under a stand-in name first; then three directory writes, each sound on its own: the
// stand-in and the old file side by side, the new file under the name beside the old one,
// the old one gone. A kill or power loss at any write leaves every file whole; at worst
// the stand-in, or both files of the name, stay.
struct Replacement {
  FileName name;
  FileName standIn;
  uint32_t newStart = 0;
  uint32_t oldStart = 0;
};

// The replacements' last two writes (the stand-ins are written already).
bool finishReplacements(Volume& volume, const std::vector<Replacement>& replacements) {
  if (replacements.empty()) return true;
  for (const Replacement& r : replacements)
    if (volume.renameFileAt(r.standIn, r.newStart, r.name) != ChangeResult::kDone) return false;
  if (volume.commit() != IoResult::kOk) return false;
  for (const Replacement& r : replacements)
    if (volume.removeFileAt(r.name, r.oldStart) != ChangeResult::kDone) return false;
  return volume.commit() == IoResult::kOk;
}

}  // namespace

CopyResult copyToVolume(Volume& volume, const Allocation& plan, const std::string& hostPath,
                        uint64_t bytes, const CopyBuffer& buffer, HostDates dates) {
  if (!buffer.data || buffer.blocks == 0) return CopyResult::kNoBuffer;
  if (!plan.ok()) return copyResultOf(plan.result);
  const uint64_t blocks64 = (bytes + kBlockBytes - 1) / kBlockBytes;
  if (blocks64 > plan.size || blocks64 > plan.blocks) return CopyResult::kNoRoom;
  const uint32_t blocks = uint32_t(blocks64);

  int handle = -1;
  if (host::openFile(hostPath, &handle) != 0) return CopyResult::kHostCannotOpen;
  // Blocks that did not reach the volume are never entered.
  if (const CopyResult r = writeHostBlocks(volume, handle, plan.start, blocks, buffer);
      r != CopyResult::kDone) {
    (void)host::closeFile(handle);
    return r;
  }
  const uint16_t rt11Date = dateOfHostFile(handle, dates);
  (void)host::closeFile(handle);
  std::vector<Replacement> replacing;
  Allocation entering = plan;
  if (const std::optional<Entry> old = volume.find(plan.name)) {
    int counter = 0;
    replacing.push_back(Replacement{plan.name, standInName(volume, {}, &counter), plan.start,
                                    old->start});
    entering.name = replacing.back().standIn;  // so that entering replaces nothing yet
  }
  if (volume.enter(entering, blocks, rt11Date) != ChangeResult::kDone ||
      volume.commit() != IoResult::kOk || !finishReplacements(volume, replacing)) {
    (void)volume.read();  // the directory as the device holds it
    return CopyResult::kDirectoryWriteError;
  }
  return CopyResult::kDone;
}

GroupCopyOutcome copyGroupToVolume(Volume& volume, const std::vector<HostSource>& sources,
                                   const CopyBuffer& buffer, HostDates dates) {
  if (!buffer.data || buffer.blocks == 0) return {CopyResult::kNoBuffer, 0};
  auto failure = [&](CopyResult r, size_t k) {
    (void)volume.read();  // the directory as the device holds it
    return GroupCopyOutcome{r, k};
  };

  // Placing, in memory. A file that replaces another is entered under a stand-in name, so
  // the one it replaces keeps its blocks while the others are placed.
  struct Placed {
    uint32_t start = 0;
    FileName standIn;
    bool replacing = false;
  };
  std::vector<Placed> placed(sources.size());
  int counter = 0;
  for (size_t k = 0; k < sources.size(); ++k) {
    const HostSource& s = sources[k];
    int handle = -1;
    if (host::openFile(s.path, &handle) != 0) return failure(CopyResult::kHostCannotOpen, k);
    const uint16_t date = dateOfHostFile(handle, dates);
    (void)host::closeFile(handle);

    // A file that may not be replaced (protected), or a volume that may not change, stops
    // the group before anything is placed for it.
    switch (volume.mayRemove(s.name)) {
      case ChangeResult::kDone: placed[k].replacing = true; break;
      case ChangeResult::kNotFound: placed[k].replacing = false; break;
      case ChangeResult::kProtected: return failure(CopyResult::kProtected, k);
      case ChangeResult::kWriteProtected: return failure(CopyResult::kWriteProtected, k);
      default: return failure(CopyResult::kRefused, k);
    }
    placed[k].standIn = placed[k].replacing ? standInName(volume, sources, &counter) : s.name;
    const Allocation plan = planCopyToVolume(volume, placed[k].standIn, s.bytes);
    if (!plan.ok() || volume.enter(plan, blocksOf(s.bytes), date) != ChangeResult::kDone)
      return GroupCopyOutcome{plan.ok() ? CopyResult::kNoRoom : copyResultOf(plan.result),
                              k};  // the placed files stay for the caller
    placed[k].start = plan.start;
  }

  for (size_t k = 0; k < sources.size(); ++k) {
    int handle = -1;
    if (host::openFile(sources[k].path, &handle) != 0)
      return failure(CopyResult::kHostCannotOpen, k);
    const CopyResult r =
        writeHostBlocks(volume, handle, placed[k].start, blocksOf(sources[k].bytes), buffer);
    (void)host::closeFile(handle);
    if (r != CopyResult::kDone) return failure(r, k);
  }

  // Every block is on the volume: the files are entered (a replacing one under its
  // stand-in), then the replaced files go and the new ones take their names.
  std::vector<Replacement> replacements;
  for (size_t k = 0; k < sources.size(); ++k) {
    if (!placed[k].replacing) continue;
    const std::optional<Entry> old = volume.find(sources[k].name);
    if (!old) return failure(CopyResult::kDirectoryWriteError, k);
    replacements.push_back(
        Replacement{sources[k].name, placed[k].standIn, placed[k].start, old->start});
  }
  if (volume.commit() != IoResult::kOk || !finishReplacements(volume, replacements))
    return failure(CopyResult::kDirectoryWriteError, sources.size());
  return {};
}

}  // namespace volume
