// The RK11 through its registers: every function and error against images made here.
#include "rk11.h"

#include <cstring>

#include "controller_test_support.h"
#include "host_activity.h"

namespace {

using zq::dec::Rk11;
using dectest::patternWord;
namespace fs = std::filesystem;

constexpr uint16_t kGo = Rk11::kGo;
constexpr uint16_t fn(Rk11::Function f) { return uint16_t(f << 1 | kGo); }
// RKDA of drive, cylinder, surface, sector.
constexpr uint16_t da(int drive, int cylinder, int surface, int sector) {
  return uint16_t(drive << 13 | cylinder << 5 | surface << 4 | sector);
}
constexpr uint32_t blockOf(int cylinder, int surface, int sector) {
  return uint32_t((cylinder * 2 + surface) * 12 + sector);
}

class Rk11Test : public dectest::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    rk_.attachToBus();
    image0_ = makeImage("rk0.dsk", Rk11::kImageBytes);
    EXPECT_EQ(rk_.attachDrive(0, open(image0_)), "");
    EXPECT_EQ(rk_.attachDrive(1, open(makeImage("locked.dsk", Rk11::kImageBytes, true))), "");
    rk_.attachDriveWithoutPack(2);                  // given, its image not opened
    // drive 3: not given at all
    EXPECT_EQ(rk_.attachDrive(4, open(makeImage("short.dsk", 100 * 512))), "");
    zq::resetDevices();
  }

  // Starts a function and lets it run to ready; the service calls it took.
  int run(uint16_t rkda, uint16_t rkba, uint16_t rkwc, uint16_t rkcs) {
    zq::ioPageWrite(Rk11::kRkda, rkda);
    zq::ioPageWrite(Rk11::kRkba, rkba);
    zq::ioPageWrite(Rk11::kRkwc, rkwc);
    zq::ioPageWrite(Rk11::kRkcs, rkcs);
    return serviceUntil(Rk11::kRkcs, Rk11::kReady);
  }

  Rk11 rk_;
  fs::path image0_;
};

