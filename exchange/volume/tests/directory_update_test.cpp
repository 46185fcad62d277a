#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "volume_fixture.h"

namespace volume {
namespace {

using namespace volume::testing;
using Op = diskette::ScriptedDiskette::Op;

// Tests that go through load start from a directory already tidied and saved, so the writes they
// see come from the calls under test alone.
class UpdateTest : public VolumeTest {
 protected:
  void load(DirectoryImage img) {
    // The file area follows six blocks and two more for each segment provided: 2 * (4 + 3) = 14
    // with four segments, 10 with two.
    int total = 2 * (img.count + 3);
    for (const auto& s : img.chain)
      for (const auto& e : s.entries) total += e.length;
    // The padding file brings the total to 1600 blocks, without which the read would not be exact.
    // It goes into the last segment of the chain, so entry and file counts are one higher than the
    // layouts show.
    if (total < 1600)
      img.chain.back().entries.push_back({E_PERM, "PAD.PAD", uint16_t(1600 - total)});
    putDirectory(img);
    // A failing ASSERT leaves only this function; the test that called load would still run on.
    ASSERT_EQ(readDirectory(), kDirectoryExact);
    ASSERT_EQ(writeDirectory(), 0);  // the tidying's own changes are not under test
    disk.clearCalls();
  }
  const DirectoryState& d() const { return directoryState(); }
  // The place of the k-th entry of segment s.
  static EntryPlace place(int s, int k) { return EntryPlace{s, 5 + 7 * k}; }

  // A segment holding `files` permanent files of one block around one empty area.
  static Segment crowded(int number, int files, uint16_t emptyLength, int emptyAt) {
    // Gives files + 1 entries as long as emptyAt is below files, so 71 files fill the 72 slots.
    // With files of one block, the empty area starts emptyAt blocks after the segment's first
    // block.
    Segment s{number, {}};
    for (int k = 0; k < files; ++k) {
      if (k == emptyAt) s.entries.push_back({E_MPTY, "", emptyLength});
      char name[16];
      std::snprintf(name, sizeof name, "F%d.DAT", number * 100 + k);
      s.entries.push_back({E_PERM, name, 1});
    }
    return s;
  }
};

TEST_F(UpdateTest, AllocationChoosesExactThenSmallestLargerThenLongest) {
  DirectoryImage img;
  img.chain = {{1, {{E_MPTY, "", 10}, {E_PERM, "A.A", 1}, {E_MPTY, "", 4}, {E_PERM, "B.B", 1},
                    {E_MPTY, "", 6}, {E_PERM, "C.C", 1}, {E_MPTY, "", 6}, {E_PERM, "D.D", 1}}}};
  load(img);
  ASSERT_EQ(d().freeBlocks, 26);
  // The areas are 10 blocks at 14, 4 at 25, 6 at 30 and 6 at 37. A request of 5 has no exact fit
  // and takes the first area of 6; -1 asks for the longest. A request that cannot be met returns 1
  // and leaves size as it was.
  const struct {
    int request, code, size, start;
    EntryPlace chosen;
  } cases[] = {
      {5, 0, 6, 14 + 16, place(1, 4)},  {4, 0, 4, 14 + 11, place(1, 2)},
      {-1, 0, 10, 14, place(1, 0)},     {6, 0, 6, 30, place(1, 4)},  // ties: the first
      {11, 1, 11, -1, {}},              {26, 1, 26, -1, {}},  // all free, no single area
      {27, 1, 27, -1, {}},              {-2, 1, -2, -1, {}},
  };
  auto words = nameWords("NEW.FIL");
  for (const auto& c : cases) {
    // size goes in as the request and comes back as the length of the whole area, so it must be
    // set again before each search.
    int start = -1, size = c.request;
    EXPECT_EQ(allocateSpace(words.data(), &start, &size), c.code) << c.request;
    EXPECT_EQ(size, c.size) << c.request;
    EXPECT_EQ(start, c.start) << c.request;
    EXPECT_EQ(d().chosenPlace, c.chosen) << c.request;
  }
  EXPECT_TRUE(disk.calls().empty());  // nothing is written by a search
}

TEST_F(UpdateTest, EnteringSplitsTheAreaOrFillsItExactly) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 3}, {E_MPTY, "", 6}, {E_PERM, "B.B", 2}}}};
  load(img);
  const int slots = d().freeSlots[1];
  auto words = nameWords("NEW.FIL");
  int start = 0, size = 4;
  ASSERT_EQ(allocateSpace(words.data(), &start, &size), 0);
  EXPECT_EQ(start, 17);
  EXPECT_EQ(size, 6);
  // A DOS date of 12 March 1991.
  DosDateTime dt{0x1234, uint16_t((11 << 9) | (3 << 5) | 12)};
  // The file takes blocks 17 to 20 of the area of 6. The 2 blocks left at 21 need an entry of
  // their own, which costs one slot.
  ASSERT_EQ(enterFile(words.data(), 4, dt), 0);
  EXPECT_EQ(d().freeSlots[1], slots - 1);
  EXPECT_EQ(writtenSegments(), (std::vector<int>{1}));
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  auto lines = listing();
  EXPECT_EQ(lines[1], "NEW   .FIL    4 12-Mar-91    17");
  EXPECT_EQ(lines[2], "<unused>      2              21");
  EXPECT_EQ(lines[3].substr(0, 10), "B     .B  ");

  // The remaining two blocks, exactly: no entry is added, the segment is written.
  disk.clearCalls();
  auto two = nameWords("TWO.FIL");
  size = 2;
  ASSERT_EQ(allocateSpace(two.data(), &start, &size), 0);
  const int entries = d().entryCount;
  ASSERT_EQ(enterFile(two.data(), 2, DosDateTime{0, uint16_t((24 << 9) | (1 << 5) | 5)}), 0);
  EXPECT_EQ(writtenSegments(), (std::vector<int>{1}));
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(d().entryCount, entries);
  // 2004 is kept with the age bits (code 0, age 1) and shows as 04.
  EXPECT_EQ(listing()[2], "TWO   .FIL    2  5-Jan-04    21");
  // Word 6 of an entry is its date, here after 5 header words and two entries of 7 words.
  EXPECT_EQ(d().segment[1][5 + 14 + 6], (1 << 14) | (1 << 10) | (5 << 5) | 0);
}

