#include <cstring>

#include "directory.h"
#include "directory_walk.h"
#include "memory_service.h"

namespace volume {
namespace {

// Takes the entry at index i out of segment s: the words behind it move down over it.
void removeEntry(DirectoryState& d, int s, int i) {
  uint16_t* seg = d.segment[s];
  const int e = d.entryWords;
  // The end-of-segment word moves down with the entries, so the shortened list stays terminated.
  // The two ranges overlap, hence memmove.
  std::memmove(seg + i, seg + i + e, size_t(kSegmentWords - i - e) * sizeof(uint16_t));
  d.changed[s] = true;
  d.freeSlots[s] += 1;
}

uint32_t paragraphsFor(size_t bytes) {
  return uint32_t((bytes + host::MemoryService::kParagraph - 1) / host::MemoryService::kParagraph);
}

constexpr char kUnusedName[] = "<unused>  ";

}  // namespace

// Empty areas merge only inside a segment: a merge across two segments changes both (the
// first segment's last length and the next one's start block), and a kill or power loss
// between the two writes would leave a directory whose segments do not fit together.
void consolidateDirectory(DirectoryState& d) {
  if (!d.accepted) return;
  forEachSegment(d, [&](int s) {
    uint16_t* seg = d.segment[s];
    EntryPlace previous;  // the last empty area met in this segment
    bool again = true;
    while (again) {
      again = false;
      previous = EntryPlace{};
      for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]);
           i += d.entryWords) {
        uint16_t& status = seg[i];
        if (isTentative(status)) setStatus(status, kStatusEmpty);
        if (!isEmptyArea(status)) {
          previous = EntryPlace{};
          continue;
        }
        const uint16_t length = seg[i + kEntryLength];
        if (length == 0) {
          removeEntry(d, s, i);
          again = true;
          break;
        }
        if (previous.held()) {
          uint16_t& into = d.segment[previous.segment][previous.index + kEntryLength];
          // Areas whose sum a length word cannot hold stay apart.
          if (unsigned(into) + length <= 0xFFFF) {
            into = uint16_t(into + length);
            d.changed[previous.segment] = true;
            removeEntry(d, s, i);
            again = true;
            break;
          }
        }
        previous = EntryPlace{s, i};
      }
    }
    return true;
  });
}

void compactSegmentChain(DirectoryState& d) {
  if (!d.accepted) return;
  // Drop the segments that hold nothing but their end-of-segment word (never segment 1).
  forEachSegment(d, [&](int s) {
    // Linking past segment n takes it out of the chain, and the loop then tests the new successor,
    // so a run of empty segments goes in one visit. The guard ends the loop on a circular chain.
    for (int n = nextSegment(d, s), guard = 0; n != 0 && guard < kMaxSegments;
         n = nextSegment(d, s), ++guard) {
      if (!isEndOfSegment(d.segment[n][kHeaderWords])) break;
      d.segment[s][1] = d.segment[n][1];
      d.changed[s] = true;
    }
    return true;
  });
  // Renumber so that the chain runs 1, 2, 3, ... and each number is the place on disk.
  int highest = 1;
  int s = 1;
  for (int step = 0; s != 0 && step < kMaxSegments; ++step) {
    if (s > highest) highest = s;
    const int n = nextSegment(d, s);
    const int w = s + 1;
    // For the chain 1, 3, 2: at s = 1 segments 2 and 3 trade places, 1 links to 2, and the moved
    // segment's link to 2 becomes 3, giving 1, 2, 3. freeSlots is not traded along; countEntries
    // works it out afresh afterwards.
    if (n > w) {
      std::swap(d.segment[w], d.segment[n]);
      d.segment[s][1] = uint16_t(w);
      d.changed[s] = d.changed[w] = d.changed[n] = true;
      const int last = d.highestSegment < d.segmentCount ? d.highestSegment : d.segmentCount;
      for (int k = w; k <= last; ++k) {
        if (d.segment[k] && d.segment[k][1] == w) {
          d.segment[k][1] = uint16_t(n);
          d.changed[k] = true;
        }
      }
    }
    s = nextSegment(d, s);
  }
  if (highest != d.highestSegment) {
    d.highestSegment = highest;
    d.segment[1][2] = uint16_t(highest);
    d.changed[1] = true;
  }
}

void countEntries(DirectoryState& d) {
  d.fileCount = d.usedBlocks = d.freeBlocks = d.entryCount = 0;
  if (!d.accepted) return;
  forEachSegment(d, [&](int s) {
    const uint16_t* seg = d.segment[s];
    int i = kHeaderWords;
    for (; i < kSegmentWords && !isEndOfSegment(seg[i]); i += d.entryWords) {
      const uint16_t status = seg[i];
      const uint16_t length = seg[i + kEntryLength];
      if (isTentative(status) || isEmptyArea(status)) d.freeBlocks += length;
      if (isPermanent(status)) {
        d.fileCount += 1;
        d.usedBlocks += length;
      }
      d.entryCount += 1;
    }
    // Word 511 is kept for the end mark: with the mark at 497 and entries of 7 words, 14 / 7 = 2
    // more fit. A segment without a mark gets 0.
    d.freeSlots[s] = i < kSegmentWords ? (511 - i) / d.entryWords : 0;
    return true;
  });
}

void buildFileRecords(DirectoryState& d) {
  int k = 0;
  forEachSegment(d, [&](int s) {
    const uint16_t* seg = d.segment[s];
    // Start blocks are running sums from the segment's own start word: 100 with lengths 20 and 5
    // puts the entries at 100 and 120 and the next at 125.
    uint16_t start = seg[4];
    for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]) && k < d.entryCount;
         i += d.entryWords, ++k) {
      FileRecord& r = d.records[k];
      r.startBlock = start;
      r.length = seg[i + kEntryLength];
      start = uint16_t(start + r.length);
      std::memset(r.name, 0, sizeof r.name);
      if (isPermanent(seg[i])) {
        r.date = seg[i + kEntryDate];
        decodeFileName(seg + i + kEntryName, r.name);
      } else {
        r.date = 0;
        std::memcpy(r.name, kUnusedName, sizeof kUnusedName);
      }
    }
    return k < d.entryCount;
  });
  // A list shorter than the count (never for an accepted directory) ends in blank records.
  for (; k < d.entryCount; ++k) {
    d.records[k] = FileRecord{};
    std::memcpy(d.records[k].name, kUnusedName, sizeof kUnusedName);
  }
}

int buildFileList(DirectoryState& d) {
  d.fileCount = d.usedBlocks = d.freeBlocks = 0;
  if (releaseFileRecords(d) != 0) return kDirectoryReleaseRefused;
  consolidateDirectory(d);
  countEntries(d);
  const size_t n = size_t(d.entryCount);
  host::MemoryService& mem = host::memoryService();
  d.records = static_cast<FileRecord*>(mem.obtain(paragraphsFor(n * sizeof(FileRecord))));
  if (!d.records) {
    releaseFileRecords(d);  // what was granted goes back; the list stays empty
    return kDirectoryNoMemory;
  }
  buildFileRecords(d);
  return 0;
}

}  // namespace volume
