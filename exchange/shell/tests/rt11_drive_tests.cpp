#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "format.h"
#include "image_diskette.h"
#include "memory_service.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "shell_state.h"
#include "host_files.h"
#include "scratch_folder.h"
#include "scripted_diskette.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using volume::FormatProgress;
using volume::kDirectoryExact;
using volume::kDirectoryOverrun;
using volume::kDirectoryBadSegmentCount;
using diskette::ScriptedDiskette;
using Op = ScriptedDiskette::Op;

// The scripted diskette as the drives, MY on A: selected.
class Rt11DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::memoryService().reset();
    diskette::installService(&disk);
    selectFormat(state().selection, 1, 0);
    startRtVolume(state());
  }
  void TearDown() override {
    diskette::installService(nullptr);
    selectFormat(state().selection, 1, 0);
    host::memoryService().reset();
  }
  ScriptedDiskette disk;
  FormatProgress progress;
  ShellState& state() { return state_; }
  ShellState state_;
};

TEST_F(Rt11DriveTest, EveryTrackOfEachFormatWithItsGapAndFill) {
  const diskette::ParameterTable* systemTable = disk.parameterTable();
  const struct {
    int code, cylinders, heads[2], gap;
  } cases[] = {{1, 80, {0, 1}, 52}, {2, 40, {0, 1}, 52}, {3, 80, {0, -1}, 40}, {4, 80, {1, -1}, 40}};
  for (const auto& c : cases) {
    disk.clearCalls();
    EXPECT_EQ(formatDiskette(state().selection, c.code, 1, progress), 0);
    EXPECT_EQ(state().selection.formatCode, c.code);
    EXPECT_EQ(state().selection.drive, 1);
    EXPECT_EQ(disk.parameterTable(), systemTable);  // vector 1Eh restored
    std::vector<std::pair<int, int>> expected;
    for (int cyl = 0; cyl < c.cylinders; ++cyl)
      for (int h : c.heads)
        if (h >= 0) expected.emplace_back(cyl, h);
    std::vector<std::pair<int, int>> formatted;
    for (const auto& call : disk.callsOf(Op::kFormat)) {
      formatted.emplace_back(call.cylinder, call.head);
      EXPECT_EQ(call.drive, 1);
      EXPECT_EQ(call.gap, c.gap);
      EXPECT_EQ(call.fill, 0x20);
      EXPECT_EQ(call.tableSectors, 10);
      for (int r = 0; r < 10; ++r) {
        const auto& f = call.fields[size_t(r)];
        EXPECT_EQ(f, (diskette::SectorAddress{uint8_t(call.cylinder), uint8_t(call.head),
                                              uint8_t(r + 1), 2}));
      }
    }
    EXPECT_EQ(formatted, expected) << "format " << c.code;
    // Each format call is followed by the verify of the same track's ten sectors.
    const auto& calls = disk.calls();
    for (size_t k = 0; k < calls.size(); ++k) {
      if (calls[k].op != Op::kFormat) continue;
      ASSERT_LT(k + 1, calls.size());
      EXPECT_EQ(calls[k + 1].op, Op::kVerify);
      EXPECT_EQ(calls[k + 1].cylinder, calls[k].cylinder);
      EXPECT_EQ(calls[k + 1].head, calls[k].head);
      EXPECT_EQ(calls[k + 1].sector, 1);
      EXPECT_EQ(calls[k + 1].count, 10);
    }
    EXPECT_EQ(calls[0].op, Op::kReset);
    EXPECT_EQ(calls[1].op, Op::kSetMedia);
  }
}

// F9 and F10 write the standard home block and an empty directory of four segments over
// the whole of the selected format, as the volume library makes them.
TEST_F(Rt11DriveTest, InitialiseWritesTheHomeBlockAndAFourSegmentDirectory) {
  for (const int code : {2, 1}) {
    SCOPED_TRACE(code);
    selectFormat(state().selection, code, 0);
    ASSERT_EQ(initialiseRtVolume(state()), 0);
    std::array<uint8_t, 3 * 512> written{};
    ASSERT_EQ(readBlocks(state().selection, written.data(), 1, 1), 0);
    ASSERT_EQ(readBlocks(state().selection, written.data() + 512, 2, 6), 0);
    const auto home = volume::standardHomeBlock();
    const auto directory = volume::emptyDirectory(uint32_t(volumeCapacity(state().selection)), 4);
    EXPECT_TRUE(std::equal(home.begin(), home.end(), written.begin()));
    EXPECT_TRUE(std::equal(directory.begin(), directory.end(), written.begin() + 512));
    startRtVolume(state());
    ASSERT_EQ(readDirectory(state()), kDirectoryExact);
    ASSERT_EQ(state().rtListing.count, 1);
    EXPECT_EQ(state().rtListing.entries[0].start, 14u);  // 6 + 2 × 4 segments
    EXPECT_EQ(state().rtListing.totals.freeBlocks, volumeCapacity(state().selection) - 14);
  }
}

