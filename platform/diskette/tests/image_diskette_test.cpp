/*
 * Runs ImageDiskette against real files in a scratch folder. Images are stamped so that a byte
 * read back tells which sector of the file was reached, which lets the tests check the address
 * arithmetic from outside. Tests that format first install a table with 10 sectors a track, since
 * the BIOS default is refused before the file is even opened.
 */
#include "image_diskette.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host_files.h"
#include "scratch_folder.h"

namespace diskette {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test's image files.
class ImageDisketteTest : public ::testing::Test {
 protected:
  // Only the path of drive 0 is set and no file is made: until makeImage runs, the drive is empty.
  // Drive 1 has no path.
  void SetUp() override {
    path_ = (dir_ / "A.DSK").string();
    drives_.setImagePath(0, path_);
  }

  // An image of `sectors` sectors, sector i holding the byte i mod 251 throughout.
  void makeImage(int sectors) {
    // Opening truncates, so a second call replaces the earlier image, and makeImage(0) leaves an
    // empty file that exists. The stream closes on return, before the test reads the file.
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < sectors; ++i) {
      std::vector<char> s(kSectorBytes, char(i % 251));
      out.write(s.data(), kSectorBytes);
    }
  }
  std::vector<uint8_t> fileBytes() const { return kittest::readBytes(path_); }

  kittest::ScratchFolder dir_{"image_diskette"};
  std::string path_;
  ImageDiskette drives_;
  // The service keeps a pointer to the table, not a copy, so the table lives in the fixture for
  // the whole test. The fill 20h differs from the BIOS F6h, which shows that the byte comes from
  // the table in force.
  ParameterTable formatTable_ = [] {
    ParameterTable t = biosParameterTable();
    t.bytes[ParameterTable::kSectorsPerTrack] = 10;
    t.bytes[ParameterTable::kFillByte] = 0x20;
    return t;
  }();
};

// Builds the one layout formatTrack accepts for this track: sectors 1 to 10 in order, each of 512
// bytes.
TrackLayout trackFields(int cylinder, int head) {
  TrackLayout f{};
  for (int i = 0; i < kSectorsPerTrack; ++i)
    f[size_t(i)] = SectorAddress{uint8_t(cylinder), uint8_t(head), uint8_t(i + 1), 2};
  return f;
}

TEST_F(ImageDisketteTest, SectorOffsetsFollowTheLayoutOfTheSides) {
  makeImage(1600);
  struct Case {
    Sides sides;
    int highest, cylinder, head, sector;
    // Worked by hand: with both sides, cylinder 1 head 0 sector 3 is (1 × 2 + 0) × 10 + 3 − 1 =
    // 22; with head 1 only, cylinder 5 sector 4 is 5 × 10 + 4 − 1 = 53.
    int expectedSector;  // index of the sector in the file
  } cases[] = {
      {Sides::kBoth, 79, 0, 0, 1, 0},       {Sides::kBoth, 79, 0, 1, 1, 10},
      {Sides::kBoth, 79, 1, 0, 3, 22},      {Sides::kBoth, 79, 79, 1, 10, 1599},
      {Sides::kBoth, 39, 39, 1, 10, 799},   {Sides::kHead0Only, 79, 0, 0, 1, 0},
      {Sides::kHead0Only, 79, 1, 0, 1, 10}, {Sides::kHead0Only, 79, 79, 0, 10, 799},
      {Sides::kHead1Only, 79, 5, 1, 4, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "c=" << c.cylinder << " h=" << c.head
                                    << " s=" << c.sector);
    // The media type decides how the address maps to the file, so it must be set before the read.
    // The file itself stays the same for all cases.
    ASSERT_EQ(drives_.setMediaType(0, c.highest, 10, c.sides), kOk);
    uint8_t buf[kSectorBytes];
    ASSERT_EQ(drives_.readSectors(0, c.cylinder, c.head, c.sector, 1, buf), kOk);
    EXPECT_EQ(buf[0], c.expectedSector % 251);
    EXPECT_EQ(buf[511], c.expectedSector % 251);
    EXPECT_EQ(drives_.verifySectors(0, c.cylinder, c.head, c.sector, 1), kOk);
  }
}

