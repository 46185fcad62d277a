// The RL11/RLV12 through its registers: every function and error against images made here.
#include "rl11.h"

#include <cstring>

#include "controller_test_support.h"

namespace {

using zq::dec::Rl11;
using dectest::patternWord;
namespace fs = std::filesystem;

constexpr uint16_t cmd(int drive, Rl11::Function f, uint16_t more = 0) {
  return uint16_t(drive << 8 | f << 1 | more);
}
// A disk address: cylinder, head, sector.
constexpr uint16_t rlda(int cylinder, int head, int sector) {
  return uint16_t(cylinder << 7 | head << 6 | sector);
}
constexpr uint32_t byteOf(int cylinder, int head, int sector) {
  return uint32_t((cylinder * 2 + head) * 40 + sector) * 256;
}
constexpr uint16_t kLocked = Rl11::kLockOn | Rl11::kBrushesHome | Rl11::kHeadsOut;

class Rl11Test : public dectest::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    rl_.attachToBus();
    rl01_ = makeImage("rl01.dsk", Rl11::kRl01Bytes);
    EXPECT_EQ(rl_.attachDrive(0, open(rl01_)), "");
    // The size SIMH leaves some RL02s at: still an RL02, zeros past the file's end.
    EXPECT_EQ(rl_.attachDrive(1, open(makeImage("rl02.dsk", 10478080, true))), "");
    rl_.attachDriveWithoutPack(2);
    // drive 3: not given
    zq::resetDevices();
  }

  // Starts a function and lets it run until the controller is ready; the calls it took.
  int run(uint16_t cs) {
    zq::ioPageWrite(Rl11::kRlcs, cs);
    return serviceUntil(Rl11::kRlcs, Rl11::kControllerReady);
  }
  uint16_t status(int drive, bool resetErrors = false) {
    zq::ioPageWrite(Rl11::kRlda, uint16_t(03 | (resetErrors ? Rl11::kResetErrors : 0)));
    EXPECT_GE(run(cmd(drive, Rl11::getStatus)), 0);
    return zq::ioPageRead(Rl11::kRlmp);
  }
  uint16_t header(int drive) {
    EXPECT_GE(run(cmd(drive, Rl11::readHeader)), 0);
    return zq::ioPageRead(Rl11::kRlmp);
  }
  // A seek by `cylinders` (negative: outward) to head `head`.
  int seek(int drive, int cylinders, int head) {
    const uint16_t difference = uint16_t(std::abs(cylinders) << 7 | head << 4 | 1 |
                                         (cylinders > 0 ? Rl11::kSeekInward : 0));
    zq::ioPageWrite(Rl11::kRlda, difference);
    return run(cmd(drive, Rl11::seek));
  }
  int transfer(int drive, Rl11::Function f, uint16_t da, uint16_t ba, int words) {
    zq::ioPageWrite(Rl11::kRlda, da);
    zq::ioPageWrite(Rl11::kRlba, ba);
    zq::ioPageWrite(Rl11::kRlmp, uint16_t(-words));
    return run(cmd(drive, f));
  }
  uint16_t errors() { return word(Rl11::kRlcs) & 0176000; }

  Rl11 rl_;
  fs::path rl01_;
};

TEST_F(Rl11Test, StatusOfEachKindOfDrive) {
  EXPECT_EQ(status(0), kLocked);
  EXPECT_EQ(word(Rl11::kRlcs), cmd(0, Rl11::getStatus) | Rl11::kControllerReady | Rl11::kDriveReady);
  EXPECT_EQ(status(1, true), kLocked | Rl11::kRl02 | Rl11::kWriteLock);
  EXPECT_TRUE(rl_.isRl02(1));
  EXPECT_FALSE(rl_.isRl02(0));
  EXPECT_EQ(status(2, true), Rl11::kBrushesHome);  // no cartridge: not spun up
  EXPECT_EQ(word(Rl11::kRlcs) & Rl11::kDriveReady, 0);
  EXPECT_EQ(status(3), Rl11::kDriveSelectError);
  EXPECT_EQ(errors(), Rl11::kError | Rl11::kDriveError | Rl11::kOperationIncomplete);
  // Get status without its marker bit is refused.
  zq::ioPageWrite(Rl11::kRlda, 0);
  run(cmd(0, Rl11::getStatus));
  EXPECT_EQ(errors(), Rl11::kError | Rl11::kOperationIncomplete);
}

TEST_F(Rl11Test, SeeksAreRelativeAndClampedAtTheLastCylinder) {
  status(0, true);
  status(1, true);
  EXPECT_EQ(header(0), rlda(0, 0, 0));
  EXPECT_EQ(header(0), rlda(0, 0, 1));  // the next sector comes under the heads
  ASSERT_GE(seek(0, 100, 1), 0);
  EXPECT_EQ(header(0), rlda(100, 1, 0));
  ASSERT_GE(seek(0, -30, 0), 0);
  EXPECT_EQ(header(0), rlda(70, 0, 0));
  ASSERT_GE(seek(0, 400, 0), 0);  // an RL01 has 256 cylinders
  EXPECT_EQ(header(0), rlda(255, 0, 0));
  ASSERT_GE(seek(1, 511, 1), 0);  // an RL02 512
  EXPECT_EQ(header(1), rlda(511, 1, 0));
  ASSERT_GE(seek(0, -500, 0), 0);
  EXPECT_EQ(header(0), rlda(0, 0, 0));
  // A seek without a cartridge times out.
  seek(2, 5, 0);
  EXPECT_EQ(errors(), Rl11::kError | Rl11::kOperationIncomplete);
  EXPECT_EQ(status(2) & Rl11::kSeekTimeOut, Rl11::kSeekTimeOut);
}

