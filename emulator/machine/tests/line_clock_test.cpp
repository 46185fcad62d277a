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

// A tick the idle wait woke for is seen at the next call, not at the clock's next look; then
// the clock looks every 1000 calls again (here, on a host clock that does not move between
// the looks, so that no rate of calls is known).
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

// On a host clock that moves with the calls (40 ns each, 500000 calls a tick; a countdown of
// the test's moves it every 100 calls) the clock looks rarely while the tick is far off and
// sees each tick within 1000 calls of its time; after a stall of the host (the time jumps),
// the tick comes at the next look, at most 20000 calls on.
int64_t looks = 0;
int64_t countingClock() {
  ++looks;
  return fakeNow;
}
void advanceTime(void*) { fakeNow += 100 * 40; }

TEST_F(LineClockTest, LooksRarelyFarFromATickAndSeesItInTime) {
  zq::initialiseProcessor();
  fakeNow = 1'000'000'000;
  zq::attachLineClock(50, countingClock);
  zq::attachCountdown(100, 100, nullptr, advanceTime);  // after the clock's: it looks first
  looks = 0;
  load(kTickCounter);
  const int64_t start = fakeNow;
  constexpr int64_t kPeriod = 20'000'000;
  for (int step = 0; step < 21 * kPeriod / 40 / 1000; ++step) {  // ten and a half ticks
    zq::runProcessor(500);
    const int64_t since = fakeNow - start;
    ASSERT_LE(zq::clockTicks(), uint64_t(since / kPeriod)) << step;
    // Seen within 1000 calls, give or take the 500 of a step and the 100 of the time's.
    ASSERT_GE(zq::clockTicks(), uint64_t(std::max<int64_t>(0, since - 1600 * 40) / kPeriod))
        << step;
  }
  EXPECT_EQ(zq::clockTicks(), 10u);
  EXPECT_EQ(zq::cpu.registers[1], 10);
  EXPECT_LE(looks, 11 * 40) << "a look every 1000 calls would be 5250";  // about 36 a tick
  // A stall of 19.5 ms right after a tick, when the next look is as far off as it can be:
  // that look, 20000 calls (0.8 ms) on, sees the next tick.
  while (zq::clockTicks() == 10) zq::runProcessor(1);
  const int64_t before = looks;
  fakeNow += 19'500'000;
  zq::runProcessor(zq::kClockCheckLongest - 2);  // the interrupt's entry is a call too
  EXPECT_EQ(zq::clockTicks(), 11u);
  zq::runProcessor(1);
  EXPECT_EQ(zq::clockTicks(), 12u);
  EXPECT_EQ(looks, before + 1);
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