TEST_F(Rk11Test, FunctionsAndErrors) {
  struct Case {
    const char* what;
    uint16_t rkda, rkba, rkwc, rkcs;
    uint16_t rker;                 // after the function
    uint16_t wcAfter, baAfter, daAfter;
    int wordsRead;                 // words of the image now at 010000 (read), -1: none
    uint32_t fromBlock;
  } cases[] = {
      {"read one block", da(0, 0, 0, 5), 010000, uint16_t(-256), fn(Rk11::read), 0, 0, 011000,
       da(0, 0, 0, 6), 256, 5},
      {"read across a surface and a cylinder", da(0, 7, 1, 11), 010000, uint16_t(-512),
       fn(Rk11::read), 0, 0, 012000, da(0, 8, 0, 1), 512, blockOf(7, 1, 11)},
      {"an odd word count reads only those words", da(0, 1, 0, 0), 010000, uint16_t(-3),
       fn(Rk11::read), 0, 0, 010006, da(0, 1, 0, 1), 3, blockOf(1, 0, 0)},
      {"a short image reads zeros past its end and is still an RK05", da(4, 202, 1, 11), 010000,
       uint16_t(-256), fn(Rk11::read), 0, 0, 011000, da(4, 203, 0, 0), 256, 0},
      {"past the last block: overrun", da(0, 202, 1, 11), 010000, uint16_t(-512), fn(Rk11::read),
       Rk11::kOverrun, uint16_t(-256), 011000, da(0, 203, 0, 0), 256, 4871},
      {"cylinder 203 does not exist", da(0, 203, 0, 0), 010000, uint16_t(-256), fn(Rk11::read),
       Rk11::kNonExistentCylinder, uint16_t(-256), 010000, da(0, 203, 0, 0), -1, 0},
      {"sector 12 does not exist", da(0, 0, 0, 12), 010000, uint16_t(-256), fn(Rk11::read),
       Rk11::kNonExistentSector, uint16_t(-256), 010000, da(0, 0, 0, 12), -1, 0},
      {"a drive not given", da(3, 0, 0, 0), 010000, uint16_t(-256), fn(Rk11::read),
       Rk11::kNonExistentDrive, uint16_t(-256), 010000, da(3, 0, 0, 0), -1, 0},
      {"a drive without its pack", da(2, 0, 0, 0), 010000, uint16_t(-256), fn(Rk11::read),
       Rk11::kDriveError, uint16_t(-256), 010000, da(2, 0, 0, 0), -1, 0},
      {"a write to a write-locked drive", da(1, 0, 0, 0), 010000, uint16_t(-256),
       fn(Rk11::write), Rk11::kWriteLockError, uint16_t(-256), 010000, da(1, 0, 0, 0), -1, 0},
      {"non-existent memory at the I/O page", da(0, 0, 0, 0), 0157000, uint16_t(-1024),
       fn(Rk11::read), Rk11::kNonExistentMemory, uint16_t(-1024 + 0400), 0160000,
       da(0, 0, 0, 1), -1, 0},
      {"non-existent memory past 64 KiB", da(0, 0, 0, 0), 0, uint16_t(-256),
       uint16_t(fn(Rk11::read) | 020), Rk11::kNonExistentMemory, uint16_t(-256), 0, da(0, 0, 0, 0),
       -1, 0},
      {"read check", da(0, 0, 0, 3), 010000, uint16_t(-256), fn(Rk11::readCheck), 0, 0, 011000,
       da(0, 0, 0, 4), -1, 0},
      {"a format read gives each sector's cylinder", da(0, 9, 1, 0), 010000, uint16_t(-2),
       uint16_t(fn(Rk11::read) | Rk11::kFormat), 0, 0, 010004, da(0, 9, 1, 2), -1, 0},
      {"format with a seek: programming error", da(0, 0, 0, 0), 010000, 0,
       uint16_t(fn(Rk11::seek) | Rk11::kFormat), Rk11::kProgrammingError, 0, 010000,
       da(0, 0, 0, 0), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(zq::memory + 010000, 0252, 020000);
    ASSERT_EQ(run(0, 0, 0, fn(Rk11::controlReset)), 0);
    const int calls = run(c.rkda, c.rkba, c.rkwc, c.rkcs);
    ASSERT_GE(calls, 0) << "never ready";
    const uint16_t rkcs = word(Rk11::kRkcs);
    EXPECT_EQ(word(Rk11::kRker), c.rker);
    EXPECT_EQ(bool(rkcs & Rk11::kError), c.rker != 0);
    EXPECT_EQ(bool(rkcs & Rk11::kHardError), (c.rker & 0177740) != 0);
    EXPECT_EQ(word(Rk11::kRkwc), c.wcAfter);
    EXPECT_EQ(word(Rk11::kRkba), c.baAfter);
    EXPECT_EQ(word(Rk11::kRkda), c.daAfter);
    if (c.wordsRead >= 0) {
      for (int i = 0; i < 512; ++i) {
        const uint16_t expected =
            i < c.wordsRead ? (c.rkda >> 13 == 4 ? 0 : patternWord(c.fromBlock * 512 + 2 * i))
                            : 0125252;
        ASSERT_EQ(word(uint16_t(010000 + 2 * i)), expected) << "word " << i;
      }
    }
  }
  // The format read's words are the headers' cylinders.
  run(da(0, 9, 1, 0), 010000, uint16_t(-2), uint16_t(fn(Rk11::read) | Rk11::kFormat));
  EXPECT_EQ(word(010000), 9 << 5);
  EXPECT_EQ(word(010002), 9 << 5);
}

TEST_F(Rk11Test, WritesChangeOnlyTheirSectorsAndNeverGrowTheImage) {
  for (int i = 0; i < 300; ++i) poke(uint16_t(020000 + 2 * i), uint16_t(0160000 + i));
  // Three words: the rest of the sector is written as zeros.
  ASSERT_GE(run(da(0, 3, 0, 2), 020000, uint16_t(-3), fn(Rk11::write)), 0);
  EXPECT_EQ(word(Rk11::kRker), 0);
  // The last sector of the cartridge, then an attempt past it.
  ASSERT_GE(run(da(0, 202, 1, 11), 020000, uint16_t(-300), fn(Rk11::write)), 0);
  EXPECT_EQ(word(Rk11::kRker), Rk11::kOverrun);
  const std::vector<uint8_t> bytes = kittest::readBytes(image0_);
  ASSERT_EQ(bytes.size(), Rk11::kImageBytes);
  auto at = [&](uint32_t offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); };
  const uint32_t sector = blockOf(3, 0, 2) * 512;
  for (uint32_t i = 0; i < 256; ++i)
    ASSERT_EQ(at(sector + 2 * i), i < 3 ? 0160000 + i : 0) << i;
  EXPECT_EQ(at(sector + 512), patternWord(sector + 512));  // the next sector untouched
  EXPECT_EQ(at(sector - 2), patternWord(sector - 2));
  EXPECT_EQ(at(4871 * 512 + 2 * 255), 0160000 + 255);

  // Write check: equal, then one word different (a soft error: ERR without HE). Hard errors
  // stay until a control reset.
  ASSERT_GE(run(0, 0, 0, fn(Rk11::controlReset)), 0);
  ASSERT_GE(run(da(0, 3, 0, 2), 020000, uint16_t(-3), fn(Rk11::writeCheck)), 0);
  EXPECT_EQ(word(Rk11::kRker), 0);
  poke(020002, 1);
  ASSERT_GE(run(da(0, 3, 0, 2), 020000, uint16_t(-3), fn(Rk11::writeCheck)), 0);
  EXPECT_EQ(word(Rk11::kRker), Rk11::kWriteCheckError);
  EXPECT_EQ(word(Rk11::kRkcs) & (Rk11::kError | Rk11::kHardError), Rk11::kError);
}


