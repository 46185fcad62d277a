/*
 * Checks how block requests turn into diskette service calls. The first tests call the two block
 * mappings directly; the others run readBlocks, writeBlocks and prepareDrive against a scripted
 * diskette that records its calls and fails on request. The selected format and drive decide the
 * mapping and the target, so a test selects them before the transfers that depend on them.
 * clearCalls separates the steps of a test, because the call counts cover everything recorded
 * since.
 */
#include <gtest/gtest.h>

#include <vector>

#include "diskette_device.h"
#include "memory_service.h"
#include "volume_fixture.h"

namespace volume {
namespace {

using namespace volume::testing;

using diskette::ScriptedDiskette;
using Op = ScriptedDiskette::Op;
using testing::VolumeTest;

// The expected runs read cylinder, head, sector, count. Block 5 with 25 remaining is sector 6 of
// the first side, and only 5 blocks fit before the side ends. Block 1600 maps to cylinder 80: this
// mapping does not check the capacity, unlike the single-sided one.
TEST(BlockMapping, TwoSidedStopsAtTheEndOfEachTrackSide) {
  const struct {
    int block, remaining;
    TrackRun run;
  } cases[] = {
      {0, 1, {0, 0, 1, 1}},     {5, 25, {0, 0, 6, 5}},      {10, 20, {0, 1, 1, 10}},
      {20, 10, {1, 0, 1, 10}},  {799, 1, {39, 1, 10, 1}},   {1599, 5, {79, 1, 10, 1}},
      {1598, 2, {79, 1, 9, 2}}, {1600, 1, {80, 0, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(mapBlockTwoSided(c.block, c.remaining), c.run) << c.block;
}

// Each row starts two sectors after the one before, and the pattern repeats after five tracks.
// Block 10 is the first of track 1, so it takes row 1 and lands on sector 3.
TEST(BlockMapping, SingleSidedInterleaveTableWhole) {
  // Physical sector of logical sector s on track t, for t mod 5 = 0..4.
  const int table[5][10] = {{1, 3, 5, 7, 9, 2, 4, 6, 8, 10},
                            {3, 5, 7, 9, 1, 4, 6, 8, 10, 2},
                            {5, 7, 9, 1, 3, 6, 8, 10, 2, 4},
                            {7, 9, 1, 3, 5, 8, 10, 2, 4, 6},
                            {9, 1, 3, 5, 7, 10, 2, 4, 6, 8}};
  for (int code : {3, 4}) {
    const int head = code == 4 ? 1 : 0;
    for (int block = 0; block < 800; ++block) {
      TrackRun run;
      ASSERT_EQ(mapBlockSingleSided(block, head, &run), 0);
      const int t = block / 10;
      EXPECT_EQ(run.sector, table[t % 5][block % 10]) << block;
      // Data starts on cylinder 1, and the last ten blocks, 790 to 799, wrap round to cylinder 0.
      EXPECT_EQ(run.cylinder, t == 79 ? 0 : t + 1) << block;
      EXPECT_EQ(run.head, code == 4 ? 1 : 0);
      EXPECT_EQ(run.count, 1);
    }
    TrackRun run;
    // 800 is the first block past the end; both it and a negative block are refused with 1.
    EXPECT_EQ(mapBlockSingleSided(800, head, &run), 1);
    EXPECT_EQ(mapBlockSingleSided(-1, head, &run), 1);
  }
  const struct {
    int block;
    TrackRun run;
  } named[] = {{0, {1, 0, 1, 1}},  {5, {1, 0, 2, 1}},   {9, {1, 0, 10, 1}},
               {10, {2, 0, 3, 1}}, {790, {0, 0, 9, 1}}, {799, {0, 0, 8, 1}}};
  for (const auto& c : named) {
    TrackRun run;
    ASSERT_EQ(mapBlockSingleSided(c.block, 0, &run), 0);
    EXPECT_EQ(run, c.run) << c.block;
  }
}

class BlockIoTest : public VolumeTest {};

// 25 blocks from block 5 split into 5 to the end of head 0, 10 on head 1 and 10 on the next
// cylinder, so three calls are enough.
TEST_F(BlockIoTest, TwoSidedReadMovesWholeTrackSidesPerCall) {
  std::vector<uint8_t> buf(25 * 512);
  ASSERT_EQ(readBlocks(buf.data(), 25, 5), 0);
  auto reads = disk.callsOf(Op::kRead);
  // An ASSERT, because the lines below index the three calls.
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], (ScriptedDiskette::Call{.op = Op::kRead, .drive = 0, .cylinder = 0,
                                              .head = 0, .sector = 6, .count = 5}));
  EXPECT_EQ(reads[1].cylinder, 0);
  EXPECT_EQ(reads[1].head, 1);
  EXPECT_EQ(reads[1].sector, 1);
  EXPECT_EQ(reads[1].count, 10);
  EXPECT_EQ(reads[2].cylinder, 1);
  EXPECT_EQ(reads[2].head, 0);
  EXPECT_EQ(reads[2].count, 10);
}

TEST_F(BlockIoTest, DataLandsInBlockOrderThroughBothMappings) {
  for (int code : {1, 3, 4}) {
    selectFormat(code, 1);
    std::vector<uint8_t> out(30 * 512), in(30 * 512);
    // Each block is filled with its own number plus the format code, so misplaced blocks and data
    // left by another format both show up.
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i / 512 + code);
    // MY starts at 785 and crosses from cylinder 39 to 40. The DZ formats start at 770 and end
    // exactly at 799, which takes in the wrap to cylinder 0.
    ASSERT_EQ(writeBlocks(out.data(), 30, 785 - (code == 1 ? 0 : 15)), 0);
    ASSERT_EQ(readBlocks(in.data(), 30, 785 - (code == 1 ? 0 : 15)), 0);
    EXPECT_EQ(in, out);
    for (const auto& c : disk.calls()) EXPECT_EQ(c.drive, 1);
  }
  // DZ block 799 is sector 8 of cylinder 0 on the DZ up side.
  EXPECT_EQ(disk.sectorData(1, 0, 1, 8)[0], uint8_t(29 + 4));
  selectFormat(1, 0);
}

// Three is the total number of tries, not the number of repeats: after two failures the third try
// succeeds, and after three the request returns 1.
TEST_F(BlockIoTest, ReadRetriesThreeTimesWithoutReset) {
  uint8_t buf[512];
  disk.failNext(Op::kRead, 2);
  EXPECT_EQ(readBlocks(buf, 1, 0), 0);
  EXPECT_EQ(disk.callsOf(Op::kRead).size(), 3u);
  EXPECT_EQ(disk.callsOf(Op::kReset).size(), 0u);
  disk.clearCalls();
  disk.failNext(Op::kRead, 3);
  EXPECT_EQ(readBlocks(buf, 1, 0), 1);
  EXPECT_EQ(disk.callsOf(Op::kRead).size(), 3u);
}

TEST_F(BlockIoTest, EveryWriteIsVerifiedAndAFailedVerifyRepeatsBoth) {
  std::vector<uint8_t> buf(12 * 512, 0x55);
  // Blocks 8 and 9 finish head 0 and the other ten fill head 1. Each piece is verified before the
  // next is written, hence two write and verify pairs.
  ASSERT_EQ(writeBlocks(buf.data(), 12, 8), 0);
  std::vector<Op> ops;
  for (const auto& c : disk.calls()) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<Op>{Op::kWrite, Op::kVerify, Op::kWrite, Op::kVerify}));
  EXPECT_EQ(disk.calls()[1].sector, 9);
  EXPECT_EQ(disk.calls()[1].count, 2);