// Formatting and initialising real image files.
class FormattedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::memoryService().reset();
    diskette::installService(nullptr);
    path_ = (dir_ / "B.DSK").string();
    std::ofstream(path_, std::ios::binary).close();  // an unformatted diskette
    diskette::imageDrives().setImagePath(1, path_);
    startRtVolume(state());
  }
  void TearDown() override {
    diskette::imageDrives().setImagePath(1, "");
    selectFormat(state().selection, 1, 0);
  }
  std::vector<uint8_t> fileBytes() const { return kittest::readBytes(path_); }

  kittest::ScratchFolder dir_{"formatted_image"};
  std::string path_;
  FormatProgress progress_;
  ShellState& state() { return state_; }
  ShellState state_;
};

TEST_F(FormattedImageTest, EachFormatFormatsInitialisesAndReadsBack) {
  const struct {
    int code;
    size_t bytes;
    const char* line;
  } cases[] = {{1, 819200, "<unused>   1586              14"},
               {2, 409600, "<unused>    786              14"},
               {3, 409600, "<unused>    786              14"},
               {4, 409600, "<unused>    786              14"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    fs::resize_file(path_, 0);
    ASSERT_EQ(formatDiskette(state().selection, c.code, 1, progress_), 0);
    auto bytes = fileBytes();
    ASSERT_EQ(bytes.size(), c.bytes);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x20; }));
    std::vector<uint8_t> all(size_t(volumeCapacity(state().selection)) * 512);
    ASSERT_EQ(readBlocks(state().selection, all.data(), volumeCapacity(state().selection), 0),
              0);  // every block readable
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint8_t b) { return b == 0x20; }));

    ASSERT_EQ(initialiseRtVolume(state()), 0);
    ASSERT_EQ(readDirectory(state()), kDirectoryExact);
    const volume::Totals& t = state().rtListing.totals;
    EXPECT_EQ(t.files, 0);
    EXPECT_EQ(t.usedBlocks, 0);
    EXPECT_EQ(t.freeBlocks, volumeCapacity(state().selection) - 14);
    ASSERT_EQ(state().rtListing.count, 1);
    EXPECT_STREQ(listingLine(state().rtListing, 0), c.line);
  }
}

TEST_F(FormattedImageTest, MyDirectoryOnAnMzDiskette) {
  ASSERT_EQ(formatDiskette(state().selection, 2, 1, progress_), 0);
  selectFormat(state().selection, 1, 1);
  ASSERT_EQ(initialiseRtVolume(state()), 0);
  selectFormat(state().selection, 2, 1);
  EXPECT_EQ(readDirectory(state()), kDirectoryOverrun);
  EXPECT_EQ(state().rtListing.totals.freeBlocks, 1586);
  // Read as DZ, the MZ diskette's sectors are elsewhere: an invalid directory.
  selectFormat(state().selection, 3, 1);
  EXPECT_EQ(readDirectory(state()), kDirectoryBadSegmentCount);
}

TEST_F(FormattedImageTest, InitialisingAfterAReadInAnotherFormat) {
  // The image finds a sector by the sides of the media last set. Read as MY, then
  // initialised as DZ: the blocks must land where a DZ read looks for them, and nothing
  // but the home block and the directory's first segment (blocks 1, 6 and 7) may change.
  ASSERT_EQ(formatDiskette(state().selection, 3, 1, progress_), 0);
  selectFormat(state().selection, 1, 1);
  ASSERT_EQ(readDirectory(state()), kDirectoryBadSegmentCount);
  selectFormat(state().selection, 3, 1);
  ASSERT_EQ(initialiseRtVolume(state()), 0);
  auto bytes = fileBytes();
  ASSERT_EQ(bytes.size(), 409600u);
  // DZ block 6: cylinder 1, sector 4; every other 512 bytes still the format's fill but
  // two more (blocks 1 and 7).
  const size_t at = (10 + 4 - 1) * 512;
  EXPECT_FALSE(std::all_of(bytes.begin() + long(at), bytes.begin() + long(at + 512),
                           [](uint8_t b) { return b == 0x20; }));
  int changed = 0;
  for (size_t b = 0; b < bytes.size(); b += 512)
    changed += std::all_of(bytes.begin() + long(b), bytes.begin() + long(b + 512),
                           [](uint8_t x) { return x == 0x20; }) ? 0 : 1;
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(readDirectory(state()), kDirectoryExact);
  EXPECT_EQ(state().rtListing.totals.freeBlocks, 786);
}

