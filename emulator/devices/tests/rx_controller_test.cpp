// The RX11 and RX211 through their registers on a headless machine, against diskette images
// made here: every function, its errors, INIT and RESET, the interrupt, DMA and the boot.
// Error codes and status bits are DEC's as SIMH's models give them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "host_files.h"
#include "processor.h"
#include "rx_controller.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace zq::dec;

// The byte `i` of `sector` on `track` in the images made here.
uint8_t pattern(int track, int sector, uint32_t i) { return uint8_t(track * 7 + sector * 13 + i); }

std::vector<uint8_t> patternedImage(RxDensity density, uint64_t bytes) {
  std::vector<uint8_t> image(bytes);
  const uint32_t size = rxSectorBytes(density);
  for (uint64_t at = 0; at < bytes; ++at) {
    const uint64_t s = at / size;
    image[at] = pattern(int(s / kRxSectors), int(s % kRxSectors) + 1, uint32_t(at % size));
  }
  return image;
}

class RxTest : public ::testing::Test {
 protected:
  void start(RxModel model) {
    zq::initialiseProcessor();
    rx_ = std::make_unique<RxController>(model);
    rx_->attachToBus();
  }
  // Gives drive `unit` an image of `bytes` bytes in `density`'s layout.
  void insert(int unit, RxDensity density, uint64_t bytes, bool locked = false) {
    const fs::path path = dir_ / ("drive" + std::to_string(unit) + ".dsk");
    kittest::writeBytes(path, patternedImage(density, bytes));
    if (locked) fs::permissions(path, fs::perms::owner_read);
    const char* failure = nullptr;
    DriveImage image = DriveImage::open(path.string(), failure);
    ASSERT_TRUE(image.attached());
    ASSERT_EQ(rx_->attachDrive(unit, std::move(image)), "");
  }
  fs::path imagePath(int unit) const { return dir_ / ("drive" + std::to_string(unit) + ".dsk"); }
  // The bus's RESET, and the INIT it starts run to its end.
  void reset() {
    zq::resetDevices();
    ASSERT_TRUE(waitFor(kRxDone));
  }

  static uint16_t csr() { return zq::readWordRaw(kRxcs); }
  static uint16_t db() { return zq::readWordRaw(kRxdb); }
  // Service calls until RXCS has one of `bits`; false if it never comes.
  static bool waitFor(uint16_t bits, int limit = 1 << 20) {
    for (int i = 0; i < limit; ++i) {
      if (csr() & bits) return true;
      zq::serviceDevices();
    }
    return false;
  }
  // Hands `value` over at RXDB when the controller asks for it.
  static void give(uint16_t value) {
    ASSERT_TRUE(waitFor(kRxTransferRequest | kRxDone));
    ASSERT_TRUE(csr() & kRxTransferRequest) << "the function ended early: RXCS " << std::oct << csr();
    zq::ioPageWrite(kRxdb, value);
  }
  static void go(uint16_t function, int unit = 0, uint16_t extra = 0) {
    zq::ioPageWrite(kRxcs, uint16_t(function << 1 | kRxGo | (unit ? kRxUnit : 0) | extra));
  }
  // Read or write: the function, the sector and the track, then its end.
  static void sectorFunction(RxFunction f, int unit, int track, int sector, uint16_t extra = 0) {
    go(f, unit, extra);
    give(uint16_t(sector));
    give(uint16_t(track));
    ASSERT_TRUE(waitFor(kRxDone));
  }
  // The RX11's error code (function 7), or the RX211's (its extended status' first byte).
  uint8_t errorCode() {
    if (rx_->model() == RxModel::rx11) {
      go(kRxReadErrorCode);
      EXPECT_TRUE(waitFor(kRxDone));
      return uint8_t(db());
    }
    const std::array<uint8_t, 8> status = extendedStatus();
    return status[0];
  }
  std::array<uint8_t, 8> extendedStatus(uint16_t address = 01000) {
    go(kRxReadErrorCode);
    give(address);
    EXPECT_TRUE(waitFor(kRxDone));
    std::array<uint8_t, 8> bytes;
    for (int i = 0; i < 8; ++i) bytes[size_t(i)] = zq::readByteRaw(uint16_t(address + i));
    return bytes;
  }
  // The RX11's buffer through RXDB.
  static std::vector<uint8_t> emptyBytes() {
    go(kRxEmpty);
    std::vector<uint8_t> bytes;
    for (;;) {
      EXPECT_TRUE(waitFor(kRxTransferRequest | kRxDone));
      if (!(csr() & kRxTransferRequest)) break;
      bytes.push_back(uint8_t(zq::ioPageRead(kRxdb)));
    }
    return bytes;
  }
  static void fillBytes(const std::vector<uint8_t>& bytes) {
    go(kRxFill);
    for (uint8_t b : bytes) give(b);
    ASSERT_TRUE(waitFor(kRxDone));
  }
  // The RX211's buffer by DMA.
  static void dma(RxFunction f, uint16_t words, uint16_t address, uint16_t extra = kRxDoubleDensity) {
    go(f, 0, extra);
    give(words);
    give(address);
    ASSERT_TRUE(waitFor(kRxDone));
  }