TEST_F(UpdateTest, ReplacingAFileEmptiesTheOldEntryInTheSameWrite) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "OLD.TXT", 5}, {E_MPTY, "", 20}, {E_PERM, "B.B", 2}}}};
  load(img);
  auto words = nameWords("OLD.TXT");
  int start = 0, size = 8;
  // Result 2 means that space was found and that a file of this name exists. Its place is held in
  // the state until enterFile empties it.
  ASSERT_EQ(allocateSpace(words.data(), &start, &size), 2);
  EXPECT_EQ(d().replacedPlace, place(1, 0));
  ASSERT_EQ(enterFile(words.data(), 8, DosDateTime{0, uint16_t((10 << 9) | (1 << 5) | 1)}), 0);
  EXPECT_FALSE(d().replacedPlace.held());
  EXPECT_EQ(writtenSegments(), (std::vector<int>{1}));
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  auto lines = listing();
  EXPECT_EQ(lines[0], "<unused>      5              14");
  EXPECT_EQ(lines[1].substr(0, 15), "OLD   .TXT    8");
  EXPECT_EQ(lines[1].substr(16, 9), " 1-Jan-90");
  EXPECT_EQ(d().fileCount, 3);
}

TEST_F(UpdateTest, FullSegmentIsSplitIntoANewSegmentWrittenBeforeTheLinkToIt) {
  // Segment 1 is full (72 entries) and holds the only empty area, at entry 50; segment 2
  // follows it. The split moves entries 36.. to a new segment 3, which the chain reaches
  // between 1 and 2. Segment 3 is written first (nothing links to it yet), then segment 1
  // (its highest segment in use, its link and its shorter list together).
  DirectoryImage img;
  img.chain = {crowded(1, 71, 40, 50), {2, {{E_PERM, "LAST.ONE", 5}}}};
  load(img);
  ASSERT_EQ(d().freeSlots[1], 0);
  auto words = nameWords("NEW.FIL");
  int start = 0, size = 30;
  ASSERT_EQ(allocateSpace(words.data(), &start, &size), 0);
  EXPECT_EQ(d().highestSegment, 3);
  EXPECT_EQ(d().segment[1][1], 3);
  EXPECT_EQ(d().segment[3][1], 2);
  EXPECT_EQ(d().segment[2][1], 0);
  EXPECT_EQ(d().segment[3][4], 14 + 36);  // the start block of its first entry
  EXPECT_EQ(d().segment[2][5 + 1], nameWords("LAST.ONE")[0]);
  EXPECT_EQ(d().chosenPlace, place(3, 50 - 36));
  EXPECT_EQ(start, 14 + 50);
  EXPECT_EQ(d().freeSlots[1], 36);
  ASSERT_EQ(enterFile(words.data(), 30, DosDateTime{}), 0);
  EXPECT_EQ(writtenSegments(), (std::vector<int>{3, 1}));
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(d().highestSegment, 3);
  EXPECT_EQ(d().entryCount, 72 + 1 + 1 + 1);
  EXPECT_EQ(std::string(listingLine(50)).substr(0, 15), "NEW   .FIL   30");
  EXPECT_EQ(std::string(listingLine(50)).substr(26), "   64");
  EXPECT_EQ(std::string(listingLine(51)), "<unused>     10              94");
}