TEST_F(Rl11Test, TransfersAndTheirErrors) {
  status(0, true);
  status(1, true);
  ASSERT_GE(seek(0, 10, 1), 0);
  ASSERT_GE(seek(1, 511, 1), 0);
  struct Case {
    const char* what;
    int drive;
    Rl11::Function function;
    uint16_t da, ba;
    int words;
    uint16_t errors;
    uint16_t mpAfter, baAfter, daAfter;
    int wordsRead;  // of the image at the address, at 010000 (-1: no check)
    bool zeros;     // the words read are zeros (past a short image's end)
  } cases[] = {
      {"read two sectors", 0, Rl11::read, rlda(10, 1, 4), 010000, 256, 0, 0, 011000,
       rlda(10, 1, 6), 256, false},
      {"an odd word count reads only those words", 0, Rl11::read, rlda(10, 1, 7), 010000, 5, 0,
       0, 010012, rlda(10, 1, 8), 5, false},
      {"a transfer stops at the track's end", 0, Rl11::read, rlda(10, 1, 39), 010000, 256,
       Rl11::kError | Rl11::kOperationIncomplete, uint16_t(-128), 010400, rlda(10, 1, 40), 128,
       false},
      {"the heads on another cylinder: header not found", 0, Rl11::read, rlda(11, 1, 0), 010000,
       128, Rl11::kError | Rl11::kHeaderNotFound, uint16_t(-128), 010000, rlda(11, 1, 0), -1,
       false},
      {"the heads on another surface: header not found", 0, Rl11::read, rlda(10, 0, 0), 010000,
       128, Rl11::kError | Rl11::kHeaderNotFound, uint16_t(-128), 010000, rlda(10, 0, 0), -1,
       false},
      {"sector 40 does not exist", 0, Rl11::read, rlda(10, 1, 40), 010000, 128,
       Rl11::kError | Rl11::kHeaderNotFound, uint16_t(-128), 010000, rlda(10, 1, 40), -1, false},
      {"a short RL02 reads zeros on its last track", 1, Rl11::read, rlda(511, 1, 20), 010000,
       128, 0, 0, 010400, rlda(511, 1, 21), 128, true},
      {"a write to a write-locked drive", 1, Rl11::write, rlda(511, 1, 0), 010000, 128,
       Rl11::kError | Rl11::kDriveError, uint16_t(-128), 010000, rlda(511, 1, 0), -1, false},
      {"a drive without a cartridge", 2, Rl11::read, rlda(0, 0, 0), 010000, 128,
       Rl11::kError | Rl11::kOperationIncomplete, uint16_t(-128), 010000, rlda(0, 0, 0), -1,
       false},
      {"a drive not given", 3, Rl11::read, rlda(0, 0, 0), 010000, 128,
       Rl11::kError | Rl11::kDriveError | Rl11::kOperationIncomplete, uint16_t(-128), 010000,
       rlda(0, 0, 0), -1, false},
      {"non-existent memory at the I/O page", 0, Rl11::read, rlda(10, 1, 0), 0157600, 256,
       Rl11::kError | Rl11::kNonExistentMemory | Rl11::kOperationIncomplete, uint16_t(-192), 0160000,
       rlda(10, 1, 1), -1, false},
      {"write check of equal data", 0, Rl11::writeCheck, rlda(10, 1, 4), 010000, 128, 0, 0,
       010400, rlda(10, 1, 5), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(zq::memory + 010000, 0252, 010000);
    if (c.function == Rl11::writeCheck)
      for (int i = 0; i < 128; ++i)
        poke(uint16_t(010000 + 2 * i), patternWord(byteOf(10, 1, 4) + 2 * i));
    ASSERT_GE(transfer(c.drive, c.function, c.da, c.ba, c.words), 0) << "never ready";
    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(word(Rl11::kRlmp), c.mpAfter);
    EXPECT_EQ(word(Rl11::kRlba), c.baAfter);
    EXPECT_EQ(word(Rl11::kRlda), c.daAfter);
    if (c.wordsRead >= 0) {
      const uint32_t from = byteOf(c.da >> 7, (c.da >> 6) & 1, c.da & 077);
      for (int i = 0; i < 300; ++i) {
        const uint16_t expected =
            i < c.wordsRead ? (c.zeros ? 0 : patternWord(from + 2 * i)) : 0125252;
        ASSERT_EQ(word(uint16_t(010000 + 2 * i)), expected) << "word " << i;
      }
    }
  }
  // The extension bits (RLCS 5-4, RLBAE 5-0): any address past 64 KiB is no memory.
  zq::ioPageWrite(Rl11::kRlda, rlda(10, 1, 0));
  zq::ioPageWrite(Rl11::kRlba, 0);
  zq::ioPageWrite(Rl11::kRlmp, uint16_t(-128));
  zq::ioPageWrite(Rl11::kRlbae, 1);
  EXPECT_EQ(word(Rl11::kRlcs) & Rl11::kMemoryExtension, 020);
  run(cmd(0, Rl11::read, 020));
  EXPECT_EQ(errors(), Rl11::kError | Rl11::kNonExistentMemory | Rl11::kOperationIncomplete);
  // Write check of different data: a CRC error.
  std::memset(zq::memory + 010000, 0252, 0400);
  transfer(0, Rl11::writeCheck, rlda(10, 1, 4), 010000, 128);
  EXPECT_EQ(errors(), Rl11::kError | Rl11::kCrcError);
  // The write-locked drive's status tells why.
  EXPECT_EQ(status(1) & (Rl11::kWriteGateError | Rl11::kWriteLock),
            Rl11::kWriteGateError | Rl11::kWriteLock);
}

TEST_F(Rl11Test, WritesFillTheirLastSectorAndNeverGrowTheImage) {
  status(0, true);
  ASSERT_GE(seek(0, 255, 1), 0);
  for (int i = 0; i < 300; ++i) poke(uint16_t(020000 + 2 * i), uint16_t(0150000 + i));
  ASSERT_GE(transfer(0, Rl11::write, rlda(255, 1, 38), 020000, 130), 0);
  EXPECT_EQ(errors(), 0);
  const std::vector<uint8_t> bytes = kittest::readBytes(rl01_);
  ASSERT_EQ(bytes.size(), Rl11::kRl01Bytes);
  auto at = [&](uint32_t offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); };
  const uint32_t from = byteOf(255, 1, 38);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(at(from + 2 * i), i < 130 ? 0150000 + i : 0) << i;
  EXPECT_EQ(at(from - 2), patternWord(from - 2));
  // Past the last track: the heads cannot get there, so the header is not found.
  ASSERT_GE(transfer(0, Rl11::write, rlda(256, 0, 0), 020000, 128), 0);
  EXPECT_EQ(errors(), Rl11::kError | Rl11::kHeaderNotFound);
  EXPECT_EQ(fs::file_size(rl01_), Rl11::kRl01Bytes);
}

