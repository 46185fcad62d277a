// The volume and tape images the build makes: the directory and home block the volume
// library writes, the layout's files in order, and the absolute-loader frames.
#include "media.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

uint16_t word(const std::vector<uint8_t>& image, size_t offset) {
  return uint16_t(image[offset] | image[offset + 1] << 8);
}

TEST(Media, VolumeHasAConsistentDirectoryAndHomeBlock) {
  zqboot::VolumeLayout layout;
  layout.bootBlock = {0240, 0};
  layout.monitor = std::vector<uint8_t>(2048, 7);
  layout.files = {{"README.TXT", std::vector<uint8_t>(513, 'a')}, {"x", {'b'}}};
  const std::vector<uint8_t> image = zqboot::buildVolume(layout);
  ASSERT_EQ(image.size(), 1600u * 512);
  EXPECT_EQ(image[0], 0240);
  EXPECT_EQ(image[2 * 512], 7);
  EXPECT_EQ(image[5 * 512 + 511], 7);

  const size_t home = 512;
  EXPECT_EQ(word(image, home + 0724), 6);
  uint16_t sum = 0;
  for (size_t i = 0; i < 0776; i += 2) sum = uint16_t(sum + word(image, home + i));
  EXPECT_EQ(word(image, home + 0776), sum);
  EXPECT_EQ(std::string(image.begin() + home + 0760, image.begin() + home + 0774), "DECRT11A    ");

  const size_t seg = 6 * 512;
  EXPECT_EQ(word(image, seg + 0), 4);   // segments
  EXPECT_EQ(word(image, seg + 2), 0);   // no next segment
  EXPECT_EQ(word(image, seg + 4), 1);   // highest in use
  EXPECT_EQ(word(image, seg + 6), 0);   // extra bytes
  EXPECT_EQ(word(image, seg + 8), 14);  // file area
  // README.TXT (2 blocks from block 14), X. (1 block), the rest empty, end of segment.
  EXPECT_EQ(word(image, seg + 10), 02000);
  EXPECT_EQ(word(image, seg + 12), 070511);  // "REA"
  EXPECT_EQ(word(image, seg + 18), 2);
  EXPECT_EQ(image[14 * 512 + 512], 'a');
  EXPECT_EQ(image[14 * 512 + 513], 0);
  EXPECT_EQ(word(image, seg + 24), 02000);
  EXPECT_EQ(word(image, seg + 26), 0113000);  // "X  "
  EXPECT_EQ(word(image, seg + 32), 1);
  EXPECT_EQ(image[16 * 512], 'b');
  EXPECT_EQ(word(image, seg + 38), 01000);
  EXPECT_EQ(word(image, seg + 46), 1600 - 17);
  EXPECT_EQ(word(image, seg + 52), 04000);
}

TEST(Media, VolumeRefusesWhatDoesNotFit) {
  zqboot::VolumeLayout layout;
  layout.files = {{"BAD-NAME.TXT", {1}}};
  EXPECT_THROW(zqboot::buildVolume(layout), std::invalid_argument);
  layout.files = {{"TOOLONGNAME.TXT", {1}}};
  EXPECT_THROW(zqboot::buildVolume(layout), std::invalid_argument);
  layout.files = {{"BIG.DAT", std::vector<uint8_t>(1600 * 512, 1)}};
  EXPECT_THROW(zqboot::buildVolume(layout), std::invalid_argument);
  layout.files = {{"TWICE.TXT", {1}}, {"twice.txt", {2}}};
  EXPECT_THROW(zqboot::buildVolume(layout), std::invalid_argument);
  layout.files = {};
  layout.monitor = std::vector<uint8_t>(2049, 0);
  EXPECT_THROW(zqboot::buildVolume(layout), std::invalid_argument);
  layout.monitor = {};
  layout.year = 2100;
  EXPECT_THROW(zqboot::buildVolume(layout), std::invalid_argument);
}

// Five bytes at three a frame leave a short second frame, so both a full and a partial frame are
// covered.
TEST(Media, TapeFramesSumToZero) {
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> tape = zqboot::buildTape(data, 01000, 01001, 4, 3);
  // Leader, frame of 3 data bytes, frame of 2, start frame.
  ASSERT_EQ(tape.size(), 4u + 10 + 9 + 7);
  EXPECT_EQ(std::vector<uint8_t>(tape.begin(), tape.begin() + 4), std::vector<uint8_t>(4, 0));
  // Each offset is the previous one plus that frame's count and its checksum byte: 4, 4 + 10, 14 +
  // 9.
  const size_t frames[3] = {4, 14, 23};
  const size_t counts[3] = {9, 8, 6};
  // The second frame loads 3 bytes further on; the last address is the start address, not a load
  // address.
  const uint16_t addresses[3] = {01000, 01003, 01001};
  for (int f = 0; f < 3; ++f) {
    const size_t at = frames[f];
    EXPECT_EQ(tape[at], 1);
    EXPECT_EQ(tape[at + 1], 0);
    EXPECT_EQ(word(tape, at + 2), counts[f]);
    EXPECT_EQ(word(tape, at + 4), addresses[f]);
    uint8_t sum = 0;
    // The bound is inclusive because the checksum byte lies just after the counted bytes.
    for (size_t i = 0; i <= counts[f]; ++i) sum = uint8_t(sum + tape[at + i]);
    EXPECT_EQ(sum, 0) << "frame " << f;
  }
}

}  // namespace
