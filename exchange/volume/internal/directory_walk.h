// Inside the volume library: the words of a directory entry and the walk along the
// segment chain, shared by the reading, the tidying and the changes.
#pragma once

#include <cstdint>

#include "directory.h"

namespace volume {

constexpr int kEntryStatus = 0, kEntryName = 1, kEntryType = 3, kEntryLength = 4,
              kEntryJob = 5, kEntryDate = 6;

inline bool isEndOfSegment(uint16_t status) { return (status & kStatusEndOfSegment) != 0; }
inline bool isEmptyArea(uint16_t status) { return (status & kStatusEmpty) != 0; }
inline bool isPermanent(uint16_t status) { return (status & kStatusPermanent) != 0; }
inline bool isTentative(uint16_t status) { return (status & kStatusTentative) != 0; }

// A change of status replaces the high byte and keeps the low byte.
inline void setStatus(uint16_t& status, uint16_t highByte) {
  status = uint16_t((status & 0377) | highByte);
}

// The successor of segment s along the chain, or 0 at its end. A link to a segment that
// has no buffer ends the chain too (an accepted directory has none).
inline int nextSegment(const DirectoryState& d, int s) {
  const int n = d.segment[s][1];
  if (n < 1 || n > d.segmentCount || n > kMaxSegments || !d.segment[n]) return 0;
  return n;
}

// Calls f(s) for the segments along the chain from segment 1; at most 31 of them, so that
// no directory can make a walk endless. f may return false to stop.
template <typename F>
void forEachSegment(const DirectoryState& d, F f) {
  if (!d.segment[1]) return;
  int s = 1;
  for (int step = 0; s != 0 && step < kMaxSegments; ++step) {
    if (!f(s)) return;
    s = nextSegment(d, s);
  }
}

// Gives the file records' area back and empties the list: 0, or 1 when the memory service
// refused to take the area (it stays held).
int releaseFileRecords(DirectoryState& d);

}  // namespace volume