TEST_F(Rl11Test, InterruptsAndReset) {
  status(0, true);
  zq::ioPageWrite(Rl11::kRlda, rlda(0, 0, 2));
  zq::ioPageWrite(Rl11::kRlba, 010000);
  zq::ioPageWrite(Rl11::kRlmp, uint16_t(-128));
  zq::ioPageWrite(Rl11::kRlcs, cmd(0, Rl11::read, Rl11::kInterruptEnable));
  EXPECT_EQ(word(Rl11::kRlcs) & Rl11::kControllerReady, 0);
  EXPECT_EQ(word(010000), 0);
  ASSERT_TRUE(interruptTaken(Rl11::kVector));
  EXPECT_EQ(word(010000), patternWord(byteOf(0, 0, 2)));
  EXPECT_FALSE(interruptTaken(Rl11::kVector));
  // RESET in the middle of a read: ready, nothing moved, no interrupt.
  std::memset(zq::memory + 010000, 0, 01000);
  zq::ioPageWrite(Rl11::kRlmp, uint16_t(-128));
  zq::ioPageWrite(Rl11::kRlcs, cmd(0, Rl11::read, Rl11::kInterruptEnable));
  zq::resetDevices();
  EXPECT_EQ(word(Rl11::kRlcs) & ~Rl11::kDriveReady, Rl11::kControllerReady);
  EXPECT_FALSE(interruptTaken(Rl11::kVector));
  EXPECT_EQ(word(010000), 0);
  // RESET during a seek: the heads arrive all the same.
  seek(0, 0, 0);
  zq::ioPageWrite(Rl11::kRlda, uint16_t(50 << 7 | Rl11::kSeekInward | 1));
  zq::ioPageWrite(Rl11::kRlcs, cmd(0, Rl11::seek));
  zq::resetDevices();
  EXPECT_EQ(word(Rl11::kRlcs) & Rl11::kDriveReady, Rl11::kDriveReady);
}

TEST_F(Rl11Test, BootsAsTheRomDoes) {
  ASSERT_GE(seek(0, 0, 0), 0);  // the ROM finds the heads wherever they are
  status(0, true);
  seek(0, 77, 1);
  ASSERT_TRUE(zq::dec::bootFrom(rl_, 0));
  EXPECT_EQ(word(0), patternWord(0));
  EXPECT_EQ(word(0776), patternWord(0776));
  EXPECT_EQ(word(01000), 0);
  EXPECT_EQ(zq::cpu.registers[0], 0);
  EXPECT_EQ(zq::cpu.registers[1], Rl11::kRlcs);
  EXPECT_FALSE(zq::dec::bootFrom(rl_, 2));
}

}  // namespace
