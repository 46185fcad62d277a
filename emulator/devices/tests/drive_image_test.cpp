// A DEC drive's image: opening (write-locked by the mode bits), the device's size against the
// file's, zeros past a short file's end, and writes that never grow the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "drive_image.h"
#include "host_files.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using zq::dec::DriveImage;

class DriveImageTest : public ::testing::Test {
 protected:
  DriveImage open(const fs::path& path) {
    failure_ = nullptr;
    return DriveImage::open(path.string(), failure_);
  }
  kittest::ScratchFolder dir_{"drive-image"};
  const char* failure_ = nullptr;
};

TEST_F(DriveImageTest, OpeningAndItsRefusals) {
  kittest::writeBytes(dir_ / "rw.dsk", std::vector<uint8_t>(1024, 1));
  kittest::writeBytes(dir_ / "ro.dsk", std::vector<uint8_t>(1024, 2));
  fs::permissions(dir_ / "ro.dsk", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool attached;
    bool locked;
    const char* failure;
  } cases[] = {
      {"rw.dsk", true, false, nullptr},
      {"ro.dsk", true, true, nullptr},  // write-locked by its mode, for root as well
      {"absent.dsk", false, false, "not found %s\n"},
      {"folder", false, false, "not a regular file %s\n"},
      {"fifo", false, false, "not a regular file %s\n"},  // and open did not wait for a writer
  };
  for (const Case& c : cases) {
    const DriveImage image = open(dir_ / c.name);
    EXPECT_EQ(image.attached(), c.attached) << c.name;
    EXPECT_EQ(image.writeLocked(), c.locked) << c.name;
    EXPECT_EQ(failure_ ? std::string(failure_) : "", c.failure ? std::string(c.failure) : "") << c.name;
    if (c.attached) {
      EXPECT_EQ(image.fileSize(), 1024u) << c.name;
    }
  }
}

TEST_F(DriveImageTest, AShortImageReadsZerosAndNeverGrows) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
  kittest::writeBytes(dir_ / "short.dsk", data);
  DriveImage image = open(dir_ / "short.dsk");
  ASSERT_TRUE(image.attached());
  image.setCapacity(2048);  // the device is larger than the file

  uint8_t buffer[512];
  ASSERT_TRUE(image.read(512, buffer, 512));
  for (size_t i = 0; i < 512; ++i)
    ASSERT_EQ(buffer[i], i < 488 ? data[512 + i] : 0) << i;  // zeros past the file's end
  ASSERT_TRUE(image.read(1536, buffer, 512));
  EXPECT_EQ(std::count(buffer, buffer + 512, 0), 512);
  EXPECT_FALSE(image.read(1537, buffer, 512));  // past the device's end
  EXPECT_FALSE(image.read(4096, buffer, 1));

  // A write inside the device may lengthen the file up to the device's size, never beyond.
  const std::vector<uint8_t> block(512, 0xA5);
  EXPECT_FALSE(image.write(1600, block.data(), 512));
  EXPECT_EQ(fs::file_size(dir_ / "short.dsk"), 1000u);
  EXPECT_TRUE(image.write(1536, block.data(), 512));
  EXPECT_EQ(fs::file_size(dir_ / "short.dsk"), 2048u);
  ASSERT_TRUE(image.read(1536, buffer, 512));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 512), block);
}

TEST_F(DriveImageTest, AWriteLockedImageIsNeverWritten) {
  const std::vector<uint8_t> data(2048, 0x11);
  kittest::writeBytes(dir_ / "locked.dsk", data);
  fs::permissions(dir_ / "locked.dsk", fs::perms::owner_read);
  DriveImage image = open(dir_ / "locked.dsk");
  ASSERT_TRUE(image.writeLocked());
  image.setCapacity(2048);
  const std::vector<uint8_t> block(512, 0x22);
  EXPECT_FALSE(image.write(0, block.data(), 512));
  fs::permissions(dir_ / "locked.dsk", fs::perms::owner_all);
  EXPECT_EQ(kittest::readBytes(dir_ / "locked.dsk"), data);
}

}  // namespace
