// The line clock: ticks of host time through vector 100, by the machine's interrupt rules,
// and nothing of it without --clock.
#include "machine_test_support.h"

namespace zqtest {
namespace {

int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

class LineClockTest : public MachineTest {
 protected:
  void attachClock(int hz) {
    fakeNow = 1'000'000'000;
    zq::initialiseProcessor();  // the standard devices, with a clock on the test's time
    zq::attachLineClock(hz, fakeClock);
    zq::attachConsoleDevice();
    zq::attachLinePrinter();
    zq::attachHostDisk();
  }
};

// A guest that counts ticks in R1 with its clock handler and otherwise spins.
constexpr const char* kTickCounter = R"(
        . = 100
        .WORD CLK, 340
        . = 1000
        MTPS #0
    1$: BR 1$
CLK:    INC R1
        RTI
)";

TEST_F(LineClockTest, TicksFollowHostTimeAtPriorityZero) {
  attachClock(50);
  load(kTickCounter);
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 0) << "no tick before 20 ms of host time";
  fakeNow += 20'000'000;
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 1);
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 1) << "one interrupt a tick: the request ends when taken";
  fakeNow += 19'000'000;
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 1);
  fakeNow += 1'000'000;
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 2);
  fakeNow += 10 * 20'000'000;  // a long absence brings one tick, not ten
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 3);
  EXPECT_EQ(zq::clockTicks(), 3u);
}

// A tick the idle wait woke for is seen at the next call, not at the clock's next look up to
// 1000 calls later; then the clock looks every 1000 calls again.
TEST_F(LineClockTest, ATickWokenForIsSeenAtTheNextCall) {
  attachClock(50);
  load(kTickCounter);
  zq::runProcessor(1500);  // the clock has looked at 1000; the next look comes at 2000
  fakeNow += 20'000'000;
  zq::runProcessor(100);
  EXPECT_FALSE(zq::clockRequesting()) << "not seen before the clock looks again";
  zq::checkClockSoon();
  zq::runProcessor(1);
  EXPECT_TRUE(zq::clockRequesting() || zq::cpu.registers[1] == 1);
  zq::runProcessor(100);
  EXPECT_EQ(zq::cpu.registers[1], 1);
  fakeNow += 20'000'000;
  zq::runProcessor(800);
  EXPECT_EQ(zq::cpu.registers[1], 1) << "back to a look every 1000 calls";
  zq::runProcessor(300);
  EXPECT_EQ(zq::cpu.registers[1], 2);
}

TEST_F(LineClockTest, SixtyHertzAndAMaskedTickWaitsForPriorityZero) {
  attachClock(60);
  load(R"(
        . = 100
        .WORD CLK, 340
        . = 1000
    1$: INC R2
        BR 1$
CLK:    INC R1
        RTI
  )");
  fakeNow += 16'666'666;
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 0) << "the tick has not come yet (16.67 ms)";
  fakeNow += 1;
  zq::runProcessor(5000);
  EXPECT_EQ(zq::cpu.registers[1], 0) << "priority 7 holds the request";
  zq::setPsw(0);
  zq::runProcessor(100);
  EXPECT_EQ(zq::cpu.registers[1], 1);
}

TEST_F(LineClockTest, TheClockComesBeforeTheConsole) {
  attachClock(50);
  load(R"(
        . = 64
        .WORD SCR, 340
        . = 100
        .WORD CLK, 340
        . = 1000
        MOV #100,@#177564
    1$: BR 1$
CLK:    MOV #100,R1
        HALT
SCR:    MOV #64,R1
        HALT
  )");
  fakeNow += 20'000'000;
  zq::runProcessor(2000);  // the tick is seen at service call 1000; the priority is 7
  zq::setPsw(0);
  zq::machineHooks().halt = {};
  zq::runProcessor(1000);
  EXPECT_EQ(zq::cpu.registers[1], 0100);
}

// Without --clock the machine is as it always was: no interrupt through 100, and 177546
// (a KW11-L's register) is a bus error with the clock too, as on an LSI-11.
TEST_F(LineClockTest, NoClockUnlessAskedForAndNoRegister) {
  for (int hz : {0, 50}) {
    zq::initialiseProcessor();
    zq::attachStandardDevices(hz);
    load(R"(
        . = 4
        .WORD BUS, 340
        . = 100
        .WORD CLK, 340
        . = 1000
        MTPS #0
        TST @#177546
    1$: BR 1$
CLK:    INC R1
        RTI
BUS:    MOV #4,R2
        RTI
    )");
    zq::runProcessor(20000);
    EXPECT_EQ(zq::cpu.registers[2], 4) << hz;
    if (hz == 0) {
      usleep(60'000);
      zq::runProcessor(20000);
      EXPECT_EQ(zq::cpu.registers[1], 0);
      EXPECT_EQ(zq::nextClockTick(), -1);
    }
  }
}

}  // namespace
}  // namespace zqtest