TEST_F(UpdateTest, FullSegmentsArePassedOverWhenNoSegmentIsLeft) {
  // Two segments provided, both in use; the full first one holds the best area.
  DirectoryImage img;
  img.count = 2;
  img.chain = {crowded(1, 71, 10, 3), {2, {{E_MPTY, "", 12}, {E_PERM, "X.X", 1}}}};
  load(img);
  auto words = nameWords("NEW.FIL");
  int start = 0, size = 10;
  // The area in segment 1 fits exactly, yet the larger one in segment 2 is taken, because a full
  // segment that cannot be split is left out of the search.
  ASSERT_EQ(allocateSpace(words.data(), &start, &size), 0);
  EXPECT_EQ(d().chosenPlace, place(2, 0));
  EXPECT_EQ(size, 12);
  size = 13;
  EXPECT_EQ(allocateSpace(words.data(), &start, &size), 1);
  // The area covers blocks 13 to 22, so a file at 15 would leave a remainder on both sides and
  // need two more entries.
  EXPECT_EQ(enterFileAt("AT.FIL", 10 + 3 + 2, 5), 2);  // inside the full segment's area
  EXPECT_EQ(enterFileAt("AT.FIL", 10 + 3, 10), 0);     // exactly the area: no new entry
}

TEST_F(UpdateTest, EnterAtARangeInsideOneEmptyArea) {
  // enterFileAt takes no date, so the entry gets the one from this source and the listed date is
  // fixed.
  setDateSource([] { return CalendarDate{2026, 12, 23}; });
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 6}, {E_MPTY, "", 20}, {E_PERM, "B.B", 4}}}};
  load(img);
  EXPECT_EQ(enterFileAt("MID.DAT", 25, 4), 0);
  EXPECT_EQ(writtenSegments(), (std::vector<int>{1}));
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  auto lines = listing();
  EXPECT_EQ(lines[1], "<unused>      5              20");
  EXPECT_EQ(lines[2], "MID   .DAT    4 23-Dec-26    25");
  EXPECT_EQ(lines[3], "<unused>     11              29");
  // At the start and to the end of an area: one remainder, none.
  EXPECT_EQ(enterFileAt("HEAD.DAT", 20, 2), 0);
  EXPECT_EQ(enterFileAt("TAIL.DAT", 29, 11), 0);
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  lines = listing();
  EXPECT_EQ(lines[1].substr(0, 15), "HEAD  .DAT    2");
  EXPECT_EQ(lines[2], "<unused>      3              22");
  EXPECT_EQ(lines[4].substr(0, 15), "TAIL  .DAT   11");
  EXPECT_EQ(lines[5].substr(0, 10), "B     .B  ");

  // Only blocks 22 to 24 are still free here, so a range from 21 begins inside HEAD.DAT.
  const struct {
    int start, size;
  } refused[] = {{21, 3},  // ends past the area
                 {15, 2},  // inside a permanent file
                 {10, 1},  // before the file area... inside A.A
                 {2000, 1}, {-1, 1}, {22, -1}};
  for (const auto& r : refused) {
    disk.clearCalls();
    EXPECT_EQ(enterFileAt("NO.DAT", r.start, r.size), 2) << r.start;
    EXPECT_TRUE(disk.callsOf(Op::kWrite).empty());
  }
}

