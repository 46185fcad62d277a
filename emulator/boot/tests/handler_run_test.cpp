// ZQ.SYS's resident part run on the machine as RT-11's queue manager runs it: an element
// for each request, the entry called with JSR PC, and the completion entry of a stand-in
// monitor that halts, so the element's channel status and buffer can be read.
#include <array>

#include "machine_test_support.h"

namespace zqtest {
namespace {

const fs::path kHandler = ZQ_HANDLER;

constexpr uint16_t kHandlerAt = 010000;  // where the resident part is put
constexpr uint16_t kElement = 04000;     // queue element: link, CSW address, block, ...
constexpr uint16_t kCsw = 04100;
constexpr uint16_t kBuffer = 05000;
constexpr uint16_t kMonitor = 03000;  // stand-in monitor base; its completion at 02000

uint16_t memoryWord(uint16_t address) {
  return uint16_t(zq::memory[address] | zq::memory[address + 1] << 8);
}
void setMemoryWord(uint16_t address, uint16_t value) {
  zq::memory[address] = uint8_t(value);
  zq::memory[address + 1] = uint8_t(value >> 8);
}

class HandlerRun : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    handler_ = kittest::readBytes(kHandler);
    ASSERT_EQ(handler_.size(), 3u * 512);
    for (int unit = 0; unit < 2; ++unit) {
      std::vector<uint8_t> image(size_t(unit == 0 ? 20 : 7) * 512);
      for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i / 512 * 16 + unit + i);
      kittest::writeBytes(directory_ / ("unit" + std::to_string(unit) + ".dsk"), image);
    }
    // Unit 2 is named on the command line but has no image file.
    zq::prepareEmulator({"unit0.dsk", "unit1.dsk", "A:"});
    zq::machineHooks().halt = {};
  }

  // Runs one request: function byte, unit, block, word count (negative: write).
  void request(uint8_t function, uint8_t unit, uint16_t block, int16_t words) {
    const uint16_t size = uint16_t(handler_[052] | handler_[053] << 8);
    for (uint16_t i = 0; i < size; ++i) zq::memory[kHandlerAt + i] = handler_[01000 + i];
    setMemoryWord(kHandlerAt + 010, kElement + 4);  // CQE
    setMemoryWord(kElement + 0, 0);
    setMemoryWord(kElement + 2, kCsw);
    setMemoryWord(kElement + 4, block);
    zq::memory[kElement + 6] = function;
    zq::memory[kElement + 7] = uint8_t(unit | 040);  // a job number above the unit
    setMemoryWord(kElement + 010, kBuffer);
    setMemoryWord(kElement + 012, uint16_t(words));
    setMemoryWord(kCsw, 0);
    setMemoryWord(054, kMonitor);
    setMemoryWord(kMonitor + 0270, 02000);
    setMemoryWord(02000, 0);       // completion: HALT
    setMemoryWord(01000, 004737);  // JSR PC,@#entry
    setMemoryWord(01002, kHandlerAt + 012);
    setMemoryWord(01004, 0);  // HALT: the entry returned without completing
    zq::startProcessor();
    zq::cpu.registers[zq::kPC] = 01000;
    zq::cpu.registers[zq::kSP] = 01000;
    zq::setPsw(0);
    const zq::RunResult result = zq::runProcessor(100'000);
    ASSERT_EQ(result.reason, zq::StopReason::halted);
    ASSERT_EQ(zq::cpu.registers[zq::kPC], 02002) << "the request did not complete";
    EXPECT_EQ(zq::cpu.registers[4], kHandlerAt + 010);  // R4: the address of CQE
    EXPECT_EQ(zq::cpu.registers[5], kMonitor);
  }
  bool failed() const { return memoryWord(kCsw) & 1; }

  std::vector<uint8_t> handler_;
};

TEST_F(HandlerRun, ReadsWritesAndFailsByTheChannelStatus) {
  request(0, 0, 5, 256);
  EXPECT_FALSE(failed());
  for (int i = 0; i < 512; ++i) ASSERT_EQ(zq::memory[kBuffer + i], uint8_t(5 * 16 + i)) << i;

  request(0, 1, 6, 3);  // unit 1's last block, a part of it
  EXPECT_FALSE(failed());
  EXPECT_EQ(zq::memory[kBuffer], uint8_t(6 * 16 + 1));

  for (int i = 0; i < 512; ++i) zq::memory[kBuffer + i] = uint8_t(0252);
  request(0, 0, 19, -256);
  EXPECT_FALSE(failed());
  const std::vector<uint8_t> unit0 = kittest::readBytes(directory_ / "unit0.dsk");
  EXPECT_EQ(unit0[19 * 512], 0252);
  EXPECT_EQ(unit0[19 * 512 + 511], 0252);
  EXPECT_EQ(unit0[18 * 512 + 511], uint8_t(18 * 16 + 511));

  request(0, 0, 0, 0);  // a seek moves nothing
  EXPECT_FALSE(failed());

  struct Failure {
    uint8_t unit;
    uint16_t block;
    int16_t words;
  };
  for (const Failure& f : std::array<Failure, 4>{{{1, 7, 256},  // past unit 1's end
                                                  {2, 0, 256},  // no image
                                                  {3, 0, 256},  // not named at all
                                                  {0, 0100000, 1}}}) {
    request(0, f.unit, f.block, f.words);
    EXPECT_TRUE(failed()) << int(f.unit) << " " << f.block;
  }
}

TEST_F(HandlerRun, SizeIsTheOnlySpecialFunction) {
  struct Case {
    uint8_t function, unit;
    bool fails;
    uint16_t size;
  };
  for (const Case& c : std::array<Case, 5>{{{0373, 0, false, 20},
                                            {0373, 1, false, 7},
                                            {0373, 2, false, 0},
                                            {0377, 0, true, 0},
                                            {0376, 0, true, 0}}}) {
    setMemoryWord(kBuffer, 0177777);
    request(c.function, c.unit, 0, 1);
    EXPECT_EQ(failed(), c.fails) << std::oct << int(c.function) << " unit " << int(c.unit);
    if (!c.fails) {
      EXPECT_EQ(memoryWord(kBuffer), c.size) << "unit " << int(c.unit);
    }
  }
}

}  // namespace
}  // namespace zqtest