// A transfer that runs into the I/O page moves every word below it, in either direction, and
// nothing more: a read fills memory up to 157776, a write puts those words on the disk.
TEST_F(Rk11Test, ATransferIntoTheIoPageMovesTheWordsBelowIt) {
  std::memset(zq::memory + 0157000, 0, 01000);
  ASSERT_GE(run(da(0, 0, 0, 4), 0157002, uint16_t(-1024), fn(Rk11::read)), 0);
  EXPECT_EQ(word(Rk11::kRker), Rk11::kNonExistentMemory);
  EXPECT_EQ(word(Rk11::kRkwc), uint16_t(-1024 + 0377));
  EXPECT_EQ(word(Rk11::kRkba), 0160000);
  EXPECT_EQ(word(0157000), 0) << "below the buffer";
  for (uint32_t i = 0; i < 0377; ++i)
    ASSERT_EQ(word(uint16_t(0157002 + 2 * i)), patternWord(4 * 512 + 2 * i)) << i;

  for (int i = 0; i < 0400; ++i) poke(uint16_t(0157000 + 2 * i), uint16_t(070000 + i));
  ASSERT_GE(run(0, 0, 0, fn(Rk11::controlReset)), 0);
  ASSERT_GE(run(da(0, 5, 0, 0), 0157400, uint16_t(-512), fn(Rk11::write)), 0);
  EXPECT_EQ(word(Rk11::kRker), Rk11::kNonExistentMemory);
  EXPECT_EQ(word(Rk11::kRkwc), uint16_t(-512 + 0200));
  const std::vector<uint8_t> bytes = kittest::readBytes(image0_);
  auto at = [&](uint32_t offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); };
  const uint32_t sector = blockOf(5, 0, 0) * 512;
  for (uint32_t i = 0; i < 256; ++i)
    ASSERT_EQ(at(sector + 2 * i), i < 0200 ? 070200 + i : 0) << i;
  EXPECT_EQ(at(sector + 512), patternWord(sector + 512)) << "the next sector untouched";
}
TEST_F(Rk11Test, WriteLockedDrivesAndTheWriteLockFunction) {
  const std::vector<uint8_t> before = kittest::readBytes(dir_ / "locked.dsk");
  ASSERT_GE(run(da(1, 0, 0, 0), 020000, uint16_t(-256), fn(Rk11::write)), 0);
  EXPECT_EQ(word(Rk11::kRker), Rk11::kWriteLockError);
  EXPECT_EQ(kittest::readBytes(dir_ / "locked.dsk"), before);
  // RKDS of the selected drive.
  struct Status {
    int drive;
    uint16_t rkds;  // without the sector counter and on-sector bits
  } statuses[] = {
      {0, Rk11::kRk05 | Rk11::kSectorCounterOk | Rk11::kDriveReady | Rk11::kReadWriteSeekReady},
      {1, Rk11::kRk05 | Rk11::kSectorCounterOk | Rk11::kDriveReady | Rk11::kReadWriteSeekReady |
              Rk11::kWriteLocked},
      {2, Rk11::kRk05 | Rk11::kSectorCounterOk | Rk11::kReadWriteSeekReady},
      {3, 0},
  };
  for (const Status& s : statuses) {
    run(0, 0, 0, fn(Rk11::controlReset));
    zq::ioPageWrite(Rk11::kRkda, da(s.drive, 0, 0, 0));
    EXPECT_EQ(zq::ioPageRead(Rk11::kRkds) & ~037, s.rkds) << "drive " << s.drive;
  }
  // The write lock function locks drive 0 until a drive reset.
  run(0, 0, 0, fn(Rk11::controlReset));
  ASSERT_GE(run(da(0, 0, 0, 0), 0, 0, fn(Rk11::writeLock)), 0);
  EXPECT_EQ(word(Rk11::kRkds) & Rk11::kWriteLocked, Rk11::kWriteLocked);
  ASSERT_GE(run(da(0, 0, 0, 0), 020000, uint16_t(-256), fn(Rk11::write)), 0);
  EXPECT_EQ(word(Rk11::kRker), Rk11::kWriteLockError);
  run(0, 0, 0, fn(Rk11::controlReset));
  ASSERT_GE(run(da(0, 0, 0, 0), 0, 0, fn(Rk11::driveReset)), 0);
  ASSERT_GE(serviceUntil(Rk11::kRkcs, Rk11::kSearchComplete), 0);
  ASSERT_GE(run(da(0, 0, 0, 0), 020000, uint16_t(-256), fn(Rk11::write)), 0);
  EXPECT_EQ(word(Rk11::kRker), 0);
}