// A selection and a copy buffer.
TEST(DiskFormats, SelectionSetsSideFlagAndCapacity) {
  DiskSelection sel;
  const struct {
    int code, capacity, upper;
  } cases[] = {{1, 1600, 0}, {2, 800, 0}, {3, 800, 0}, {4, 800, 1}, {5, 494, 0},
               {6, 988, 0}, {0, 0, 0}, {8, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(selectFormat(sel, c.code, 1), 0);
    EXPECT_EQ(sel.formatCode, c.code);
    EXPECT_EQ(sel.drive, 1);
    EXPECT_EQ(sel.upperSide, c.upper);
    EXPECT_EQ(volumeCapacity(sel), c.capacity);
  }
}

class TransferBufferTest : public ::testing::Test {
 protected:
  void TearDown() override {
    freeTransferBuffer(state().transfer);
    host::memoryService().reset();
  }
  ShellState& state() { return state_; }
  ShellState state_;
};

TEST_F(TransferBufferTest, SizedByTheFreeMemory) {
  host::MemoryService& mem = host::memoryService();
  const size_t before = mem.bytesHeld();
  ASSERT_EQ(allocTransferBuffer(state().transfer), 0);
  EXPECT_EQ(state().transfer.blocks, 1024);
  EXPECT_EQ(mem.bytesHeld() - before, 512u * 1024);
  EXPECT_EQ(freeTransferBuffer(state().transfer), 0);
  EXPECT_EQ(state().transfer.data, nullptr);
  EXPECT_EQ(state().transfer.blocks, 0);
  EXPECT_EQ(freeTransferBuffer(state().transfer), 0);  // nothing held

  mem.capFreeBytes(before + 20000);
  ASSERT_EQ(allocTransferBuffer(state().transfer), 0);
  EXPECT_EQ(state().transfer.blocks, 39);
  state().transfer.data[39 * 512 - 1] = 1;  // the whole area is there
  freeTransferBuffer(state().transfer);

  mem.capFreeBytes(before + 511);
  EXPECT_EQ(allocTransferBuffer(state().transfer), 1);
  EXPECT_EQ(state().transfer.data, nullptr);
  mem.capFreeBytes(before + 512);
  EXPECT_EQ(allocTransferBuffer(state().transfer), 0);
  EXPECT_EQ(state().transfer.blocks, 1);
  freeTransferBuffer(state().transfer);

  mem.capFreeBytes(std::nullopt);
  mem.refuseRequests(true);
  EXPECT_EQ(allocTransferBuffer(state().transfer), 1);
  mem.refuseRequests(false);
  ASSERT_EQ(allocTransferBuffer(state().transfer), 0);
  void* held = state().transfer.data;
  mem.refuseReleases(true);
  EXPECT_NE(freeTransferBuffer(state().transfer), 0);
  EXPECT_EQ(state().transfer.data, nullptr);
  mem.refuseReleases(false);
  EXPECT_EQ(mem.release(held), 0);
}

TEST(Rt11Listing, LineColumns) {
  const struct {
    uint16_t length, date;
    const char* line;
  } cases[] = {
      {5, 0, "F     .T      5              14"},
      {9999, (3 << 10) | (12 << 5) | 19, "F     .T   9999 12-Mar-91    14"},
      {10000, (13 << 10) | (5 << 5) | 28, "F     .T         5-   -00    14"},
      {1, (12 << 10) | (31 << 5) | 31, "F     .T      1 31-Dec-03    14"},
      // The age bits: 2004 is code 0 and age 1; 2099 is code 31 and age 3.
      {1, (1 << 14) | (1 << 10) | (1 << 5) | 0, "F     .T      1  1-Jan-04    14"},
      {1, (3 << 14) | (6 << 10) | (2 << 5) | 31, "F     .T      1  2-Jun-99    14"},
      {0xFFFF, 0, "F     .T     -1              14"},
      {0xFC18, 0, "F     .T                     14"},  // -1000 would not fit its columns
  };
  for (const auto& c : cases) {
    volume::Entry r;
    r.status = volume::kStatusPermanent;
    r.name = volume::FileName::parse("F.T");
    r.length = c.length;
    r.date = c.date;
    r.start = 14;
    char line[kListingLineLength + 1];
    formatListingLine(r, line);
    EXPECT_EQ(std::string(line).size(), 31u);
    EXPECT_EQ(std::string(line), c.line) << c.length << " " << c.date;
  }
  volume::Entry unused;
  unused.status = volume::kStatusEmpty;
  unused.length = 786;
  unused.start = 14;
  char line[kListingLineLength + 1];
  formatListingLine(unused, line);
  EXPECT_STREQ(line, "<unused>    786              14");
}

TEST_F(Rt11DriveTest, TheListingIsBuiltWithEveryListAndTakenBack) {
  ASSERT_EQ(initialiseRtVolume(state()), 0);
  ASSERT_EQ(readDirectory(state()), kDirectoryExact);
  ASSERT_EQ(state().rtListing.count, 1);
  EXPECT_STREQ(listingLine(state().rtListing, 0), "<unused>   1586              14");
  host::memoryService().refuseRequests(true);
  EXPECT_EQ(buildFileList(state()), volume::kDirectoryNoMemory);
  EXPECT_EQ(state().rtListing.count, 0);
  host::memoryService().refuseRequests(false);
  ASSERT_EQ(buildFileList(state()), 0);
  host::memoryService().refuseReleases(true);
  EXPECT_EQ(readDirectory(state()), volume::kDirectoryReleaseRefused);
  EXPECT_EQ(state().rtListing.count, 0);
  host::memoryService().refuseReleases(false);
}

}  // namespace
}  // namespace shell