  kittest::ScratchFolder dir_{"rx-controller"};
  std::unique_ptr<RxController> rx_;
};

// Each sector function against one image: what ends with an error, with which code and
// status, and what the sector held.
TEST_F(RxTest, Rx11SectorFunctionsAndTheirErrors) {
  start(RxModel::rx11);
  insert(0, RxDensity::single, rxImageBytes(RxDensity::single));
  reset();
  EXPECT_EQ(db(), kRxesInitDone | kRxesDriveReady);
  EXPECT_EQ(errorCode(), 0020);  // INIT saw no diskette in drive 1
  struct Case {
    const char* what;
    int unit, track, sector;
    bool error;
    uint8_t code;
    uint16_t status;
  } cases[] = {
      {"first sector", 0, 0, 1, false, 0, kRxesInitDone | kRxesDriveReady},
      {"last sector", 0, 76, 26, false, 0, kRxesInitDone | kRxesDriveReady},
      {"track past 76", 0, 77, 1, true, 0040, kRxesInitDone | kRxesDriveReady},
      {"track 255", 0, 255, 1, true, 0040, kRxesInitDone | kRxesDriveReady},
      {"sector 0", 0, 3, 0, true, 0070, kRxesInitDone | kRxesDriveReady},
      {"sector 27", 0, 3, 27, true, 0070, kRxesInitDone | kRxesDriveReady},
      {"no diskette", 1, 1, 1, true, 0110, kRxesInitDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sectorFunction(kRxRead, c.unit, c.track, c.sector);
    EXPECT_EQ(bool(csr() & kRxError), c.error) << std::oct << csr();
    EXPECT_EQ(db(), c.status) << std::oct << db();
    EXPECT_EQ(errorCode(), c.code);
    if (!c.error) {
      const std::vector<uint8_t> bytes = emptyBytes();
      ASSERT_EQ(bytes.size(), 128u);
      for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(bytes[i], pattern(c.track, c.sector, i)) << i;
    }
  }
}

TEST_F(RxTest, Rx11WritesOneSectorAndAWriteLockedDriveRefuses) {
  start(RxModel::rx11);
  insert(0, RxDensity::single, rxImageBytes(RxDensity::single));
  insert(1, RxDensity::single, rxImageBytes(RxDensity::single), /*locked=*/true);
  reset();
  std::vector<uint8_t> data(128);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0200 + i);
  const std::vector<uint8_t> before0 = kittest::readBytes(imagePath(0));
  const std::vector<uint8_t> before1 = kittest::readBytes(imagePath(1));

  for (const RxFunction f : {kRxWrite, kRxWriteDeleted}) {
    fillBytes(data);
    EXPECT_FALSE(csr() & kRxError);
    sectorFunction(f, 0, 40, 13);
    EXPECT_FALSE(csr() & kRxError) << std::oct << csr();
    fillBytes(data);
    sectorFunction(f, 1, 40, 13);
    EXPECT_TRUE(csr() & kRxError);
    EXPECT_EQ(db() & kRxesWriteLocked, kRxesWriteLocked);
    EXPECT_EQ(errorCode(), 0100);
  }
  std::vector<uint8_t> expected = before0;
  std::copy(data.begin(), data.end(), expected.begin() + long(rxSectorOffset(40, 13, RxDensity::single)));
  EXPECT_EQ(kittest::readBytes(imagePath(0)), expected);
  EXPECT_EQ(kittest::readBytes(imagePath(1)), before1);

  // What was written reads back.
  sectorFunction(kRxRead, 0, 40, 13);
  EXPECT_EQ(emptyBytes(), data);
}