TEST_F(ImageDisketteTest, RunsReadAndWriteConsecutiveSectors) {
  makeImage(40);
  std::vector<uint8_t> run(5 * kSectorBytes);
  // Cylinder 0 head 1 sector 6 is file sector 15, so the run covers 15 to 19, up to the last
  // sector of the track.
  ASSERT_EQ(drives_.readSectors(0, 0, 1, 6, 5, run.data()), kOk);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run[size_t(i) * kSectorBytes], 15 + i);
  std::fill(run.begin(), run.end(), 0xA5);
  ASSERT_EQ(drives_.writeSectors(0, 1, 0, 1, 5, run.data()), kOk);
  auto bytes = fileBytes();
  ASSERT_EQ(bytes.size(), 40u * kSectorBytes);
  // The write covers file sectors 20 to 24. The last byte of 19 and the first of 25 must keep
  // their stamps, which catches a run that is shifted or too long.
  EXPECT_EQ(bytes[19 * kSectorBytes + 511], 19);
  EXPECT_EQ(bytes[20 * kSectorBytes], 0xA5);
  EXPECT_EQ(bytes[25 * kSectorBytes - 1], 0xA5);
  EXPECT_EQ(bytes[25 * kSectorBytes], 25);
}

TEST_F(ImageDisketteTest, AddressesTheMediumDoesNotHaveFail) {
  makeImage(1600);
  uint8_t buf[2 * kSectorBytes];
  // The file is long enough to hold cylinder 40, so the refusal comes from the media type and not
  // from the end of the file.
  drives_.setMediaType(0, 39, 10, Sides::kBoth);
  EXPECT_EQ(drives_.readSectors(0, 40, 0, 1, 1, buf), kSectorNotFound);  // MZ: no cylinder 40
  drives_.setMediaType(0, 79, 10, Sides::kHead1Only);
  EXPECT_EQ(drives_.readSectors(0, 3, 0, 1, 1, buf), kSectorNotFound);  // the other side
  EXPECT_EQ(drives_.readSectors(0, 3, 1, 0, 1, buf), kBadCommand);      // no sector 0
  EXPECT_EQ(drives_.readSectors(0, 3, 1, 10, 2, buf), kBadCommand);     // past the track
  EXPECT_EQ(drives_.readSectors(2, 0, 1, 1, 1, buf), kNotReady);        // no drive C
  EXPECT_EQ(drives_.setMediaType(0, 80, 10, Sides::kBoth), kBadCommand);
}

TEST_F(ImageDisketteTest, SectorsBeyondTheEndOfTheFileAreUnformatted) {
  makeImage(15);  // ends in the middle of cylinder 0 head 1
  uint8_t buf[10 * kSectorBytes] = {};
  // File sector 14, the last one present; sector 6 of this track would be number 15.
  EXPECT_EQ(drives_.readSectors(0, 0, 1, 5, 1, buf), kOk);
  EXPECT_EQ(drives_.readSectors(0, 0, 1, 6, 1, buf), kSectorNotFound);
  // This run starts inside the file but ends beyond it, and is refused as a whole.
  EXPECT_EQ(drives_.readSectors(0, 0, 1, 1, 10, buf), kSectorNotFound);
  EXPECT_EQ(drives_.verifySectors(0, 0, 1, 6, 1), kSectorNotFound);
  EXPECT_EQ(drives_.writeSectors(0, 0, 1, 6, 1, buf), kSectorNotFound);
  EXPECT_EQ(fileBytes().size(), 15u * kSectorBytes);  // a failed write does not extend it
}

TEST_F(ImageDisketteTest, FormattingATrackFillsItAndExtendsTheFile) {
  // The empty file is needed: formatting extends an image but does not create one.
  makeImage(0);
  drives_.setParameterTable(&formatTable_);
  drives_.setMediaType(0, 79, 10, Sides::kHead1Only);
  ASSERT_EQ(drives_.formatTrack(0, 0, 1, trackFields(0, 1)), kOk);
  ASSERT_EQ(drives_.formatTrack(0, 1, 1, trackFields(1, 1)), kOk);
  auto bytes = fileBytes();
  // With one side in the file, cylinder 1 follows cylinder 0 directly, so two tracks make 20
  // sectors.
  ASSERT_EQ(bytes.size(), 20u * kSectorBytes);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x20; }));
  EXPECT_EQ(drives_.verifySectors(0, 1, 1, 1, 10), kOk);
  // Formatting the same track again rewrites it in place.
  makeImage(1600);
  drives_.setMediaType(0, 79, 10, Sides::kBoth);
  ASSERT_EQ(drives_.formatTrack(0, 0, 1, trackFields(0, 1)), kOk);
  bytes = fileBytes();
  EXPECT_EQ(bytes.size(), 1600u * kSectorBytes);
  // With both sides, cylinder 0 head 1 is file sectors 10 to 19; sector 20 must still hold its
  // stamp.
  EXPECT_EQ(bytes[10 * kSectorBytes], 0x20);
  EXPECT_EQ(bytes[20 * kSectorBytes - 1], 0x20);
  EXPECT_EQ(bytes[20 * kSectorBytes], 20);
  // Address fields that are not this track's sectors 1..10 cannot be kept in a file.
  EXPECT_EQ(drives_.formatTrack(0, 2, 0, trackFields(3, 0)), kBadCommand);
}