  disk.clearCalls();
  // Each failed verify sends the piece back to the write, so two failures make three writes and
  // three verifies.
  disk.failNext(Op::kVerify, 2);
  EXPECT_EQ(writeBlocks(buf.data(), 1, 0), 0);
  EXPECT_EQ(disk.callsOf(Op::kWrite).size(), 3u);
  EXPECT_EQ(disk.callsOf(Op::kVerify).size(), 3u);

  disk.clearCalls();
  disk.failNext(Op::kWrite, 3);
  EXPECT_EQ(writeBlocks(buf.data(), 1, 0), 1);
  EXPECT_EQ(disk.callsOf(Op::kWrite).size(), 3u);
  EXPECT_EQ(disk.callsOf(Op::kVerify).size(), 0u);  // no verify after a failed write

  disk.clearCalls();
  // Writes and verifies share one limit of three rounds; a failed verify does not give the write a
  // fresh set of tries.
  disk.failNext(Op::kVerify, 3);
  EXPECT_EQ(writeBlocks(buf.data(), 1, 0), 1);
  EXPECT_EQ(disk.callsOf(Op::kWrite).size(), 3u);
}

TEST_F(BlockIoTest, FailureStopsTheWalkAndKeepsEarlierPieces) {
  selectFormat(3, 0);
  std::vector<uint8_t> buf(4 * 512, 0x77);
  // Block 800 does not exist on DZ: blocks 798 and 799 are written, then nothing more.
  EXPECT_EQ(writeBlocks(buf.data(), 4, 798), 1);
  EXPECT_EQ(disk.callsOf(Op::kWrite).size(), 2u);
  EXPECT_EQ(disk.sectorData(0, 0, 0, 8)[0], 0x77);  // block 799
  disk.clearCalls();
  // Refused by the mapping, before the service is called at all.
  EXPECT_EQ(readBlocks(buf.data(), 1, 800), 1);
  EXPECT_TRUE(disk.calls().empty());
  // A piece that fails three times ends the request; later pieces are not tried.
  disk.failOn({Op::kRead, 1, 0, 3}, 3);  // block 1: cylinder 1 sector 3
  EXPECT_EQ(readBlocks(buf.data(), 4, 0), 1);
  EXPECT_EQ(disk.callsOf(Op::kRead).size(), 4u);  // block 0 once, block 1 three times
  selectFormat(1, 0);
}

