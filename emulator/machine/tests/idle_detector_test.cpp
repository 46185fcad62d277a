// The idle host: a guest loop that only a key or a tick can end makes zq sleep, and the guest
// sees the same instructions, keys and ticks as without the detector.
#include "machine_test_support.h"

#include "host_activity.h"
#include "idle_detector.h"

namespace zqtest {
namespace {

int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

class IdleDetectorTest : public MachineTest {
 protected:
  // The standard devices (the clock on the test's time when `hz`), and the detector when
  // `detect`, whose sleep runs `onSleep`.
  void machine(int hz, bool detect) {
    zq::initialiseProcessor();
    fakeNow = 1'000'000'000;
    zq::attachLineClock(hz, fakeClock);
    zq::attachConsoleDevice();
    zq::attachLinePrinter();
    zq::attachHostDisk();
    if (detect) zq::attachIdleDetector([this] { onSleep(); });
  }
  std::function<void()> onSleep = [] {};
};

// A keyboard-status poll loop that stores each key: the run with the detector executes the
// same instructions and ends in the same state as the run without it.
constexpr const char* kKeyLoop = R"(
        . = 1000
        MOV #3000,R1
    1$: TSTB @#177560
        BPL 1$
        MOVB @#177562,(R1)+
        INC R2
        BR 1$
)";

TEST_F(IdleDetectorTest, AKeyboardPollLoopSleepsAndSeesTheSameKeys) {
  struct Outcome {
    std::vector<uint8_t> memory;
    std::vector<uint16_t> registers;
    uint64_t instructions;
  };
  std::vector<Outcome> outcomes;
  for (bool detect : {false, true}) {
    machine(0, detect);
    load(kKeyLoop);
    zq::runProcessor(12345);
    // The loop is found by the attempt that starts at call 800 with its first sample, its own
    // period of 2 calls two calls later (1 call is tried first); from then on a check every
    // 300 calls, the first whole number of periods from the wake check on, sleeps.
    EXPECT_EQ(zq::idleSleeps(), detect ? (12345u - 903) / 300 + 1 : 0u);
    console.push(plain(0x1E, 'a'));
    console.push(plain(0x30, 'b'));
    zq::runProcessor(30000);
    outcomes.push_back({{zq::memory, zq::memory + zq::kMemorySize},
                        {zq::cpu.registers, zq::cpu.registers + 8},
                        zq::instructionsExecuted()});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zq::memory + 03000), 2), "ab") << detect;
  }
  EXPECT_TRUE(outcomes[0].memory == outcomes[1].memory);
  EXPECT_EQ(outcomes[0].registers, outcomes[1].registers);
  EXPECT_EQ(outcomes[0].instructions, outcomes[1].instructions);
}

// With the clock's time tied to the instructions run, a guest that waits for keys and counts
// ticks ends in the same state after the same instructions with the detector as without it.
int64_t instructionClock() { return int64_t(zq::instructionsExecuted()) * 1000; }

