#include <gtest/gtest.h>

#include "volume_fixture.h"

namespace volume {
namespace {

using namespace volume::testing;
using Op = diskette::ScriptedDiskette::Op;

class ReadDirectoryTest : public VolumeTest {
 protected:
  // A valid 4-segment MY directory: one file and one empty area up to block 1600.
  DirectoryImage valid() {
    DirectoryImage img;
    img.chain = {{1, {{E_PERM, "A.B", 100}, {E_MPTY, "", 1486}}}};
    return img;
  }
};

TEST_F(ReadDirectoryTest, ExactUnderusedAndOverrunVolumes) {
  putDirectory(valid());
  EXPECT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(directoryState().capacity, 1600);
  EXPECT_EQ(directoryState().entryCount, 2);
  selectFormat(2, 0);  // the same 1600-block directory on an 800-block format
  EXPECT_EQ(readDirectory(), kDirectoryOverrun);
  EXPECT_EQ(directoryState().entryCount, 2);  // still a complete list

  DirectoryImage small;
  small.chain = {{1, {{E_MPTY, "", 786}}}};
  putDirectory(small);
  EXPECT_EQ(readDirectory(), kDirectoryExact);
  selectFormat(1, 0);
  EXPECT_EQ(readDirectory(), kDirectoryUnderused);

  // Overrun until the 16-bit running total wraps below the capacity: 2 + 1.
  DirectoryImage wrapped;
  wrapped.chain = {{1, {{E_PERM, "A.B", 60000}, {E_PERM, "C.D", 5600}}}};
  putDirectory(wrapped);
  EXPECT_EQ(readDirectory(), kDirectoryOverrunWrapped);
}

TEST_F(ReadDirectoryTest, HeaderTestsOfSegmentOneInTheirOrder) {
  struct Case {
    int word;
    uint16_t value;
    int code;
  } cases[] = {
      {0, 0, 5},      {0, 32, 5},     {3, 1, 10},     {3, 248, 10},  {3, 0xFFFE, 10},
      {2, 0, 6},      {2, 5, 6},      {4, 15, 7},     {1, 2, 9},
      // Segment count 0 is found before bad extra bytes, extra bytes before the highest
      // segment, the highest segment before the first block.
  };
  for (const Case& c : cases) {
    auto segs = valid().segments();
    segs[1][size_t(c.word)] = c.value;
    putSegment(1, segs[1]);
    EXPECT_EQ(readDirectory(), c.code) << "word " << c.word << " = " << c.value;
    EXPECT_EQ(directoryState().entryCount, 0);
  }
  const struct {
    std::vector<std::pair<int, uint16_t>> words;
    int code;
  } ordered[] = {{{{0, 0}, {3, 1}}, 5}, {{{3, 1}, {2, 0}}, 10}, {{{2, 0}, {4, 15}}, 6}};
  for (const auto& c : ordered) {
    auto segs = valid().segments();
    for (auto [w, v] : c.words) segs[1][size_t(w)] = v;
    putSegment(1, segs[1]);
    EXPECT_EQ(readDirectory(), c.code);
  }
}

TEST_F(ReadDirectoryTest, ChainFaults) {
  // 1 -> 2 -> 1: a loop.
  DirectoryImage loop;
  loop.chain = {{1, {{E_MPTY, "", 786}}}, {2, {}}};
  auto segs = loop.segments();
  segs[2][1] = 1;
  putSegment(1, segs[1]);
  putSegment(2, segs[2]);
  selectFormat(2, 0);
  EXPECT_EQ(readDirectory(), kDirectoryLoop);

  // A link to 3 while the highest segment in use is 2.
  DirectoryImage high;
  high.highest = 2;
  high.chain = {{1, {{E_MPTY, "", 786}}}, {3, {}}};
  putDirectory(high);
  EXPECT_EQ(readDirectory(), kDirectoryBadLink);

  // The second segment's first block must follow the first segment's entries.
  DirectoryImage two;
  two.chain = {{1, {{E_MPTY, "", 700}}}, {2, {{E_MPTY, "", 86}}}};
  segs = two.segments();
  segs[2][4] = 713;
  putSegment(1, segs[1]);
  putSegment(2, segs[2]);
  EXPECT_EQ(readDirectory(), kDirectoryBadFirstBlock);
}

TEST_F(ReadDirectoryTest, EndOfSegmentWordMustFit) {
  // 72 entries of 7 words: the end-of-segment word lands at word 509 and is accepted.
  DirectoryImage full;
  full.chain = {{1, {}}};
  for (int k = 0; k < 72; ++k) full.chain[0].entries.push_back({E_PERM, "F.F", 1});
  full.chain[0].entries.back() = {E_MPTY, "", uint16_t(1600 - 14 - 71)};
  auto segs = full.segments();
  EXPECT_EQ(segs[1][509], E_EOS);
  putDirectory(full);
  EXPECT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(directoryState().entryCount, 72);
  EXPECT_EQ(directoryState().freeSlots[1], 0);
  // A 73rd entry in place of that word: no room for the end.
  segs[1][509] = E_PERM;
  putSegment(1, segs[1]);
  EXPECT_EQ(readDirectory(), kDirectoryNoEnd);
  // With extra bytes the entries are longer: 2 extra bytes, 8 words, 63 entries fit.
  DirectoryImage extra;
  extra.extraBytes = 2;
  extra.chain = {{1, {}}};
  for (int k = 0; k < 63; ++k) extra.chain[0].entries.push_back({E_PERM, "F.F", 1, 0, {0123}});
  extra.chain[0].entries.back() = {E_MPTY, "", uint16_t(1600 - 14 - 62)};
  putDirectory(extra);
  EXPECT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(directoryState().entryWords, 8);
  EXPECT_EQ(directoryState().maxEntriesPerSegment, 63);
}

TEST_F(ReadDirectoryTest, ReadErrorsAndMemoryRefusals) {
  putDirectory(valid());
  disk.failOn({Op::kRead}, 3);
  EXPECT_EQ(readDirectory(), kDirectoryReadError);
  EXPECT_EQ(directoryState().entryCount, 0);
  EXPECT_EQ(readDirectory(), kDirectoryExact);

  host::memoryService().refuseRequests(true);
  EXPECT_EQ(readDirectory(), kDirectoryNoMemory);  // the other segments' buffers
  host::memoryService().refuseRequests(false);
  ASSERT_EQ(readDirectory(), kDirectoryExact);

  host::memoryService().refuseReleases(true);
  EXPECT_EQ(readDirectory(), kDirectoryReleaseRefused);
  host::memoryService().refuseReleases(false);
  const size_t blocksBefore = host::memoryService().blocksHeld();
  EXPECT_EQ(readDirectory(), kDirectoryExact);  // the refused areas are given back now
  EXPECT_EQ(host::memoryService().blocksHeld(), blocksBefore);
}

TEST_F(ReadDirectoryTest, ChainOutOfOrderAndHighestSegmentRepaired) {
  // 1 -> 3 -> 2 with highest 3 is accepted (and renumbered by the tidying).
  DirectoryImage odd;
  odd.chain = {{1, {{E_PERM, "ONE.A", 10}}}, {3, {{E_PERM, "THREE.A", 20}}},
               {2, {{E_MPTY, "", 1556}}}};
  putDirectory(odd);
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(listing()[1].substr(0, 10), "THREE .A  ");

  // Segment 1 claims 3 in use, the chain ends at 2: highest becomes 2, segment 1 changed.
  DirectoryImage claim;
  claim.highest = 3;
  claim.chain = {{1, {{E_PERM, "ONE.A", 10}}}, {2, {{E_MPTY, "", 1576}}}};
  putDirectory(claim);
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(directoryState().highestSegment, 2);
  EXPECT_EQ(directoryState().segment[1][2], 2);
  EXPECT_TRUE(directoryState().changed[1]);
  EXPECT_EQ(diskSegment(1)[2], 3);  // written only by the next writeDirectory
}

TEST_F(ReadDirectoryTest, TentativeEntryReadsAsEmptyAndEmptyDirectoryAsUnderused) {
  DirectoryImage tent;
  tent.chain = {{1, {{E_TENT | 3, "NEW.TMP", 30}, {E_PERM, "A.B", 1556}}}};
  putDirectory(tent);
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(directoryState().segment[1][5], E_MPTY | 3);  // low byte kept
  EXPECT_FALSE(directoryState().changed[1]);
  EXPECT_EQ(diskSegment(1)[5], E_TENT | 3);
  EXPECT_EQ(listing()[0].substr(0, 10), "<unused>  ");
  EXPECT_EQ(directoryState().freeBlocks, 30);

  DirectoryImage empty;
  empty.chain = {{1, {}}};
  putDirectory(empty);
  EXPECT_EQ(readDirectory(), kDirectoryUnderused);
  EXPECT_EQ(directoryState().entryCount, 0);
  EXPECT_EQ(directoryState().fileCount + directoryState().usedBlocks +
                directoryState().freeBlocks, 0);
}

TEST_F(ReadDirectoryTest, EveryReadPreparesTheDrive) {
  putDirectory(valid());
  selectFormat(1, 1);
  readDirectory();
  ASSERT_GE(disk.calls().size(), 3u);
  EXPECT_EQ(disk.calls()[0].op, Op::kReset);
  EXPECT_EQ(disk.calls()[1].op, Op::kSetMedia);
  EXPECT_EQ(disk.calls()[2].op, Op::kRead);
  EXPECT_EQ(disk.calls()[2].drive, 1);
}

}  // namespace
}  // namespace volume