TEST_F(BlockIoTest, NothingMovesForEmptyRequestsOrWithoutAFormat) {
  uint8_t buf[512];
  EXPECT_EQ(readBlocks(buf, 0, 0), 0);
  // A negative count is treated like an empty request and succeeds.
  EXPECT_EQ(writeBlocks(buf, -3, 0), 0);
  selectFormat(0, 0);
  // With no format selected even an empty read fails, so the format is checked before the count.
  EXPECT_EQ(readBlocks(buf, 0, 0), 1);
  EXPECT_EQ(writeBlocks(buf, 1, 0), 1);
  EXPECT_EQ(prepareDrive(), 1);
  EXPECT_TRUE(disk.calls().empty());
}

// The reset must come before the media setting, and both go to the selected drive. A failed reset
// neither stops the sequence nor changes the result.
TEST_F(BlockIoTest, PrepareDriveResetsAndSetsTheMediaOfTheFormat) {
  const struct {
    int code, highest;
    diskette::Sides sides;
  } cases[] = {{1, 79, diskette::Sides::kBoth},
               {2, 39, diskette::Sides::kBoth},
               {3, 79, diskette::Sides::kHead0Only},
               {4, 79, diskette::Sides::kHead1Only}};
  for (const auto& c : cases) {
    disk.clearCalls();
    selectFormat(c.code, 1);
    disk.failNext(Op::kReset, 1);  // what the drive says does not matter
    EXPECT_EQ(prepareDrive(), 0);
    ASSERT_EQ(disk.calls().size(), 2u);
    EXPECT_EQ(disk.calls()[0].op, Op::kReset);
    EXPECT_EQ(disk.calls()[0].drive, 1);
    EXPECT_EQ(disk.calls()[1].op, Op::kSetMedia);
    // For a kSetMedia call the record holds the highest cylinder in cylinder and the sectors per
    // track in sector.
    EXPECT_EQ(disk.calls()[1].cylinder, c.highest);
    EXPECT_EQ(disk.calls()[1].sector, 10);
    EXPECT_EQ(disk.calls()[1].sides, c.sides);
  }
  selectFormat(1, 0);
}

}  // namespace
}  // namespace volume
