#include <gtest/gtest.h>

#include "volume_fixture.h"

namespace volume {
namespace {

using namespace volume::testing;

class FileListTest : public VolumeTest {
 protected:
  // Reads a directory laid out on an MY diskette; its last area is padded to 1600 blocks.
  void load(DirectoryImage img) {
    int total = 2 * (img.count + 3);
    for (const auto& s : img.chain)
      for (const auto& e : s.entries) total += e.length;
    if (total < 1600) img.chain.back().entries.push_back({E_PERM, "PAD.PAD", uint16_t(1600 - total)});
    putDirectory(img);
    ASSERT_EQ(readDirectory(), kDirectoryExact);
  }
  const DirectoryState& d() const { return directoryState(); }
};

TEST_F(FileListTest, ZeroLengthEmptyEntryDisappears) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 10}, {E_MPTY, "", 0}, {E_PERM, "B.B", 10}}}};
  load(img);
  EXPECT_EQ(d().entryCount, 3);  // A, B and the pad
  EXPECT_TRUE(d().changed[1]);
  // A dropped entry gives its slot back, and the segment is marked because it now differs from the
  // diskette.
  EXPECT_EQ(d().freeSlots[1], 72 - 3);
  EXPECT_EQ(listing()[1].substr(0, 10), "B     .B  ");
}

TEST_F(FileListTest, NeighbouringEmptyAreasMerge) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 10}, {E_MPTY, "", 5}, {E_TENT, "T.T", 7}, {E_PERM, "B.B", 3}}}};
  load(img);
  EXPECT_EQ(d().entryCount, 4);
  // A tentative file counts as free space, so 5 + 7 blocks become one area at 24.
  EXPECT_EQ(listing()[1], "<unused>     12              24");
  EXPECT_EQ(d().freeBlocks, 12);
  EXPECT_EQ(listing()[2].substr(26), "   36");
}

TEST_F(FileListTest, DeletedFileMergesWithBothNeighbours) {
  DirectoryImage img;
  img.chain = {{1, {{E_MPTY, "", 4}, {E_PERM, "DEL.ME", 6}, {E_MPTY, "", 8}, {E_PERM, "KEEP.ME", 1}}}};
  load(img);
  ASSERT_EQ(d().entryCount, 5);
  ASSERT_NE(deleteEntry(1), 0);
  ASSERT_EQ(buildFileList(), 0);
  EXPECT_EQ(d().entryCount, 3);
  EXPECT_EQ(listing()[0], "<unused>     18              14");
  EXPECT_EQ(d().freeBlocks, 18);
  EXPECT_EQ(d().fileCount, 2);
}

TEST_F(FileListTest, EmptyAreasMergeOnlyWithinTheirSegment) {
  // Segment 1 ends with an empty area; segment 2 begins with two of them. The two of
  // segment 2 merge; segment 1's stays apart, since joining it would change both segments
  // (a kill between their writes would leave them not fitting together).
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 10}, {E_MPTY, "", 3}}},
               {2, {{E_MPTY, "", 4}, {E_MPTY, "", 5}, {E_PERM, "B.B", 2}}}};
  load(img);
  EXPECT_EQ(d().segment[1][5 + 7 + 4], 3);
  EXPECT_EQ(d().segment[2][4], 14 + 10 + 3);
  EXPECT_FALSE(d().changed[1]);
  EXPECT_EQ(d().entryCount, 5);  // with the pad behind B
  EXPECT_EQ(listing()[1], "<unused>      3              24");
  EXPECT_EQ(listing()[2], "<unused>      9              27");
  ASSERT_EQ(buildFileList(), 0);
  EXPECT_EQ(d().entryCount, 5);
}

TEST_F(FileListTest, ReadingKeepsTheChainAsTheVolumeHoldsIt) {
  // A chain out of numbering order and a segment without entries are sound RT-11
  // directories: reading them moves nothing (moving a segment's words to another place on
  // the volume takes several writes, and a kill between them loses the files of one).
  DirectoryImage odd;
  odd.chain = {{1, {{E_PERM, "ONE.A", 10}}}, {3, {{E_PERM, "TWO.A", 20}}}, {2, {{E_PERM, "THREE.A", 30}}}};
  load(odd);
  EXPECT_EQ(d().segment[1][1], 3);
  EXPECT_EQ(d().segment[3][1], 2);
  EXPECT_EQ(d().segment[2][1], 0);
  EXPECT_FALSE(d().changed[1] || d().changed[2] || d().changed[3]);
  EXPECT_EQ(listing()[1].substr(0, 10), "TWO   .A  ");

  DirectoryImage holes;
  holes.chain = {{1, {{E_PERM, "ONE.A", 10}}}, {2, {}}, {3, {}}, {4, {{E_PERM, "FOUR.A", 20}}}};
  load(holes);
  EXPECT_EQ(d().segment[1][1], 2);
  EXPECT_EQ(d().highestSegment, 4);
  EXPECT_EQ(d().entryCount, 3);  // with the pad
  EXPECT_EQ(listing()[1].substr(0, 10), "FOUR  .A  ");

  // Renumbering stays a step of its own (for a squeeze that rewrites the volume).
  compactSegmentChain();
  EXPECT_EQ(d().segment[1][1], 2);
  EXPECT_EQ(d().segment[2][1], 0);
  EXPECT_EQ(d().segment[2][5 + 1], nameWords("FOUR.A")[0]);
  EXPECT_EQ(d().highestSegment, 2);
}

TEST_F(FileListTest, EmptyAreasTooLongForOneLengthWordStayApart) {
  DirectoryImage img;
  img.chain = {{1, {{E_MPTY, "", 40000}, {E_MPTY, "", 25600}, {E_MPTY, "", 5}}}};
  putDirectory(img);
  // 40000 + 25600 is 65600, more than the 65535 a 16-bit length word holds, so these two stay
  // apart while 25600 and 5 still join. The total of free blocks is not bound by that limit.
  ASSERT_EQ(readDirectory(), kDirectoryOverrunWrapped);
  ASSERT_EQ(d().entryCount, 2);
  EXPECT_EQ(d().records[0].length, 40000);
  EXPECT_EQ(d().records[1].length, 25605);
  EXPECT_EQ(d().freeBlocks, 65605);
}

TEST_F(FileListTest, ListMemoryRefused) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 10}}}};
  load(img);
  host::memoryService().refuseRequests(true);
  EXPECT_EQ(buildFileList(), kDirectoryNoMemory);
  EXPECT_EQ(d().entryCount, 0);
  host::memoryService().refuseRequests(false);
  host::memoryService().refuseReleases(true);
  // The refused build left no list memory behind, so there is nothing to release and the refusal
  // does not matter. The build at the end of this block of calls does hold memory, and there the
  // same refusal is reported.
  EXPECT_EQ(buildFileList(), 0);  // nothing was held
  host::memoryService().refuseReleases(false);
  ASSERT_EQ(buildFileList(), 0);
  host::memoryService().refuseReleases(true);
  EXPECT_EQ(buildFileList(), kDirectoryReleaseRefused);
  host::memoryService().refuseReleases(false);
  EXPECT_EQ(buildFileList(), 0);
  EXPECT_EQ(d().entryCount, 2);
}

}  // namespace
}  // namespace volume
