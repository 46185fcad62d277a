#include "scripted_diskette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace diskette {
namespace {

using Op = ScriptedDiskette::Op;

TEST(ScriptedDiskette, RecordsCallsAndKeepsSectors) {
  ScriptedDiskette disk;
  uint8_t out[2 * kSectorBytes], in[2 * kSectorBytes] = {};
  for (int i = 0; i < 2 * kSectorBytes; ++i) out[i] = uint8_t(i * 7);
  EXPECT_EQ(disk.reset(1), kOk);
  EXPECT_EQ(disk.setMediaType(1, 39, 10, Sides::kBoth), kOk);
  EXPECT_EQ(disk.writeSectors(1, 3, 1, 9, 2, out), kOk);
  EXPECT_EQ(disk.readSectors(1, 3, 1, 9, 2, in), kOk);
  EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
  // Sector 10 is the second one written, so its byte 1 is out[512 + 1]; 513 * 7 wraps to 7, which
  // differs from the 0 of an unwritten sector.
  EXPECT_EQ(disk.sectorData(1, 3, 1, 10)[1], out[513]);
  EXPECT_EQ(disk.sectorData(0, 3, 1, 10)[1], 0);  // the other drive's diskette
  // The sectorData lookups add no entries; the assertion stops the test before a short log is
  // indexed.
  ASSERT_EQ(disk.calls().size(), 4u);
  EXPECT_EQ(disk.calls()[1].op, Op::kSetMedia);
  EXPECT_EQ(disk.calls()[1].cylinder, 39);
  EXPECT_EQ(disk.calls()[1].sector, 10);
  auto reads = disk.callsOf(Op::kRead);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].drive, 1);
  EXPECT_EQ(reads[0].cylinder, 3);
  EXPECT_EQ(reads[0].head, 1);
  EXPECT_EQ(reads[0].sector, 9);
  EXPECT_EQ(reads[0].count, 2);
  // The media was set to 10 sectors a track, and two sectors from 10 would need an 11th.
  EXPECT_EQ(disk.readSectors(1, 3, 1, 10, 2, in), kSectorNotFound);  // past the track end
}

TEST(ScriptedDiskette, FailsMatchingCallsTheChosenNumberOfTimes) {
  ScriptedDiskette disk;
  uint8_t buf[kSectorBytes] = {};
  disk.failNext(Op::kVerify, 2);
  disk.failOn({Op::kRead, 5, 1}, 1, kSectorNotFound);
  EXPECT_EQ(disk.verifySectors(0, 0, 0, 1, 1), kCrcError);
  EXPECT_EQ(disk.readSectors(0, 5, 0, 1, 1, buf), kOk);  // other head: no failure
  EXPECT_EQ(disk.readSectors(0, 5, 1, 1, 1, buf), kSectorNotFound);
  EXPECT_EQ(disk.readSectors(0, 5, 1, 1, 1, buf), kOk);
  // The reads in between used up none of the two verify failures, and the cylinder does not matter
  // to failNext.
  EXPECT_EQ(disk.verifySectors(0, 9, 0, 1, 1), kCrcError);
  EXPECT_EQ(disk.verifySectors(0, 9, 0, 1, 1), kOk);
  // A failed call is logged too, with its status: index 2 follows one verify and one read.
  EXPECT_EQ(disk.calls()[2].status, kSectorNotFound);
}

TEST(ScriptedDiskette, FormatRecordsTheParameterTableInForce) {
  ScriptedDiskette disk;
  ParameterTable table = biosParameterTable();
  table.bytes[ParameterTable::kGapFormat] = 40;
  table.bytes[ParameterTable::kFillByte] = 0x20;
  disk.setParameterTable(&table);
  TrackLayout fields{};
  ASSERT_EQ(disk.formatTrack(0, 7, 1, fields), kOk);
  EXPECT_EQ(disk.calls()[0].gap, 40);
  EXPECT_EQ(disk.calls()[0].fill, 0x20);
  EXPECT_EQ(disk.sectorData(0, 7, 1, 10)[511], 0x20);
  // Null brings back the BIOS table, compared here by content.
  disk.setParameterTable(nullptr);
  EXPECT_EQ(disk.parameterTable()->bytes, biosParameterTable().bytes);
}

}  // namespace
}  // namespace diskette
