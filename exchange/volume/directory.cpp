#include "directory.h"

#include <algorithm>
#include <cstring>

#include "block_device.h"
#include "directory_walk.h"
#include "memory_service.h"

namespace volume {
namespace {

constexpr uint32_t kSegmentParagraphs = kSegmentBytes / host::MemoryService::kParagraph;

void clearCounters(DirectoryState& d) {
  d.fileCount = d.usedBlocks = d.freeBlocks = d.entryCount = 0;
  for (int k = 0; k <= kMaxSegments; ++k) {
    d.visited[k] = 0;
    d.onDisk[k] = 0;
    d.freeSlots[k] = 0;
    d.changed[k] = false;
  }
}

// Drops pointers without freeing, so it is called after the area has been released. Segment 1 is
// left out because its buffer is a separate block.
void forgetSegmentArea(DirectoryState& d) {
  d.segmentArea = nullptr;
  for (int k = 2; k <= kMaxSegments; ++k) d.segment[k] = nullptr;
}

}  // namespace

int initDirectoryState(DirectoryState& d) {
  clearCounters(d);
  // Called again (the tests do), it gives back what an earlier read held.
  if (d.segmentArea && host::memoryService().release(d.segmentArea) == 0) forgetSegmentArea(d);
  (void)releaseFileRecords(d);
  d.chosenPlace = EntryPlace{};
  d.replacedPlace = EntryPlace{};
  d.segmentCount = d.highestSegment = 0;
  d.accepted = false;
  if (d.segment[1]) return 0;
  d.segment[1] = static_cast<uint16_t*>(host::memoryService().obtain(kSegmentParagraphs));
  return d.segment[1] ? 0 : 1;
}

void releaseDirectoryState(DirectoryState& d) {
  (void)releaseFileRecords(d);
  host::MemoryService& mem = host::memoryService();
  if (d.segmentArea && mem.release(d.segmentArea) == 0) forgetSegmentArea(d);
  // The pointer is cleared just when the release succeeds; a refused block stays known and can be
  // released later.
  if (d.segment[1] && mem.release(d.segment[1]) == 0) d.segment[1] = nullptr;
  d.accepted = false;
}

int allocateSegmentBuffers(DirectoryState& d, int segmentCount) {
  if (segmentCount < 1 || segmentCount > kMaxSegments) return 1;
  // One area for segments 2..count; segment k's buffer at (k − 2) × 1024 bytes into it.
  void* area = host::memoryService().obtain(uint32_t(segmentCount - 1) * kSegmentParagraphs);
  if (!area) return 1;
  d.segmentArea = area;
  auto* words = static_cast<uint16_t*>(area);
  // With a count of 4, segments 2, 3 and 4 start at words 0, 512 and 1024, and entries 5 to 31
  // become null.
  for (int k = 2; k <= kMaxSegments; ++k)
    d.segment[k] = k <= segmentCount ? words + size_t(k - 2) * kSegmentWords : nullptr;
  return 0;
}

// Gives the file records' area back. An area the memory service refuses to take stays held
// (the program stops on that refusal; a later call may still give it back).
int releaseFileRecords(DirectoryState& d) {
  int refused = 0;
  if (d.records) {
    if (host::memoryService().release(d.records) != 0) {
      refused = 1;
    } else {
      d.records = nullptr;
    }
  }
  d.entryCount = 0;
  return refused;
}

int readDirectory(DirectoryState& d) {
  d.accepted = false;
  d.changesRefused = false;
  d.deletionUnwritten = false;
  clearCounters(d);
  d.chosenPlace = EntryPlace{};
  d.replacedPlace = EntryPlace{};
  // The work areas of the last read go back first.
  int refused = 0;
  if (d.segmentArea) {
    if (host::memoryService().release(d.segmentArea) != 0) {
      refused = 1;
    } else {
      forgetSegmentArea(d);
    }
  }
  if (releaseFileRecords(d) != 0) refused = 1;
  if (refused) return kDirectoryReleaseRefused;
  if (!d.segment[1]) return kDirectoryNoMemory;  // initDirectoryState never succeeded

  if (!d.device) return kDirectoryReadError;
  d.capacity = int(std::min<uint32_t>(d.device->blockCount(), kMaxVolumeBlocks));
  d.device->prepare();

  int s = 1;
  uint16_t total = 0;  // the running block total, 16-bit as on the PDP-11
  uint32_t fullTotal = 0;  // the same without the wrap
  int highestLink = 1;
  bool overrun = false;
  while (true) {
    if (d.visited[s]) return kDirectoryLoop;
    d.visited[s] = 1;
    uint16_t* seg = d.segment[s];
    if (d.device->read(uint32_t(2 * s + 4), 2, seg) != IoResult::kOk) return kDirectoryReadError;  // 16 plus the failure value 1
    if (s == 1) {
      const int count = seg[0];
      if (count < 1 || count > kMaxSegments) return kDirectoryBadSegmentCount;
      d.segmentCount = count;
      total = uint16_t(2 * (count + 3));
      fullTotal = total;
      const int16_t extra = int16_t(seg[3]);
      if (extra < 0 || extra > 246 || extra % 2 != 0) return kDirectoryBadExtraBytes;
      d.entryWords = 7 + extra / 2;
      if (seg[2] < 1 || seg[2] > count) return kDirectoryBadHighest;
      d.highestSegment = seg[2];
      if (seg[4] != total) return kDirectoryBadFirstBlock;
      if (allocateSegmentBuffers(d, count) != 0) return kDirectoryNoMemory;
      d.maxEntriesPerSegment = 506 / d.entryWords;
    }
    if (seg[4] != total) return kDirectoryBadFirstBlock;
    int i = kHeaderWords;
    while (true) {
      if (seg[i] & kStatusEndOfSegment) {
        seg[i] = uint16_t((seg[i] & 0377) | kStatusEndOfSegment);
        break;
      }
      const int entry = i;
      i += d.entryWords;
      if (i >= kSegmentWords) return kDirectoryNoEnd;
      if (seg[entry] & kStatusTentative) seg[entry] = uint16_t((seg[entry] & 0377) | kStatusEmpty);
      total = uint16_t(total + seg[entry + kEntryLength]);
      fullTotal += seg[entry + kEntryLength];
      if (total > d.capacity) overrun = true;
    }
    const unsigned next = seg[1];
    if (next == 0) break;
    if (next > unsigned(d.highestSegment)) return kDirectoryBadLink;
    if (int(next) > highestLink) highestLink = int(next);
    s = int(next);
  }
  for (int k = 0; k <= kMaxSegments; ++k) d.onDisk[k] = d.visited[k];
  if (highestLink != d.highestSegment) {
    d.highestSegment = highestLink;
    d.segment[1][2] = uint16_t(highestLink);
    d.changed[1] = true;
  }
  const bool underused = total < d.capacity;
  d.accepted = true;
  d.changesRefused = overrun || fullTotal > 0xFFFF;
  if (int code = buildFileList(d); code != 0) {
    d.accepted = false;
    return code;
  }
  return (overrun ? 2 : 0) + (underused ? 1 : 0);
}

// ---- Dates ----

uint16_t makeRt11Date(int year, int month, int day) {
  if (year < 1972 || year > 2099) return 0;
  // For 17 May 2024 y is 52: age 1 and year code 20, so the word is 16384 + 5120 + 544 + 20 =
  // 22068. rt11Year turns it back as 1972 + 20 + 32.
  const int y = year - 1972;
  return uint16_t(((y / 32) << 14) | ((month & 017) << 10) | ((day & 037) << 5) | (y % 32));
}

int rt11Year(uint16_t date) { return 1972 + (date & 037) + 32 * (date >> 14); }
int rt11Month(uint16_t date) { return (date >> 10) & 017; }
int rt11Day(uint16_t date) { return (date >> 5) & 037; }

}  // namespace volume
