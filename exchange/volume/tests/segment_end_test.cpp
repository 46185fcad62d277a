// Entries that run exactly to the end of a segment. With 13-word entries (12 extra bytes)
// 39 of them fill words 5-511 and with 39-word entries (64 extra bytes) 13 of them do,
// leaving no word for the end-of-segment mark: such a segment is refused, while one entry
// fewer leaves the mark its word and reads. The faulty segment is read last, after the
// segment stored behind it in memory (chain 1, 3, 2), whose first word has the end bit:
// a reader that looked one word past the segment would take that word for the mark.
#include <gtest/gtest.h>

#include <cstring>

#include "block_device.h"
#include "volume.h"

namespace volume {
namespace {

constexpr uint16_t kPermanent = 02000, kEmpty = 01000, kEndOfSegment = 04000;
constexpr uint32_t kBlocks = 2000;
constexpr int kSegments = 3;
constexpr uint32_t kFileArea = 6 + 2 * kSegments;

struct Segment {
  uint16_t words[512] = {};
};

// A segment of `files` one-block files and, when `empty` is set, an empty area of the
// remaining blocks of the volume; the end mark follows when there is a word for it.
Segment segment(int next, int entryWords, uint16_t firstBlock, int files, uint32_t emptyBlocks,
                uint16_t firstWord) {
  Segment s;
  s.words[0] = firstWord;
  s.words[1] = uint16_t(next);
  s.words[2] = kSegments;
  s.words[3] = uint16_t(2 * (entryWords - 7));
  s.words[4] = firstBlock;
  int i = 5;
  auto entry = [&](uint16_t status, uint16_t nameWord, uint16_t length) {
    s.words[i] = status;
    s.words[i + 1] = nameWord;  // "A", "B", ... as the first name word
    s.words[i + 3] = 075273;    // "SYS"
    s.words[i + 4] = length;
    i += entryWords;
  };
  for (int k = 0; k < files; ++k) entry(kPermanent, uint16_t((k + 1) * 03100), 1);
  if (emptyBlocks > 0) entry(kEmpty, 0, uint16_t(emptyBlocks));
  if (i < 512) s.words[i] = kEndOfSegment;
  return s;
}

TEST(SegmentEnd, EntriesFillingTheSegmentLeaveNoWordForTheEnd) {
  const struct {
    int extraBytes;
    int entries;  // in segment 2, the last read
    bool accepted;
  } cases[] = {{12, 38, true}, {12, 39, false}, {64, 12, true}, {64, 13, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.extraBytes) + " extra bytes, " + std::to_string(c.entries) +
                 " entries");
    const int entryWords = 7 + c.extraBytes / 2;
    MemoryDevice device(kBlocks);
    // Segment 1: one file, then on to segment 3; segment 3: one file, then on to segment
    // 2, its first word (unused past segment 1) with the end bit; segment 2: `entries`
    // entries, the last an empty area over the rest of the volume.
    const uint16_t second = uint16_t(kFileArea + 1), last = uint16_t(kFileArea + 2);
    const uint32_t rest = kBlocks - last - uint32_t(c.entries - 1);
    const Segment one = segment(3, entryWords, uint16_t(kFileArea), 1, 0, kSegments);
    const Segment three = segment(2, entryWords, second, 1, 0, kEndOfSegment);
    const Segment two = segment(0, entryWords, last, c.entries - 1, rest, 0);
    std::memcpy(device.block(6), one.words, sizeof one.words);
    std::memcpy(device.block(10), three.words, sizeof three.words);
    std::memcpy(device.block(8), two.words, sizeof two.words);
    Volume volume(device);
    const DirectoryResult result = volume.read();
    if (c.accepted) {
      EXPECT_EQ(result, kDirectoryExact);
      EXPECT_EQ(volume.totals().files, 2 + c.entries - 1);
      EXPECT_EQ(volume.totals().freeBlocks, int(rest));
    } else {
      EXPECT_EQ(result, kDirectoryNoEnd);
      EXPECT_FALSE(volume.accepted());
    }
  }
}

}  // namespace
}  // namespace volume