// A seek: ready at once with its interrupt, then search complete with a second interrupt
// naming the drive in RKDS; RT-11's handler relies on both.
TEST_F(Rk11Test, SeekInterruptsTwice) {
  zq::ioPageWrite(Rk11::kRkda, da(4, 100, 0, 0));
  zq::ioPageWrite(Rk11::kRkcs, uint16_t(fn(Rk11::seek) | Rk11::kInterruptEnable));
  EXPECT_EQ(word(Rk11::kRkcs), Rk11::kReady | Rk11::kInterruptEnable | 010);
  EXPECT_EQ(word(Rk11::kRkds) & Rk11::kReadWriteSeekReady, 0);  // the drive is moving
  EXPECT_EQ(zq::functionsInProgress, 1);
  ASSERT_TRUE(interruptTaken(Rk11::kVector));
  EXPECT_EQ(word(Rk11::kRkcs) & Rk11::kSearchComplete, 0);
  ASSERT_TRUE(interruptTaken(Rk11::kVector));
  EXPECT_EQ(word(Rk11::kRkcs), Rk11::kReady | Rk11::kInterruptEnable | 010 | Rk11::kSearchComplete);
  EXPECT_EQ(word(Rk11::kRkds) >> 13, 4);
  EXPECT_EQ(zq::functionsInProgress, 0);
  EXPECT_FALSE(interruptTaken(Rk11::kVector));
}

TEST_F(Rk11Test, ATransferEndsAfterItsInstructionAndInterruptsOnce) {
  zq::ioPageWrite(Rk11::kRkda, da(0, 0, 0, 1));
  zq::ioPageWrite(Rk11::kRkba, 010000);
  zq::ioPageWrite(Rk11::kRkwc, uint16_t(-256));
  zq::ioPageWrite(Rk11::kRkcs, uint16_t(fn(Rk11::read) | Rk11::kInterruptEnable));
  EXPECT_EQ(word(Rk11::kRkcs) & Rk11::kReady, 0);  // in progress until a later service call
  EXPECT_EQ(word(010000), 0);
  ASSERT_TRUE(interruptTaken(Rk11::kVector));
  EXPECT_EQ(word(010000), patternWord(512));
  EXPECT_FALSE(interruptTaken(Rk11::kVector));
  // Interrupt enable set while ready interrupts at once.
  zq::ioPageWrite(Rk11::kRkcs, 0);
  zq::ioPageWrite(Rk11::kRkcs, Rk11::kInterruptEnable);
  EXPECT_TRUE(interruptTaken(Rk11::kVector));
}

TEST_F(Rk11Test, ResetStopsAFunction) {
  zq::ioPageWrite(Rk11::kRkda, da(0, 0, 0, 1));
  zq::ioPageWrite(Rk11::kRkba, 010000);
  zq::ioPageWrite(Rk11::kRkwc, uint16_t(-256));
  zq::ioPageWrite(Rk11::kRkcs, uint16_t(fn(Rk11::read) | Rk11::kInterruptEnable));
  zq::resetDevices();
  EXPECT_EQ(word(Rk11::kRkcs), Rk11::kReady);
  EXPECT_EQ(word(Rk11::kRkda), 0);
  EXPECT_EQ(zq::functionsInProgress, 0);
  for (int i = 0; i < 1000; ++i) zq::serviceDevices();
  EXPECT_EQ(word(010000), 0);  // nothing arrived
  EXPECT_FALSE(interruptTaken(Rk11::kVector));
}

TEST_F(Rk11Test, BootsAsTheRomDoes) {
  zq::cpu.registers[0] = 7;
  ASSERT_TRUE(zq::dec::bootFrom(rk_, 0));
  EXPECT_EQ(word(0), patternWord(0));
  EXPECT_EQ(word(0776), patternWord(0776));
  EXPECT_EQ(word(01000), 0);
  EXPECT_EQ(zq::cpu.registers[0], 0);
  EXPECT_EQ(zq::cpu.registers[1], Rk11::kRkcs);
  EXPECT_EQ(zq::cpu.registers[zq::kPC], 0);
  EXPECT_FALSE(zq::dec::bootFrom(rk_, 2));  // no pack
}

}  // namespace