// SIMH leaves an image as short as the sectors it touched: the rest reads as zeros, a write
// there lengthens the file to no more than the diskette.
TEST_F(RxTest, AShortImageReadsZerosPastItsEndAndNeverGrowsPastTheDiskette) {
  start(RxModel::rx11);
  insert(0, RxDensity::single, 5000);
  reset();
  sectorFunction(kRxRead, 0, 76, 26);
  EXPECT_FALSE(csr() & kRxError);
  EXPECT_EQ(emptyBytes(), std::vector<uint8_t>(128, 0));
  fillBytes(std::vector<uint8_t>(128, 0xEE));
  sectorFunction(kRxWrite, 0, 76, 26);
  EXPECT_FALSE(csr() & kRxError);
  EXPECT_EQ(fs::file_size(imagePath(0)), rxImageBytes(RxDensity::single));
}

TEST_F(RxTest, Rx211SectorFunctionsDensityAndDma) {
  start(RxModel::rx211);
  insert(0, RxDensity::double_, rxImageBytes(RxDensity::double_));
  insert(1, RxDensity::single, rxImageBytes(RxDensity::single));
  reset();
  EXPECT_EQ(rx_->density(0), RxDensity::double_);
  EXPECT_EQ(rx_->density(1), RxDensity::single);
  const uint16_t ready = kRxesInitDone | kRxesDriveReady;
  struct Case {
    const char* what;
    int unit, track, sector;
    uint16_t density;
    uint8_t code;
    uint16_t status;
  } cases[] = {
      {"double density", 0, 2, 5, kRxDoubleDensity, 0, ready | kRxesDriveDensity},
      {"single density", 1, 76, 26, 0, 0, ready | kRxesUnitSelected},
      {"single on a double diskette", 0, 2, 5, 0, 0240,
       ready | kRxesDriveDensity | kRxesDensityError},
      {"double on a single diskette", 1, 2, 5, kRxDoubleDensity, 0240,
       ready | kRxesUnitSelected | kRxesDensityError},
      {"track past 76", 0, 77, 1, kRxDoubleDensity, 0040, ready | kRxesDriveDensity},
      {"sector 27", 0, 1, 27, kRxDoubleDensity, 0070, ready | kRxesDriveDensity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sectorFunction(kRxRead, c.unit, c.track, c.sector, c.density);
    EXPECT_EQ(bool(csr() & kRxError), c.code != 0) << std::oct << csr();
    EXPECT_EQ(db(), c.status) << std::oct << db();
    EXPECT_EQ(extendedStatus()[0], c.code);
    if (c.code == 0) {
      const uint16_t words = c.density ? 128 : 64;
      dma(kRxEmpty, words, 02000, c.density);
      EXPECT_FALSE(csr() & kRxError);
      for (uint32_t i = 0; i < words * 2u; ++i)
        ASSERT_EQ(zq::readByteRaw(uint16_t(02000 + i)), pattern(c.track, c.sector, i)) << i;
    }
  }
  // The function, drive, density and address bits are not read back; bit 11 names the RX02.
  go(kRxReadStatus, 1, kRxDoubleDensity | kRxExtendedAddress | kRxInterruptEnable);
  EXPECT_EQ(csr(), kRxRx02 | kRxInterruptEnable);
  ASSERT_TRUE(waitFor(kRxDone));
  EXPECT_EQ(csr(), kRxRx02 | kRxInterruptEnable | kRxDone);
}

// Fill and empty by DMA: a word count short of the sector (odd, too), past it, and memory
// that is not there (past 157777, and above 64 KiB through the extended address bits).
TEST_F(RxTest, Rx211DmaWordCountsAndNonExistentMemory) {
  start(RxModel::rx211);
  insert(0, RxDensity::double_, rxImageBytes(RxDensity::double_));
  reset();
  for (uint16_t i = 0; i < 256; ++i) zq::writeWordRaw(uint16_t(04000 + 2 * i), uint16_t(0100000 + i));

  // Three words fill the buffer; the rest of the written sector is zeros.
  dma(kRxFill, 3, 04000);
  EXPECT_FALSE(csr() & kRxError);
  sectorFunction(kRxWrite, 0, 10, 10, kRxDoubleDensity);
  EXPECT_FALSE(csr() & kRxError);
  const std::vector<uint8_t> image = kittest::readBytes(imagePath(0));
  const size_t at = size_t(rxSectorOffset(10, 10, RxDensity::double_));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + long(at), image.begin() + long(at) + 8),
            (std::vector<uint8_t>{0, 0200, 1, 0200, 2, 0200, 0, 0}));
  EXPECT_EQ(std::count(image.begin() + long(at) + 6, image.begin() + long(at) + 256, 0), 250);

  struct Case {
    const char* what;
    RxFunction f;
    uint16_t words, address, extra;
    uint16_t status;  // RXES bits beyond drive ready, density and init done
    uint8_t code, wordsLeft;
  } cases[] = {
      {"whole sector", kRxEmpty, 128, 04000, kRxDoubleDensity, 0, 0, 0},
      {"word count past a double sector", kRxEmpty, 129, 04000, kRxDoubleDensity,
       kRxesWordCountOverflow, 0230, 129},
      {"word count past a single sector", kRxFill, 65, 04000, 0, kRxesWordCountOverflow, 0230, 65},
      {"empty into the I/O page", kRxEmpty, 128, 0157700, kRxDoubleDensity,
       kRxesNonExistentMemory, 0, 96},
      {"fill from the I/O page", kRxFill, 10, 0160000, kRxDoubleDensity, kRxesNonExistentMemory,
       0, 10},
      {"empty past 64 KiB", kRxEmpty, 1, 0, kRxDoubleDensity | 0010000, kRxesNonExistentMemory,
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dma(c.f, c.words, c.address, c.extra);
    EXPECT_EQ(bool(csr() & kRxError), c.status != 0) << std::oct << csr();
    EXPECT_EQ(db() & ~(kRxesDriveReady | kRxesDriveDensity | kRxesInitDone), c.status)
        << std::oct << db();
    const std::array<uint8_t, 8> status = extendedStatus();
    EXPECT_EQ(status[0], c.code);
    EXPECT_EQ(status[1], c.wordsLeft);
  }
  // The words before the I/O page arrived.
  EXPECT_EQ(zq::readWordRaw(0157700), 0100000);
  EXPECT_EQ(zq::readWordRaw(0157704), 0100002);
  // The extended status itself goes to memory only: to the I/O page it is a DMA error.
  go(kRxReadErrorCode);
  give(0177000);
  ASSERT_TRUE(waitFor(kRxDone));
  EXPECT_TRUE(csr() & kRxError);
  EXPECT_TRUE(db() & kRxesNonExistentMemory);
}

