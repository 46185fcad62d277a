// The three real RT-11 volumes of the shared fixtures, read through the image backend and
// compared with listings decoded apart from this code (tests/data/rt11_listing.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "directory.h"
#include "host_files.h"
#include "image_diskette.h"
#include "memory_service.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "test_directory.h"

namespace volume {
namespace {

namespace fs = std::filesystem;
using namespace volume::testing;

// The newline is stripped from each line. A file that cannot be opened gives an empty vector,
// which expectListing turns into a failure.
std::vector<std::string> readLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// listingLine returns a pointer into one static string that the next call overwrites, so each line
// is copied into the vector before k moves on.
std::vector<std::string> currentListing() {
  std::vector<std::string> out;
  for (int k = 0; k < directoryState().entryCount; ++k) out.emplace_back(listingLine(k));
  return out;
}

struct Fixture {
  const char* file;
  int formatCode;
};

class RealVolumeTest : public ::testing::TestWithParam<Fixture> {
 protected:
  // The tests work on a scratch copy, because one of them deletes and enters files. Owner write
  // permission is set explicitly so that a copy of a read-only fixture can still be changed.
  void SetUp() override {
    fixtures_ = kittest::sharedFolder() / "fixtures" / "rt11";
    KIT_NEED_SHARED(fixtures_ / GetParam().file);
    image_ = dir_ / GetParam().file;
    fs::copy_file(fixtures_ / GetParam().file, image_, fs::copy_options::overwrite_existing);
    fs::permissions(image_, fs::perms::owner_read | fs::perms::owner_write);
    host::memoryService().reset();
    diskette::installService(nullptr);
    diskette::imageDrives().setImagePath(0, image_.string());
    // The device looks up the selection at each call, so format and drive are chosen before the
    // directory state is set up on it.
    selectFormat(GetParam().formatCode, 0);
    ASSERT_EQ(initDirectoryState(), 0);
  }
  // The image path and the selection outlive a test, so both are put back for whatever runs next
  // in the same process.
  void TearDown() override {
    diskette::imageDrives().setImagePath(0, "");
    selectFormat(1, 0);
  }

  // "files F used U free R" and the lines of the expected listing.
  void expectListing(const std::vector<std::string>& expected) {
    // This check comes first because begin() + 1 below is invalid on an empty vector.
    ASSERT_FALSE(expected.empty());
    const DirectoryState& d = directoryState();
    std::ostringstream counts;
    counts << "files " << d.fileCount << " used " << d.usedBlocks << " free " << d.freeBlocks;
    EXPECT_EQ(counts.str(), expected[0]);
    EXPECT_EQ(currentListing(), std::vector<std::string>(expected.begin() + 1, expected.end()));
  }

  fs::path fixtures_, image_;
  kittest::ScratchFolder dir_{"real_volume"};
};

TEST_P(RealVolumeTest, ListsExactlyAsDecodedApart) {
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  const std::string name = fs::path(GetParam().file).stem().string();
  expectListing(readLines(fs::path(KIT_VOLUME_TEST_DATA) / (name + ".listing")));
  EXPECT_EQ(kittest::readBytes(image_), kittest::readBytes(fixtures_ / GetParam().file));  // reading wrote nothing
}

TEST_P(RealVolumeTest, DeleteThenEnterIntoTheFreedArea) {
  ASSERT_EQ(readDirectory(), kDirectoryExact);
  const std::vector<std::string> before = currentListing();
  const std::vector<uint8_t> original = kittest::readBytes(image_);
  // The file to delete: the first one of at least 10 blocks after the first entry.
  int victim = -1;
  for (int k = 1; k < directoryState().entryCount && victim < 0; ++k)
    if (directoryState().records[k].date != 0 && directoryState().records[k].length >= 10)
      victim = k;
  ASSERT_GE(victim, 0);
  const FileRecord gone = directoryState().records[victim];
  ASSERT_NE(deleteEntry(victim), 0);
  ASSERT_EQ(buildFileList(), 0);
  EXPECT_EQ(std::string(listingLine(victim)).substr(0, 15),
            "<unused>   " + before[size_t(victim)].substr(11, 4));

  // A file a little shorter than the freed area goes into it (the best fit).
  const int size = gone.length - 3;
  uint16_t words[3];
  ASSERT_EQ(parseFileName("FRESH.DAT", words), 0);
  int start = 0, areaSize = size;
  ASSERT_EQ(allocateSpace(words, &start, &areaSize), 0);
  ASSERT_EQ(start, gone.startBlock);
  std::vector<uint8_t> data(size_t(size) * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 7);
  ASSERT_EQ(writeBlocks(data.data(), size, start), 0);
  ASSERT_EQ(enterFile(words, size, rt11DateFromDos(uint16_t((46 << 9) | (12 << 5) | 23))), 0);

  ASSERT_EQ(readDirectory(), kDirectoryExact);
  std::vector<std::string> expected = before;
  char fresh[40], rest[40];
  std::snprintf(fresh, sizeof fresh, "FRESH .DAT %4d 23-Dec-26 %5d", size, start);
  std::snprintf(rest, sizeof rest, "<unused>   %4d           %5d", 3, start + size);
  expected[size_t(victim)] = fresh;
  expected.insert(expected.begin() + victim + 1, rest);
  EXPECT_EQ(currentListing(), expected);

  // Outside the directory and the new file every byte is as it was; the file's blocks
  // hold its data.
  const std::vector<uint8_t> after = kittest::readBytes(image_);
  ASSERT_EQ(after.size(), original.size());
  const size_t dirStart = 6 * 512, dirEnd = size_t(2 * (directoryState().segmentCount + 3)) * 512;
  const size_t fileStart = size_t(start) * 512, fileEnd = fileStart + data.size();
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= dirStart && i < dirEnd) continue;
    if (i >= fileStart && i < fileEnd) {
      ASSERT_EQ(after[i], data[i - fileStart]) << "file byte " << i;
    } else {
      ASSERT_EQ(after[i], original[i]) << "byte " << i << " of block " << i / 512;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SharedFixtures, RealVolumeTest,
                         ::testing::Values(Fixture{"turbo.dsk", 1}, Fixture{"jek.dsk", 1},
                                           Fixture{"disk1.dsk", 2}),
                         [](const auto& info) {
                           // The stem is used because a test name may not contain the dot of
                           // "turbo.dsk".
                           return fs::path(info.param.file).stem().string();
                         });

}  // namespace
}  // namespace volume
