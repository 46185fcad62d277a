// The host disk service: every outcome through the C bit, on a small image file.
#include "machine_test_support.h"

#include <sys/resource.h>

#include "register_display.h"

namespace zqtest {
namespace {

// The tests call the disk service functions directly on a 1124-byte image and compare C, guest
// memory and the file with what they expect. SetUp makes unit 0 a drive letter and unit 1 the
// image, then fills memory with 0252 so that stray transfers show. Most tests go through
// request(), which loads the unit register and R0 to R2, runs the service and returns C. One test
// runs guest code instead, to reach the service by its instruction.
class HostDiskTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Two whole blocks and 100 bytes: byte i of the image holds (i * 7 + i / 512) & 0377.
    image_.resize(2 * 512 + 100);
    // i * 7 alone repeats every 256 bytes, so all blocks would look alike. Adding i / 512 makes
    // them differ: blocks 0, 1 and 2 start with 0, 1 and 2.
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = uint8_t(i * 7 + i / 512);
    kittest::writeBytes(directory_ / "small.dsk", image_);
    zq::buildUnitTable({"A:", (directory_ / "small.dsk").string()});  // units 0 and 1
    ASSERT_GT(zq::unitTable[1], 0);
    std::fill(std::begin(zq::memory), std::end(zq::memory), uint8_t(0252));
  }

  // Sets up a request for unit register `unit`, runs `service`, returns the C bit.
  bool request(void (*service)(), uint16_t unit, uint16_t block, uint16_t words,
               uint16_t buffer, uint16_t psw = 0) {
    zq::writeWordRaw(zq::kUnitRegister, unit);
    zq::cpu.registers[0] = block;
    zq::cpu.registers[1] = words;
    zq::cpu.registers[2] = buffer;
    zq::setPsw(psw);
    service();
    EXPECT_EQ(zq::cpu.registers[0], block);
    EXPECT_EQ(zq::cpu.registers[1], words);
    EXPECT_EQ(zq::cpu.registers[2], buffer);
    // Callers preset N, Z or V to prove that they survive, and preset C to the opposite of the
    // expected result, so a service that leaves C alone fails the test.
    EXPECT_EQ(zq::psw() & ~zq::kPswC, psw & ~zq::kPswC) << "only C may change";
    return zq::psw() & zq::kPswC;
  }

  // The range excludes `to`.
  bool memoryUntouched(uint32_t from, uint32_t to) {
    for (uint32_t a = from; a < to; ++a)
      if (zq::memory[a] != 0252) return false;
    return true;
  }

  std::vector<uint8_t> image_;
};

TEST_F(HostDiskTest, ReadsWholeBlocksWithTheHighByteOfTheUnitIgnored) {
  // The low byte of 0401 selects unit 1. 01000 words are 1024 bytes, which fill 01000 up to 03000.
  EXPECT_FALSE(request(zq::hostDiskRead, 0401, 0, 01000, 01000, zq::kPswC | zq::kPswN | zq::kPswV));
  EXPECT_TRUE(std::equal(image_.begin(), image_.begin() + 1024, zq::memory + 01000));
  EXPECT_TRUE(memoryUntouched(0, 01000));
  // The check stops below the I/O page, where request() itself writes the unit register.
  EXPECT_TRUE(memoryUntouched(03000, 0160000));
}

TEST_F(HostDiskTest, ReadOfAShortLastBlockKeepsWhatArrivedAndSetsC) {
  // Block 2 starts at byte 1024, so only 100 of the 512 bytes asked for exist.
  EXPECT_TRUE(request(zq::hostDiskRead, 1, 2, 0400, 02000, zq::kPswZ));
  EXPECT_TRUE(std::equal(image_.begin() + 1024, image_.end(), zq::memory + 02000));
  EXPECT_TRUE(memoryUntouched(02000 + 100, 03000));
}

