// kova on RT-11 images that are not diskettes: a plain image of any size (IMG), chosen at
// start-up by its size, and RX01/RX02 images in their physical order; the home block that
// formatting and initialising write.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "block_device.h"
#include "command_keys.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "panels.h"
#include "rx_image.h"
#include "shell_test_support.h"
#include "volume.h"

namespace shelltest {
namespace {

using shell::kRtPanel;

using namespace keys;

// A volume of the device with one file of `blocks` blocks.
void fillVolume(volume::BlockDevice& device, const char* name, uint32_t blocks) {
  ASSERT_EQ(volume::initialiseVolume(device), volume::IoResult::kOk);
  volume::Volume v(device);
  ASSERT_EQ(v.read(), volume::kDirectoryExact);
  const volume::Allocation a = v.allocate(volume::FileName::parse(name), blocks);
  ASSERT_TRUE(a.ok());
  ASSERT_EQ(v.enter(a, blocks, volume::makeRt11Date(2026, 12, 24)), volume::ChangeResult::kDone);
  ASSERT_EQ(v.commit(), volume::IoResult::kOk);
}

std::string blockOf(const std::filesystem::path& p, int block) {
  std::ifstream in(p, std::ios::binary);
  std::string out(512, '\0');
  in.seekg(block * 512);
  in.read(out.data(), 512);
  return out;
}

class ImageFormats : public ShellTest {
 protected:
  std::string rtRow(int row) { return textAt(scr(), 5, 2 + row, 10); }
  std::string status() { return textAt(scr(), 2, 23, 30); }
  std::string label() { return textAt(scr(), 1, 1, 8); }
};

TEST_F(ImageFormats, AnImageOfNoDisketteSizeOpensAsImg) {
  {
    volume::ImageFile rk05;  // an RK05's 4872 blocks: 16 directory segments
    ASSERT_EQ(rk05.create(imageA_.string(), 4872), volume::OpenResult::kOk);
    fillVolume(rk05, "SWAP.SYS", 27);
  }
  start();
  EXPECT_EQ(state().selection.formatCode, volume::kFormatIMG);
  EXPECT_EQ(label(), " IMG    ");
  con().type(kTab);
  runKeys();
  EXPECT_EQ(state().panels.activePanel, kRtPanel);
  EXPECT_EQ(state().panels.panel[kRtPanel].count, 2);
  EXPECT_EQ(rtRow(1), "SWAP  .SYS");
  EXPECT_EQ(status(), " 1 files 27 blocks; 4807 free ");
}

TEST_F(ImageFormats, RxImagesByTheirSizeAndThroughTheDiskMenu) {
  {
    volume::RxImage rx(volume::RxKind::kRx02);
    ASSERT_EQ(rx.create(imageA_.string()), volume::OpenResult::kOk);
    fillVolume(rx, "DY.SYS", 4);
  }
  {
    volume::RxImage rx(volume::RxKind::kRx01);
    ASSERT_EQ(rx.create(imageB_.string()), volume::OpenResult::kOk);
    fillVolume(rx, "DX.SYS", 3);
  }
  start();
  EXPECT_EQ(label(), " RX02   ");
  con().type(kTab);
  runKeys();
  EXPECT_EQ(rtRow(1), "DY    .SYS");
  EXPECT_EQ(status(), " 1 files 4 blocks; 970 free   ");
  // B: as RX01: the sixth format; the seventh (last) is IMG.
  con().type({fKey(4), kEnter, keyOf('b'), kEnd, kUp, kUp, kEnter});
  runKeys();
  EXPECT_EQ(state().selection.formatCode, volume::kFormatRX01);
  EXPECT_EQ(label(), " RX01   ");
  EXPECT_EQ(rtRow(1), "DX    .SYS");
  EXPECT_EQ(status(), " 1 files 3 blocks; 477 free   ");
}

TEST_F(ImageFormats, FormatAndInitialiseWriteTheStandardHomeBlock) {
  const auto home = volume::standardHomeBlock();
  const std::string expected(home.begin(), home.end());
  start();
  // F9 on the missing B: as RX01: a whole image, initialised.
  con().type({fKey(9), kEnter, keyOf('b'), kEnd, kUp, kUp, kEnter});
  runKeys();
  ASSERT_TRUE(std::filesystem::exists(imageB_));
  EXPECT_EQ(std::filesystem::file_size(imageB_), 256256u);
  EXPECT_EQ(rtRow(1), "<unused>  ");
  EXPECT_EQ(status(), " 0 files 0 blocks; 480 free   ");
  volume::RxImage rx(volume::RxKind::kRx01);
  ASSERT_EQ(rx.open(imageB_.string()), volume::OpenResult::kOk);
  std::string block(512, '\0');
  ASSERT_EQ(rx.read(1, 1, block.data()), volume::IoResult::kOk);
  EXPECT_EQ(block, expected);

  // F10 on an MY diskette whose block 1 held the format's fill.
  makeImage(imageA_, 1, {{"OLD.TXT", "old", 1999, 1, 2}});
  std::fstream(imageA_, std::ios::in | std::ios::out | std::ios::binary)
      .seekp(512)
      .write(std::string(512, ' ').data(), 512);
  con().type({fKey(10), keyOf('y'), keyOf('a'), kHome, kEnter});  // A:, MY
  runKeys();
  EXPECT_EQ(rtRow(1), "<unused>  ");
  EXPECT_EQ(blockOf(imageA_, 1), expected);
}

TEST_F(ImageFormats, AnImageTooSmallForAVolumeIsNeitherFormattedNorInitialised) {
  const std::string bytes(10 * 512, 'k');  // ten blocks: not even the directory fits
  std::ofstream(imageA_, std::ios::binary) << bytes;
  start();
  EXPECT_EQ(label(), " IMG    ");
  con().type({fKey(10), keyOf('y'), keyOf('a'), kEnd, kEnter, keyOf(' ')});
  runKeys();
  EXPECT_TRUE(con().sawText("Инициализация не удалась.")) << screenText(scr());
  con().type({fKey(9), kEnter, keyOf('a'), kEnd, kEnter, keyOf(' ')});
  runKeys();
  EXPECT_TRUE(con().sawText("Форматирование прервано.")) << screenText(scr());
  std::ifstream in(imageA_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

}  // namespace
}  // namespace shelltest