TEST_F(UpdateTest, EnterAtSplitsAFullSegmentFirst) {
  // Segment 1 holds 71 entries (one free slot); the range needs two remainders.
  DirectoryImage img;
  img.chain = {crowded(1, 69, 30, 60)};
  load(img);
  ASSERT_EQ(d().freeSlots[1], 1);
  ASSERT_EQ(enterFileAt("MID.DAT", 14 + 60 + 10, 5), 0);
  EXPECT_EQ(d().highestSegment, 2);
  EXPECT_EQ(writtenSegments(), (std::vector<int>{2, 1}));  // the new segment first
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(std::string(listingLine(60)), "<unused>     10              74");
  EXPECT_EQ(std::string(listingLine(61)).substr(0, 15), "MID   .DAT    5");
  EXPECT_EQ(std::string(listingLine(62)), "<unused>     15              89");
  EXPECT_EQ(d().entryCount, 69 + 3 + 1);
}

TEST_F(UpdateTest, LookupsAndDeletion) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "TWIN.TXT", 3, (3 << 10) | (12 << 5) | 19},
                    {E_MPTY, "", 2},
                    {E_PERM, "TWIN.TXT", 4},
                    {E_PERM, "NOTYPE", 1, (1 << 10) | (1 << 5) | 3}}}};
  load(img);
  EntryPlace p;
  EXPECT_EQ(findEntry(nameWords("TWIN.TXT").data(), &p), 1);
  EXPECT_EQ(p, place(1, 0));
  EXPECT_EQ(findEntry(nameWords("NONE.TXT").data(), &p), 0);
  EXPECT_EQ(p, EntryPlace{});

  // Deleting the second twin deletes the first one in chain order; an unused line, nothing.
  EXPECT_EQ(deleteEntry(1), 0);
  EXPECT_NE(deleteEntry(2), 0);
  EXPECT_TRUE(disk.calls().empty());  // nothing written yet
  ASSERT_EQ(buildFileList(), 0);
  EXPECT_EQ(listing()[0], "<unused>      5              14");
  EXPECT_EQ(listing()[1].substr(0, 15), "TWIN  .TXT    4");
}

TEST_F(UpdateTest, DeletionFindsTheFileOfItsLineWhateverItsNameHolds) {
  // Radix-50 holds a full stop (code 28) inside a name too: the line "A.B   .SYS" must not
  // be read as the typed name "A.B", which is another file.
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.B", 3}, {E_PERM, "DOT.SYS", 4}, {E_PERM, "X.Y", 2}}}};
  auto segs = img.segments();
  // The name words are patched directly, because a typed name cannot put a full stop inside the
  // name part. The type word stays SYS.
  segs[1][5 + 7 + 1] = uint16_t(1 * 1600 + 28 * 40 + 2);  // "A.B"
  segs[1][5 + 7 + 2] = 0;
  putSegment(1, segs[1]);
  // This layout is not padded to 1600 blocks, hence the different result; the list is built all
  // the same.
  ASSERT_EQ(readDirectory(), kDirectoryUnderused);
  ASSERT_EQ(listing()[1].substr(0, 10), "A.B   .SYS");
  EXPECT_NE(deleteEntry(1), 0);
  ASSERT_EQ(buildFileList(), 0);
  EXPECT_EQ(listing()[0].substr(0, 15), "A     .B      3");
  EXPECT_EQ(listing()[1].substr(0, 15), "<unused>      4");
  EXPECT_EQ(d().fileCount, 2);
}

