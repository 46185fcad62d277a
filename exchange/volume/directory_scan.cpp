/*
 * Follows the segment links from segment 1 through one reused buffer and appends the entries in
 * chain order. Segment 1 comes first because its header sets the entry size and the bound for
 * later links. A failure at any point discards the entries gathered so far.
 */
#include "directory_scan.h"

#include <algorithm>
#include <array>

#include "directory_walk.h"

namespace volume {

std::optional<std::vector<StoredEntry>> scanStoredDirectory(BlockDevice& device) {
  std::vector<StoredEntry> out;
  std::array<uint16_t, kSegmentWords> seg{};
  std::array<bool, kMaxSegments + 1> visited{};
  int count = 0, entryWords = 7;
  for (int s = 1; s != 0;) {
    // The range test comes first because s indexes visited; count stays 0 until segment 1 has been
    // read.
    if (s < 1 || s > kMaxSegments || (count != 0 && s > count) || visited[s]) return std::nullopt;
    visited[s] = true;
    if (device.read(uint32_t(2 * s + 4), 2, seg.data()) != IoResult::kOk) return std::nullopt;
    if (s == 1) {
      count = seg[0];
      const int16_t extra = int16_t(seg[3]);
      if (count < 1 || count > kMaxSegments || extra < 0 || extra > 246 || extra % 2 != 0)
        return std::nullopt;
      entryWords = 7 + extra / 2;
    }
    uint32_t start = seg[4];
    int i = kHeaderWords;
    for (; i + entryWords <= kSegmentWords && !isEndOfSegment(seg[size_t(i)]); i += entryWords) {
      StoredEntry e;
      e.segment = s;
      e.entry.index = int(out.size());
      e.entry.status = seg[size_t(i)];
      e.entry.start = start;
      e.entry.length = seg[size_t(i + kEntryLength)];
      if (isPermanent(e.entry.status) || isTentative(e.entry.status)) {
        std::copy_n(seg.begin() + i + kEntryName, 3, e.entry.name.words.begin());
        e.entry.date = seg[size_t(i + kEntryDate)];
      }
      start += e.entry.length;
      out.push_back(e);
    }
    // The loop also stops when no whole entry fits, so the end mark may sit in the words left
    // over.
    if (i >= kSegmentWords || !isEndOfSegment(seg[size_t(i)])) return std::nullopt;
    s = seg[1];
  }
  return out;
}

}  // namespace volume