TEST_F(HostDiskTest, FailuresSetCAndMoveNothing) {
  struct Case {
    const char* name;
    void (*service)();
    uint16_t unit, block, words, buffer;
  } cases[] = {
      {"unit without a device", zq::hostDiskRead, 2, 0, 0400, 01000},
      {"unit byte 200", zq::hostDiskRead, 0200, 0, 0400, 01000},
      {"unit byte 377", zq::hostDiskWrite, 0377, 0, 0400, 01000},
      {"drive letter (no drive service)", zq::hostDiskRead, 0, 0, 0400, 01000},
      {"drive letter, write", zq::hostDiskWrite, 0, 0, 0400, 01000},
      {"block 100000", zq::hostDiskRead, 1, 0100000, 0400, 01000},
      {"block 177777, write", zq::hostDiskWrite, 1, 0177777, 0400, 01000},
      {"buffer passing 177777", zq::hostDiskRead, 1, 0, 0400, 0177002},
      {"buffer passing 177777, write", zq::hostDiskWrite, 1, 0, 2, 0177776},
      {"read past the end", zq::hostDiskRead, 1, 3, 0400, 01000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(request(c.service, c.unit, c.block, c.words, c.buffer, zq::kPswN | zq::kPswZ));
    EXPECT_TRUE(memoryUntouched(0, 0177000));
  }
  EXPECT_EQ(kittest::readBytes(directory_ / "small.dsk"), image_);
}

TEST_F(HostDiskTest, ZeroWordsSucceedsAndMovesNothing) {
  EXPECT_FALSE(request(zq::hostDiskRead, 1, 1, 0, 01000, zq::kPswC));
  EXPECT_FALSE(request(zq::hostDiskWrite, 1, 0, 0100000, 01000, zq::kPswC));  // 2 x 100000 = 0 bytes
  EXPECT_TRUE(memoryUntouched(0, 0160000));
  EXPECT_EQ(kittest::readBytes(directory_ / "small.dsk"), image_);
}

// Writes stay inside the image: one past its end, or reaching past it (the short last block
// of this image), fails with C and writes nothing, so the image never grows.
TEST_F(HostDiskTest, WritesInPlaceButNeverPastTheEnd) {
  for (int i = 0; i < 512; ++i) zq::memory[04000 + i] = uint8_t(i ^ 0125);
  EXPECT_FALSE(request(zq::hostDiskWrite, 1, 1, 0400, 04000, zq::kPswC));
  EXPECT_TRUE(request(zq::hostDiskWrite, 1, 4, 0400, 04000));
  EXPECT_TRUE(request(zq::hostDiskWrite, 1, 2, 0400, 04000));
  EXPECT_FALSE(request(zq::hostDiskWrite, 1, 2, 50, 04000));  // inside the short block
  const std::vector<uint8_t> after = kittest::readBytes(directory_ / "small.dsk");
  ASSERT_EQ(after.size(), image_.size());
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 512, image_.begin()));
  EXPECT_TRUE(std::equal(after.begin() + 512, after.begin() + 1024, zq::memory + 04000));
  EXPECT_TRUE(std::equal(after.begin() + 1024, after.end(), zq::memory + 04000));
}

// 0177000 plus 512 bytes is exactly 0200000, the end of memory. request() is not used because the
// data overwrites the PSW, which would break its flag comparison.
TEST_F(HostDiskTest, ABufferEndingAt177777IsInsideMemory) {
  zq::writeWordRaw(zq::kUnitRegister, 1);
  zq::cpu.registers[0] = 1;
  zq::cpu.registers[1] = 0400;
  zq::cpu.registers[2] = 0177000;
  zq::hostDiskRead();  // the last word read lands on the PSW; C is set or cleared on top
  EXPECT_FALSE(zq::psw() & zq::kPswC);
  // Only 510 bytes are compared, as the last word is the PSW, where C has been changed.
  EXPECT_TRUE(std::equal(image_.begin() + 512, image_.begin() + 1022, zq::memory + 0177000));
}

// The emulator instructions reach the service through the processor.
TEST_F(HostDiskTest, GuestReadsThroughInstruction000010) {
  // The second read changes only R0 and relies on the service preserving R1 and R2.
  load(R"(
        . = 1000
        MOV #1,@#177134
        CLR R0
        MOV #400,R1
        MOV #4000,R2
        .WORD 10        ; read block 0
        BCS 1$
        MOV #3,R0
        .WORD 10        ; block 3 does not exist
        BCC 1$
        HALT
    1$: MOV #-1,R5
        HALT
  )");
  zq::machineHooks().halt = {};
  EXPECT_EQ(zq::runProcessor(1000).reason, zq::StopReason::halted);
  EXPECT_EQ(zq::cpu.registers[5], 0);  // not the failure path
  EXPECT_TRUE(std::equal(image_.begin(), image_.begin() + 512, zq::memory + 04000));
}

// A write past the host's file-size limit fails with C (zq ignores SIGXFSZ, as the terminal
// does while it is open) and the image keeps what it had.
TEST_F(HostDiskTest, AWritePastTheFileSizeLimitFailsWithC) {
  zq::ignoreFileSizeSignal();
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool pastLimit = request(zq::hostDiskWrite, 1, 1, 256, 02000);
  const bool withinLimit = request(zq::hostDiskWrite, 1, 0, 256, 02000);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_TRUE(pastLimit);
  EXPECT_FALSE(withinLimit);
  const std::vector<uint8_t> after = kittest::readBytes(directory_ / "small.dsk");
  ASSERT_EQ(after.size(), image_.size());
  EXPECT_TRUE(std::equal(after.begin() + 512, after.end(), image_.begin() + 512));
}

}  // namespace
}  // namespace zqtest