TEST_F(IdleDetectorTest, KeysAndTicksComeAtTheSamePointsAsWithoutTheDetector) {
  struct Outcome {
    std::vector<uint8_t> memory;
    std::vector<uint16_t> registers;
  };
  std::vector<Outcome> outcomes;
  for (bool detect : {false, true}) {
    zq::initialiseProcessor();
    zq::attachLineClock(50, instructionClock);
    zq::attachConsoleDevice();
    zq::attachLinePrinter();
    zq::attachHostDisk();
    int slept = 0;
    if (detect) zq::attachIdleDetector([&] { ++slept; });
    load(R"(
        . = 100
        .WORD CLK, 340
        . = 1000
        MTPS #0
        MOV #3000,R1
    1$: TSTB @#177560
        BPL 1$
        MOVB @#177562,(R1)+
        MOV TICKS,(R1)+
        BR 1$
CLK:    INC TICKS
        RTI
TICKS:  .WORD 0
    )");
    for (uint8_t scan : {0x1E, 0x30, 0x2E}) {
      zq::runProcessor(250'000);
      console.push(plain(scan, scan == 0x1E ? 'a' : scan == 0x30 ? 'b' : 'c'));
    }
    zq::runProcessor(250'000);
    if (detect) {
      EXPECT_GT(slept, 100);
    }
    EXPECT_GE(zq::readWordRaw(03002), 10) << detect;  // ticks had come before the first key
    outcomes.push_back({{zq::memory, zq::memory + zq::kMemorySize},
                        {zq::cpu.registers, zq::cpu.registers + 8}});
  }
  EXPECT_TRUE(outcomes[0].memory == outcomes[1].memory);
  EXPECT_EQ(outcomes[0].registers, outcomes[1].registers);
}

// A loop on a memory word that only the clock's interrupt changes: it sleeps between ticks
// and the tick ends it.
TEST_F(IdleDetectorTest, ALoopOnAWordThatOnlyATickChangesSleepsUntilTheTick) {
  machine(50, true);
  int sleepsSoFar = 0;
  onSleep = [&] {
    if (++sleepsSoFar == 3) fakeNow += 20'000'000;  // the time passes while zq sleeps
  };
  load(R"(
        . = 100
        .WORD CLK, 340
        . = 1000
        MTPS #0
    1$: TST FLAG
        BEQ 1$
        MOV #7,R3
        HALT
CLK:    INC FLAG
        RTI
FLAG:   .WORD 0
  )");
  zq::machineHooks().halt = {};
  const zq::RunResult r = zq::runProcessor(100000);
  EXPECT_EQ(r.reason, zq::StopReason::halted);
  EXPECT_EQ(zq::cpu.registers[3], 7);
  // The clock looks at the time every 1000 calls (a host time that stands still between the
  // looks gives it no rate to look less often by): ten more sleeps at most before the tick.
  EXPECT_GE(sleepsSoFar, 3);
  EXPECT_LE(sleepsSoFar, 3 + zq::kClockCheckInterval / 100);
}

// A waiting loop that the clock's interrupt only passes through (RT-11 SJ at its prompt):
// after each tick the same loop is found again one period later, not by a new search, so a
// tick costs the host two checks. The loop's own period, 7 calls, is what is found, not the
// 700 calls of the first sample that sees it again: a tick costs the wake check's 300 calls
// and one period, not 700 more.
TEST_F(IdleDetectorTest, AfterATickTheSameLoopIsFoundAgainAtOnce) {
  machine(50, true);
  std::vector<uint64_t> sleptAt;
  onSleep = [&] {
    sleptAt.push_back(zq::instructionsExecuted());
    fakeNow += 20'000'000;  // each sleep lasts until the next tick,
    zq::checkClockSoon();   // which the clock sees at the next call, as after zq's own wait
  };
  load(R"(
        . = 100
        .WORD CLK, 340
        . = 1000
        MTPS #0
    1$: TST KEY
        BNE 2$
        NOP
        NOP
        NOP
        NOP
        BR 1$
    2$: HALT
CLK:    INC TICKS
        RTI
KEY:    .WORD 0
TICKS:  .WORD 0
  )");
  zq::runProcessor(20000);  // found, and asleep
  const uint64_t checks = zq::idleChecks(), sleeps = zq::idleSleeps();
  const size_t firstSleep = sleptAt.size();
  const uint16_t ticks = zq::readWordRaw(01036);
  zq::runProcessor(200000);
  const uint64_t ticked = zq::readWordRaw(01036) - ticks;
  ASSERT_GE(ticked, 20u);
  // The tick of the last sleep before the window comes inside it.
  EXPECT_GE(zq::idleSleeps() - sleeps, ticked - 1);
  EXPECT_LE(zq::idleChecks() - checks, 2 * ticked + 2);
  for (size_t i = firstSleep + 1; i < sleptAt.size(); ++i)
    EXPECT_LE(sleptAt[i] - sleptAt[i - 1], 300u + 2 * 7 + 6) << i;  // a tick's routine: 6
}

// Loops that work never sleep: one that counts in memory, one that shows a character, one
// with a long period of registers (a counter in R4 that wraps).
TEST_F(IdleDetectorTest, WorkingLoopsNeverSleep) {
  const char* loops[] = {
      ". = 1000\n1$: INC @#2000\nBR 1$\n",
      ". = 1000\n1$: MOV #101,@#177566\nBR 1$\n",
      ". = 1000\n1$: INC R4\nBR 1$\n",
  };
  for (const char* loop : loops) {
    machine(0, true);
    int slept = 0;
    onSleep = [&] { ++slept; };
    load(loop);
    zq::runProcessor(1'000'000);
    EXPECT_EQ(slept, 0) << loop;
    // Attempts at call 800 and then 3, 5, 9 ... 129 times 2000 calls after each failure:
    // eight in a million calls, each a snapshot and at least one comparison.
    EXPECT_GE(zq::idleChecks(), 16u) << loop;
  }
}

// The keyboard loop with a device function in progress (a DEC controller's transfer counted
// down): its end will change the machine by itself, so the loop is never slept through;
// once it has ended the loop is found again.
TEST_F(IdleDetectorTest, NoSleepWhileADeviceFunctionIsInProgress) {
  machine(0, true);
  int slept = 0;
  onSleep = [&] { ++slept; };
  load(kKeyLoop);
  zq::functionsInProgress = 1;
  zq::runProcessor(100'000);
  zq::functionsInProgress = 0;
  EXPECT_EQ(slept, 0);
  zq::runProcessor(100'000);
  EXPECT_GT(slept, 0);
}

// A busy loop whose registers come back at every check while its memory changes: the
// detector reads the whole memory only a few times an attempt.
TEST_F(IdleDetectorTest, ABusyLoopWithRepeatingRegistersReadsMemoryRarely) {
  machine(0, true);
  int slept = 0;
  onSleep = [&] { ++slept; };
  load(". = 1000\n1$: INC @#157000\nBR 1$\n");
  zq::runProcessor(2'000'000);
  EXPECT_EQ(slept, 0);
  // Nine attempts, each a snapshot and the comparisons up to its eighth read of memory.
  EXPECT_EQ(zq::idleChecks(), 9u * 9);
  EXPECT_LE(zq::idleMemoryReads(), 9u * 8);
}

// A key the guest takes is host activity: a state seen again after it proves no loop.
TEST_F(IdleDetectorTest, AKeyDeliveredIsActivity) {
  machine(0, false);
  load(kKeyLoop);
  zq::runProcessor(5000);
  const uint64_t before = zq::hostActivity;
  console.push(plain(0x1E, 'a'));
  zq::runProcessor(zq::kKeyboardPollLongest);  // the next poll, after two that found no key
  EXPECT_EQ(zq::hostActivity, before + 1);
}

// A loop whose period does not divide the checks' distance is still found: here an EMT
// through a handler of its own, 5 instructions a round.
TEST_F(IdleDetectorTest, ALoopThroughATrapHandlerIsFound) {
  machine(0, true);
  int slept = 0;
  onSleep = [&] { ++slept; };
  load(R"(
        . = 30
        .WORD EMTH, 340
        . = 1000
    1$: EMT 0
        BCS 1$
        HALT
EMTH:   BIS #1,2(SP)
        TSTB @#177560
        RTI
  )");
  zq::runProcessor(2'000'000);
  EXPECT_GT(slept, 100);
}

}  // namespace
}  // namespace zqtest