TEST_F(RxTest, Rx211SetDensityErasesTheDisketteInTheNewDensity) {
  start(RxModel::rx211);
  insert(0, RxDensity::single, rxImageBytes(RxDensity::single));
  insert(1, RxDensity::double_, rxImageBytes(RxDensity::double_), /*locked=*/true);
  reset();
  struct Case {
    const char* what;
    int unit;
    uint16_t key;
    uint8_t code;
  } cases[] = {
      {"wrong key", 0, 0110, 0250},
      {"write-locked", 1, 0111, 0100},
      {"double density", 0, 0111, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    go(kRxSetDensity, c.unit, kRxDoubleDensity);
    give(c.key);
    ASSERT_TRUE(waitFor(kRxDone, 1 << 22));
    EXPECT_EQ(bool(csr() & kRxError), c.code != 0);
    EXPECT_EQ(extendedStatus()[0], c.code);
  }
  EXPECT_EQ(rx_->density(0), RxDensity::double_);
  EXPECT_EQ(kittest::readBytes(imagePath(0)), std::vector<uint8_t>(rxImageBytes(RxDensity::double_), 0));
  sectorFunction(kRxRead, 0, 76, 26, 0);
  EXPECT_EQ(errorCode(), 0240);  // now a double-density diskette
  sectorFunction(kRxRead, 0, 76, 26, kRxDoubleDensity);
  EXPECT_FALSE(csr() & kRxError);
}

// The medium in an RX02 drive from its image: by its size, and for an image shorter than a
// whole single-density diskette (SIMH writes only what was touched) by where RT-11's home
// block is, double density when it tells nothing.
TEST_F(RxTest, Rx02DriveTakesItsDensityFromTheImage) {
  struct Case {
    const char* what;
    uint64_t bytes;
    int homeBlock;  // 0 none, else written in the layout of 1 single, 2 double density
    RxDensity density;
  } cases[] = {
      {"whole RX02", rxImageBytes(RxDensity::double_), 0, RxDensity::double_},
      {"whole RX01", rxImageBytes(RxDensity::single), 0, RxDensity::single},
      {"longer than an RX01", rxImageBytes(RxDensity::single) + 512, 0, RxDensity::double_},
      {"short, RT-11 single density", 149632, 1, RxDensity::single},
      {"short, RT-11 double density", 155392, 2, RxDensity::double_},
      {"short, no RT-11 volume", 20000, 0, RxDensity::double_},
      {"empty", 0, 0, RxDensity::double_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(RxModel::rx211);
    std::vector<uint8_t> bytes(c.bytes, 0);
    if (c.homeBlock) {
      const RxDensity layout = c.homeBlock == 1 ? RxDensity::single : RxDensity::double_;
      const uint64_t at = rxRt11ByteOffset(1, 0760, layout);
      std::copy_n("DECRT11A", 8, bytes.begin() + long(at));
    }
    kittest::writeBytes(imagePath(0), bytes);
    const char* failure = nullptr;
    DriveImage image = DriveImage::open(imagePath(0).string(), failure);
    ASSERT_EQ(rx_->attachDrive(0, std::move(image)), "");
    EXPECT_EQ(rx_->density(0), c.density);
  }
  // Where RT-11 keeps its blocks on a diskette: 2:1 interleave, a skew of 6 a track, from
  // track 1 (what DEC's handlers do, and SIMH's images hold).
  EXPECT_EQ(rxRt11ByteOffset(0, 0, RxDensity::single), rxSectorOffset(1, 1, RxDensity::single));
  EXPECT_EQ(rxRt11ByteOffset(0, 130, RxDensity::single), rxSectorOffset(1, 3, RxDensity::single) + 2);
  EXPECT_EQ(rxRt11ByteOffset(3, 0, RxDensity::single), rxSectorOffset(1, 25, RxDensity::single));
  EXPECT_EQ(rxRt11ByteOffset(3, 128, RxDensity::single), rxSectorOffset(1, 2, RxDensity::single));
  EXPECT_EQ(rxRt11ByteOffset(6, 256, RxDensity::single), rxSectorOffset(2, 7, RxDensity::single));
  EXPECT_EQ(rxRt11ByteOffset(13, 0, RxDensity::double_), rxSectorOffset(2, 7, RxDensity::double_));
}

// An image larger than the controller's diskette would be read in a layout it does not
// have: it is refused with a message, and the drive has no diskette.
TEST_F(RxTest, AnImageLargerThanTheDisketteIsRefused) {
  struct Case {
    RxModel model;
    uint64_t bytes;
    const char* option;
  } cases[] = {
      {RxModel::rx11, rxImageBytes(RxDensity::single) + 1, "--dx0"},
      {RxModel::rx211, rxImageBytes(RxDensity::double_) + 512, "--dy0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    start(c.model);
    kittest::writeBytes(imagePath(0), std::vector<uint8_t>(c.bytes, 1));
    const char* failure = nullptr;
    const std::string message = rx_->attachDrive(0, DriveImage::open(imagePath(0).string(), failure));
    EXPECT_EQ(message.rfind(std::string("zq: ") + c.option + ": the image is larger than", 0), 0u) << message;
    EXPECT_EQ(message.back(), '\n');
    reset();
    sectorFunction(kRxRead, 0, 1, 1, c.model == RxModel::rx211 ? kRxDoubleDensity : 0);
    EXPECT_EQ(errorCode(), 0110);
  }
}

// INIT and RESET end what is going on; INIT finds drive 0 at track 1 (the extended status
// shows where the heads are). The interrupt comes when a function ends with IE set, or when
// IE is set while DONE is, and never inside the access that started the function.
TEST_F(RxTest, InitResetAndTheInterrupt) {
  for (const RxModel model : {RxModel::rx11, RxModel::rx211}) {
    SCOPED_TRACE(model == RxModel::rx11 ? "RX11" : "RX211");
    start(model);
    reset();  // no diskette in drive 0: its code, but no error (RT-11 retries with INIT)
    EXPECT_FALSE(csr() & kRxError);
    EXPECT_EQ(errorCode(), 0010);
    insert(0, RxDensity::single, rxImageBytes(RxDensity::single));
    reset();
    EXPECT_FALSE(csr() & kRxError);

    // A read abandoned after its sector: INIT, then RESET, each end it with DONE.
    for (const bool byReset : {false, true}) {
      go(kRxRead);
      give(3);
      ASSERT_TRUE(waitFor(kRxTransferRequest));
      if (byReset) {
        zq::resetDevices();
      } else {
        zq::ioPageWrite(kRxcs, kRxInit);
      }
      EXPECT_EQ(csr() & (kRxDone | kRxTransferRequest), 0);
      ASSERT_TRUE(waitFor(kRxDone));
      EXPECT_EQ(db() & kRxesInitDone, kRxesInitDone);
    }
    if (model == RxModel::rx211) {
      const std::array<uint8_t, 8> status = extendedStatus();
      EXPECT_EQ(status[2], 1);  // drive 0's head
      EXPECT_EQ(status[3], 0);
    }

    const auto requesting = [] {
      // The interrupt is taken at the next check with the processor at priority 0.
      zq::setPsw(0);
      zq::cpu.registers[zq::kSP] = 01000;
      zq::writeWordRaw(kVectorRx, 06000);
      zq::writeWordRaw(kVectorRx + 2, 0340);
      for (int i = 0; i < 200; ++i) {
        zq::serviceDevices();
        if (zq::cpu.registers[zq::kPC] == 06000) return true;
      }
      return false;
    };
    // Done already, IE set: the interrupt follows.
    zq::cpu.registers[zq::kPC] = 0;
    zq::ioPageWrite(kRxcs, kRxInterruptEnable);
    EXPECT_TRUE(requesting());
    // Set again, no new one.
    zq::cpu.registers[zq::kPC] = 0;
    zq::ioPageWrite(kRxcs, kRxInterruptEnable);
    EXPECT_FALSE(requesting());
    // A function with IE: no interrupt until it has ended.
    zq::cpu.registers[zq::kPC] = 0;
    zq::setPsw(0340);
    go(kRxReadStatus, 0, kRxInterruptEnable);
    EXPECT_FALSE(csr() & kRxDone);
    ASSERT_TRUE(waitFor(kRxDone));
    EXPECT_TRUE(requesting());
    // IE cleared takes the request back.
    zq::cpu.registers[zq::kPC] = 0;
    zq::setPsw(0340);
    go(kRxReadStatus, 0, kRxInterruptEnable);
    ASSERT_TRUE(waitFor(kRxDone));
    zq::ioPageWrite(kRxcs, 0);
    EXPECT_FALSE(requesting());
  }
}

// DEC's boot ROMs through the controller: the RX11's reads sector 1 of track 1, the RX211's
// sectors 1, 3, 5 and 7 in the diskette's density, to 000000.
TEST_F(RxTest, BootReadsWhatTheRomsRead) {
  struct Case {
    const char* what;
    RxModel model;
    RxDensity density;
    uint32_t bytes;
  } cases[] = {
      {"RX11", RxModel::rx11, RxDensity::single, 128},
      {"RX211, double density", RxModel::rx211, RxDensity::double_, 1024},
      {"RX211, single density", RxModel::rx211, RxDensity::single, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.model);
    insert(1, c.density, rxImageBytes(c.density));
    zq::startProcessor();
    for (uint32_t i = 0; i < 2048; i += 2) zq::writeWordRaw(uint16_t(i), 0177777);
    ASSERT_TRUE(rx_->bootRead(1));
    const uint32_t size = rxSectorBytes(c.density);
    for (uint32_t i = 0; i < c.bytes; ++i)
      ASSERT_EQ(zq::readByteRaw(uint16_t(i)), pattern(1, int(i / size) * 2 + 1, i % size)) << i;
    EXPECT_EQ(zq::readWordRaw(uint16_t(c.bytes)), 0177777);
    EXPECT_FALSE(rx_->bootRead(0));  // no diskette there
  }
}

}  // namespace