TEST_F(UpdateTest, FailedDirectoryWriteKeepsTheSegmentsMarked) {
  DirectoryImage img;
  img.chain = {crowded(1, 70, 40, 50)};
  load(img);
  auto words = nameWords("NEW.FIL");
  int start = 0, size = 30;
  ASSERT_EQ(allocateSpace(words.data(), &start, &size), 0);  // splits segment 1
  // Each attempt writes the segment and verifies it, so three failures account for the three
  // writes counted below.
  disk.failOn({Op::kVerify}, 3);  // the first segment written fails
  EXPECT_EQ(enterFile(words.data(), 30, DosDateTime{}), 1);
  EXPECT_TRUE(d().changed[1]);
  EXPECT_TRUE(d().changed[2]);
  EXPECT_EQ(disk.callsOf(Op::kWrite).size(), 3u);  // segment 2 was not tried
  // The new entry stayed in memory although enterFile returned 1. The marks are what let this
  // second write save it without entering the file again.
  EXPECT_EQ(writeDirectory(), 0);
  EXPECT_FALSE(d().changed[1] || d().changed[2]);
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(d().fileCount, 70 + 1 + 1);
}

TEST_F(UpdateTest, EnterFileRefusesAPlaceChangedSinceTheAllocation) {
  DirectoryImage img;
  img.chain = {{1, {{E_PERM, "A.A", 3}, {E_MPTY, "", 6}, {E_PERM, "B.B", 2}}}};
  load(img);
  auto words = nameWords("NEW.FIL");
  int start = 0, size = 4;
  ASSERT_EQ(allocateSpace(words.data(), &start, &size), 0);
  EXPECT_EQ(enterFile(words.data(), 7, DosDateTime{}), 1);  // longer than the area
  EXPECT_EQ(enterFile(words.data(), -1, DosDateTime{}), 1);
  // The area became a file in between: nothing is entered over it.
  ASSERT_EQ(enterFileAt("OTHER.FIL", start, 6), 0);
  disk.clearCalls();
  // The place from the search now holds a permanent file. enterFile has to check the entry again,
  // or it would overwrite OTHER.FIL.
  EXPECT_EQ(enterFile(words.data(), 4, DosDateTime{}), 1);
  EXPECT_TRUE(disk.calls().empty());
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  EXPECT_EQ(listing()[1].substr(0, 15), "OTHER .FIL    6");
}

TEST(Rt11Dates, AgeBitsCarryYearsTo2099) {
  // The word holds the age in bits 14 and 15, the month from bit 10, the day from bit 5 and the
  // year in the low five bits, counted from 1972 in steps of 32 per age. 2026 is 54 years on, so
  // age 1 and year 22; 2099 is 127 years on, 3 * 32 + 31, the largest that fits. Years outside the
  // range give 0.
  const struct {
    int year, month, day;
    uint16_t word;
  } cases[] = {{1972, 1, 1, (1 << 10) | (1 << 5)},
               {2003, 12, 31, (12 << 10) | (31 << 5) | 31},
               {2004, 3, 7, (1 << 14) | (3 << 10) | (7 << 5)},
               {2026, 12, 23, (1 << 14) | (12 << 10) | (23 << 5) | 22},
               {2099, 6, 2, (3 << 14) | (6 << 10) | (2 << 5) | 31},
               {2100, 1, 1, 0},
               {1971, 1, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(makeRt11Date(c.year, c.month, c.day), c.word) << c.year;
    if (c.word != 0) {
      EXPECT_EQ(rt11Year(c.word), c.year);
      EXPECT_EQ(rt11Month(c.word), c.month);
      EXPECT_EQ(rt11Day(c.word), c.day);
    }
  }
}

TEST_F(UpdateTest, ChangesRefuseARejectedDirectory) {
  auto segs = DirectoryImage{}.segments();
  segs[1][0] = 40;
  putSegment(1, segs[1]);
  ASSERT_EQ(readDirectory(), kDirectoryBadSegmentCount);
  auto words = nameWords("A.B");
  int start = 0, size = 1;
  EXPECT_EQ(allocateSpace(words.data(), &start, &size), 1);
  EXPECT_EQ(enterFile(words.data(), 1, DosDateTime{}), 1);
  EXPECT_EQ(enterFileAt("A.B", 14, 1), 2);
  EXPECT_EQ(deleteEntry(0), 0);
  EntryPlace place;
  EXPECT_EQ(findEntry(words.data(), &place), 0);  // nothing is looked up in it
}

}  // namespace
}  // namespace volume