TEST_F(ImageDisketteTest, RelativePathIsFixedWhenSet) {
  makeImage(10);
  // The current directory belongs to the whole process, so it is put back at the end. The checks
  // in between are EXPECTs, which do not leave the test early.
  const fs::path start = fs::current_path();
  fs::current_path(dir_.path());
  drives_.setImagePath(1, "A.DSK");
  // From here the bare name no longer leads to the image, so the read works only if the path was
  // made absolute when it was set.
  fs::current_path(fs::temp_directory_path());
  uint8_t buf[kSectorBytes];
  EXPECT_EQ(drives_.readSectors(1, 0, 0, 3, 1, buf), kOk);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(fs::path(drives_.imagePath(1)), fs::path(path_));
  fs::current_path(start);
}

TEST_F(ImageDisketteTest, MissingFileIsADriveWithoutDiskette) {
  uint8_t buf[kSectorBytes] = {};
  // Reset and set media type do not open the file, so they succeed on an empty drive.
  EXPECT_EQ(drives_.reset(0), kOk);
  EXPECT_EQ(drives_.setMediaType(0, 79, 10, Sides::kBoth), kOk);
  EXPECT_EQ(drives_.readSectors(0, 0, 0, 1, 1, buf), kNotReady);
  EXPECT_EQ(drives_.writeSectors(0, 0, 0, 1, 1, buf), kNotReady);
  EXPECT_EQ(drives_.verifySectors(0, 0, 0, 1, 1), kNotReady);
  // With the default table the format would fail with kBadCommand before the missing file was
  // noticed.
  drives_.setParameterTable(&formatTable_);
  EXPECT_EQ(drives_.formatTrack(0, 0, 0, trackFields(0, 0)), kNotReady);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(drives_.readSectors(1, 0, 0, 1, 1, buf), kNotReady);  // B: has no path at all
}

// An image its owner may not write is a write-protected diskette for everyone, root too
// (these tests may well run as root, who could write any file).
TEST_F(ImageDisketteTest, ReadOnlyFileIsWriteProtected) {
  makeImage(20);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read |
                             fs::perms::others_read);
  drives_.setParameterTable(&formatTable_);
  uint8_t buf[kSectorBytes] = {};
  EXPECT_EQ(drives_.readSectors(0, 0, 1, 1, 1, buf), kOk);
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(drives_.verifySectors(0, 0, 1, 1, 1), kOk);
  EXPECT_EQ(drives_.writeSectors(0, 0, 0, 1, 1, buf), kWriteProtected);
  EXPECT_EQ(drives_.formatTrack(0, 0, 0, trackFields(0, 0)), kWriteProtected);
  // buf holds tens from the read and a format would write 20h, so a zero here shows that neither
  // call reached the file.
  EXPECT_EQ(fileBytes()[0], 0);
}

// A FIFO, a device or a directory as the image is a drive without a diskette, at once: the
// FIFO has no writer, so opening it for reading in the ordinary way would never return.
TEST_F(ImageDisketteTest, FileThatIsNotRegularIsNoDisketteAndNeverBlocks) {
  const fs::path fifo = fs::path(path_).parent_path() / "fifo.dsk";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const fs::path directory = fs::path(path_).parent_path() / "dir.dsk";
  fs::create_directory(directory);
  drives_.setParameterTable(&formatTable_);
  // Each is refused for a different reason to care: the FIFO could block, the directory holds no
  // sectors, and /dev/zero would supply endless data that looks like good reads.
  for (const fs::path& image : {fifo, directory, fs::path("/dev/zero")}) {
    SCOPED_TRACE(image.string());
    drives_.setImagePath(0, image.string());
    uint8_t buf[kSectorBytes] = {};
    EXPECT_EQ(drives_.readSectors(0, 0, 0, 1, 1, buf), kNotReady);
    EXPECT_EQ(drives_.writeSectors(0, 0, 0, 1, 1, buf), kNotReady);
    EXPECT_EQ(drives_.verifySectors(0, 0, 0, 1, 1), kNotReady);
    EXPECT_EQ(drives_.formatTrack(0, 0, 0, trackFields(0, 0)), kNotReady);
  }
  fs::remove(fifo);
}

}  // namespace
}  // namespace diskette
