// trapTo, the trap instructions, RTI and RTT, the trace trap, and the interrupts with their
// order, priority and timing.
#include <gtest/gtest.h>

#include <vector>

#include "guest.h"

using namespace zqtest;
using zq::StopReason;

namespace {

TEST(Traps, TrapInstructionsPushPswAndTheAddressAfterThem) {
  struct Case {
    const char* instruction;
    uint16_t vector;
  } cases[] = {
      {"BPT", 014}, {"IOT", 020}, {"EMT 0", 030}, {"EMT 377", 030}, {"TRAP 0", 034},
      {"TRAP 377", 034}, {".WORD 7", 010}, {".WORD 170000", 010},
  };
  for (const Case& c : cases) {
    freshMachine();
    load(std::string(". = 1000\n") + c.instruction + "\n");
    zq::cpu.registers[7] = 01000;
    zq::setPsw(0345);
    zq::runProcessor(10);
    SCOPED_TRACE(c.instruction);
    EXPECT_EQ(reg(7), caughtBy(c.vector));
    EXPECT_EQ(octal(reg(6)), octal(0774));
    EXPECT_EQ(octal(word(0774)), octal(01002));
    EXPECT_EQ(octal(word(0776)), octal(0345));
    EXPECT_EQ(octal(zq::psw()), octal(0340));   // the vector's PSW
  }
}

TEST(Traps, VectorPswIsLoadedWhole) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #3000,@#30
        MOV   #177417,@#32      ; all 16 bits, T included? T is bit 4: 177417 has it clear
        EMT   1
. = 3000
        HALT
)");
  EXPECT_EQ(octal(zq::psw()), octal(0177417));
  EXPECT_EQ(reg(7), 03002);
}

// A reserved instruction whose vector points at another reserved instruction: two traps,
// four words pushed, ending in the second handler.
TEST(Traps, TrapsNest) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #3000,@#10
        MOV   #4000,@#4
        MOV   #340,@#6
        .WORD 7                 ; reserved -> 3000
. = 3000
        JMP   R0                ; illegal -> 4000
. = 4000
        HALT
)");
  EXPECT_EQ(reg(7), 04002);
  EXPECT_EQ(octal(reg(6)), octal(0770));
  EXPECT_EQ(octal(word(0774)), octal(02024));
  EXPECT_EQ(octal(word(0770)), octal(03002));
}

TEST(Traps, StackAtZeroPushesOntoThePsw) {
  freshMachine();
  load(". = 2000\nCLR SP\nBPT\n");
  zq::setPsw(0344);
  zq::runProcessor(10);
  // CLR SP set Z (0344); the PSW is pushed onto itself at 177776, PC to 177774; then the
  // vector's PSW replaces it.
  EXPECT_EQ(octal(word(0177774)), octal(02004));
  EXPECT_EQ(octal(reg(6)), octal(0177774));
  EXPECT_EQ(reg(7), caughtBy(014));
}

TEST(Traps, OddStackIsUsedAsItIs) {
  freshMachine();
  load(". = 2000\nMOV #1001,SP\nBPT\n");
  zq::setPsw(0340);
  zq::runProcessor(10);
  // PSW 340 at 777/1000, PC 2006 at 775/776: no rounding, no trap.
  EXPECT_EQ(zq::memory[0777], 0340);
  EXPECT_EQ(zq::memory[01000], 0);
  EXPECT_EQ(zq::memory[0775], 06);
  EXPECT_EQ(zq::memory[0776], 04);
  EXPECT_EQ(octal(reg(6)), octal(0775));
  EXPECT_EQ(reg(7), caughtBy(014));
}

TEST(Traps, RtiRestoresPcAndPsw) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #3000,-(SP)       ; PSW to restore
        MOV   #4000,-(SP)       ; PC
        RTI
. = 4000
        HALT
)");
  EXPECT_EQ(reg(7), 04002);
  EXPECT_EQ(octal(zq::psw()), octal(03000));
  EXPECT_EQ(reg(6), 01000);
}

// RTI to a PSW with T traps before the instruction at the restored PC; RTT lets that one
// instruction run first.
TEST(Traps, TraceTrapAfterRtiAndRtt) {
  for (const char* ret : {"RTI", "RTT"}) {
    freshMachine();
    run(std::string(R"(
. = 2000
        MOV   #20,-(SP)
        MOV   #4000,-(SP)
        )") + ret + R"(
. = 4000
        INC   R0
        INC   R0
        HALT
)");
    SCOPED_TRACE(ret);
    EXPECT_EQ(reg(7), caughtBy(014));
    EXPECT_EQ(reg(0), std::string(ret) == "RTI" ? 0 : 1);
    EXPECT_EQ(octal(word(0774)), octal(std::string(ret) == "RTI" ? 04000 : 04002));
    EXPECT_EQ(octal(word(0776)), octal(020));
  }
}

TEST(Traps, TBitSetByAnInstructionTrapsAfterIt) {
  freshMachine();
  run(R"(
. = 2000
        BIS   #20,@#177776
        INC   R0
        HALT
)");
  EXPECT_EQ(reg(7), caughtBy(014));
  EXPECT_EQ(reg(0), 0);
  EXPECT_EQ(octal(word(0774)), octal(02006));
}

// A program traced step by step: the handler counts the steps and returns with RTT.
TEST(Traps, SingleSteppingWithRtt) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #TRACE,@#14
        MOV   #340,@#16
        MOV   #20,-(SP)
        MOV   #PROG,-(SP)
        RTT
PROG:   MOV   #5,R1
        DEC   R1
        BNE   .-2
        MTPS  #0                ; clears T: no more traps
        HALT
TRACE:  INC   R5
        RTT
)");
  // A trap follows MOV and each of the 5 DEC and 5 BNE; none follows MTPS, which cleared T.
  EXPECT_EQ(reg(5), 1 + 10);
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(zq::psw() & 020, 0);
}

// Interrupts: a handler counts them; levels, order, priority.
struct InterruptRun {
  std::vector<uint16_t> vectors;   // in the order taken
};

InterruptRun runWithHandlers(uint16_t keyboardStatus, uint16_t screenStatus,
                             uint16_t printerStatus, uint16_t priority, uint64_t limit) {
  freshMachine();
  load(R"(
. = 60
        .WORD H60, 340, H64, 340
. = 200
        .WORD H200, 340
. = 2000
LOOP:   BR    LOOP
. = 3000
H60:    MOV   #60,-(R5)
        CLR   @#177560          ; the level ends when the guest clears the enable
        RTI
H64:    MOV   #64,-(R5)
        CLR   @#177564
        RTI
H200:   MOV   #200,-(R5)
        CLR   @#177514
        RTI
)");
  zq::cpu.registers[5] = 010000;
  zq::cpu.registers[7] = 02000;
  zq::setPsw(priority);
  zq::writeWordRaw(0177560, keyboardStatus);
  zq::writeWordRaw(0177564, screenStatus);
  zq::writeWordRaw(0177514, printerStatus);
  zq::runProcessor(limit);
  InterruptRun result;
  for (uint16_t a = 010000 - 2; a >= zq::cpu.registers[5] && a < 010000; a -= 2)
    result.vectors.push_back(word(a));
  return result;
}

TEST(Interrupts, OrderKeyboardScreenPrinter) {
  auto r = runWithHandlers(0300, 0300, 0300, 0, 1000);
  EXPECT_EQ(r.vectors, (std::vector<uint16_t>{060, 064, 0200}));
}

TEST(Interrupts, KeyboardNeedsDoneAndEnable) {
  EXPECT_EQ(runWithHandlers(0100, 0, 0, 0, 1000).vectors, std::vector<uint16_t>{});
  EXPECT_EQ(runWithHandlers(0200, 0, 0, 0, 1000).vectors, std::vector<uint16_t>{});
  EXPECT_EQ(runWithHandlers(0300, 0, 0, 0, 1000).vectors, std::vector<uint16_t>{060});
}

TEST(Interrupts, AnyPriorityAboveZeroBlocksAll) {
  EXPECT_EQ(runWithHandlers(0300, 0300, 0300, 040, 2000).vectors, std::vector<uint16_t>{});
  EXPECT_EQ(runWithHandlers(0300, 0300, 0300, 0340, 2000).vectors, std::vector<uint16_t>{});
}

// The screen's request is a level: at priority 0 with the enable set it comes back after
// every latency until the guest clears the bit. Requests are asynchronous to the program: they
// land at every instruction of a loop.
TEST(Interrupts, ALevelRequestLandsAtEveryPointOfALoop) {
  freshMachine();
  load(R"(
. = 1770
        MOV   #100,@#177564
        CLR   R0
LOOP:   INC   R0
        INC   R0
        INC   R0
        INC   R0
        INC   R0
        BR    LOOP
. = 3000
        MOV   (SP),R2           ; the interrupted PC
        INC   4000-2000(R2)     ; counts of the points of the loop
        MOV   R0,-(R1)          ; R0 at each interrupt
        CLR   R0
        RTI
)");
  zq::writeWordRaw(064, 03000);
  zq::writeWordRaw(066, 0340);
  zq::cpu.registers[1] = 020000;
  zq::cpu.registers[7] = 01770;
  zq::setPsw(0);
  zq::runProcessor(20000);
  for (uint16_t point = 02000; point <= 02012; point += 2)
    EXPECT_GT(word(uint16_t(point + 02000)), 20) << octal(point);
  // The loop instructions between two interrupts: a few latencies at most, and not one
  // fixed number.
  int most = 0, least = 1000;
  for (uint16_t a = 020000 - 2; a >= reg(1); a -= 2) {
    most = std::max<int>(most, word(a));
    least = std::min<int>(least, word(a));
  }
  EXPECT_LT(most, 200);

  EXPECT_LT(least, 10);
}

// The first poll at call 800; each that finds no key doubles the interval up to 16000 calls,
// and one that finds a key waiting (DONE set: it is not taken) makes it 2000 again.
TEST(DeviceService, FirstPollAt800ThenEvery2000WhileKeysWait) {
  freshMachine();
  std::vector<uint64_t> pollsAt;
  uint64_t calls = 0;
  zq::writeWordRaw(0177560, 0200);
  zq::consoleHooks().keyWaiting = [&] {
    pollsAt.push_back(calls);
    return calls >= 60000 && calls < 64000;
  };
  load(". = 2000\nLOOP: BR LOOP\n");
  for (calls = 1; calls <= 95000; ++calls) zq::runProcessor(1);
  EXPECT_EQ(pollsAt, (std::vector<uint64_t>{800, 4800, 12800, 28800, 44800, 60800, 62800,
                                            64800, 68800, 76800, 92800}));
}

TEST(DeviceService, KeysAreDeliveredOnlyAfterTheGuestReadThePreviousOne) {
  freshMachine();
  std::vector<uint8_t> keys = {'A', 'B'};
  zq::consoleHooks().keyWaiting = [&] { return !keys.empty(); };
  zq::consoleHooks().getKey = [&] {
    uint8_t k = keys.front();
    keys.erase(keys.begin());
    return k;
  };
  load(". = 2000\nLOOP: BR LOOP\n");
  zq::runProcessor(800);
  EXPECT_EQ(word(0177560), 0200);
  EXPECT_EQ(word(0177562) & 0377, 'A');
  zq::runProcessor(4000);            // two more polls; DONE still set: B waits
  EXPECT_EQ(word(0177562) & 0377, 'A');
  EXPECT_EQ(keys.size(), 1u);
  // The guest reads the key; B, the next key of a burst, comes 8 polls after A (call
  // 800 + 8 * 2000), since this guest never waits for input.
  load(". = 3000\nMOVB @#177562,R0\nLOOP2: BR LOOP2\n");
  zq::cpu.registers[7] = 03000;
  zq::runProcessor(11999);
  EXPECT_EQ(reg(0), 'A');
  EXPECT_EQ(word(0177560), 0);
  zq::runProcessor(1);
  EXPECT_EQ(word(0177562) & 0377, 'B');
  EXPECT_EQ(word(0177560), 0200);
}

// A noted break runs the hook once, at the next call that takes the slow path.
TEST(DeviceService, BreakKeyRunsItsHookAtTheNextSlowCall) {
  freshMachine();
  int drawn = 0;
  zq::machineHooks().breakKey = [&] { ++drawn; };
  load(". = 2000\nLOOP: BR LOOP\n");
  zq::runProcessor(50);
  zq::noteBreak();
  zq::runProcessor(749);
  EXPECT_EQ(drawn, 0);
  zq::runProcessor(1);  // call 800, the keyboard's first poll
  EXPECT_EQ(drawn, 1);
  zq::runProcessor(1000);
  EXPECT_EQ(drawn, 1);
}

// WAIT at priority 7 never ends, but keys are still collected.
TEST(Wait, AtPriorityHighKeysAreCollected) {
  freshMachine();
  bool delivered = false;
  zq::consoleHooks().keyWaiting = [&] { return !delivered; };
  zq::consoleHooks().getKey = [&] {
    delivered = true;
    return uint8_t('x');
  };
  load(". = 2000\nWAIT\nHALT\n");
  zq::RunResult r = zq::runProcessor(10);
  EXPECT_EQ(r.reason, StopReason::idle);
  EXPECT_EQ(reg(7), 02000);              // at the WAIT, to wait again when resumed
  EXPECT_TRUE(delivered);
  EXPECT_EQ(word(0177560), 0200);
  EXPECT_EQ(word(0177562), 'x');
}

// WAIT at priority 0 with the keyboard interrupt enabled ends with the trap to 060 at the
// first check after the key arrived; the countdowns move as if every call had been made.
TEST(Wait, EndsWithTheKeyboardInterrupt) {
  freshMachine();
  int idleCalls = 0;
  bool keyReady = false;
  zq::consoleHooks().keyWaiting = [&] { return keyReady; };
  zq::consoleHooks().getKey = [&] {
    keyReady = false;
    return uint8_t('k');
  };
  zq::machineHooks().idleWait = [&] {
    EXPECT_FALSE(word(0177560) & 0200);
    if (++idleCalls == 3) keyReady = true;   // the key comes while the machine blocks
  };
  load(". = 2000\nWAIT\nHALT\n. = 3000\nMOVB @#177562,R0\nHALT\n");
  zq::writeWordRaw(060, 03000);
  zq::writeWordRaw(062, 0340);
  zq::writeWordRaw(0177560, 0100);
  zq::setPsw(0);
  zq::RunResult r = zq::runProcessor(10);
  EXPECT_EQ(r.reason, StopReason::halted);
  EXPECT_EQ(reg(7), 03006);
  EXPECT_EQ(reg(0), 'k');
  EXPECT_EQ(octal(word(0774)), octal(02002));   // the interrupt pushed the PC after WAIT
  EXPECT_EQ(idleCalls, 3);
  // Polls at calls 800, 4800, 12800, 28800 (the key; the interval is 2000 again after it); the
  // check that takes it comes a latency of 1 to 64 calls after that; then one call for each
  // of the handler's two instructions.
  const int sincePoll = 2000 - zq::keyboardCountdown();
  EXPECT_GE(sincePoll, 1 + 2);
  EXPECT_LE(sincePoll, 64 + 2);
}

// Entered by RTT with T set, WAIT runs and the trace trap of its first service call ends it.
TEST(Wait, EndsWithTheTraceTrap) {
  freshMachine();
  load(". = 1000\nMOV #360,-(SP)\nMOV #2000,-(SP)\nRTT\n. = 2000\nWAIT\nHALT\n");
  zq::cpu.registers[7] = 01000;
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), caughtBy(014));
  EXPECT_EQ(octal(word(0774)), octal(02002));
}

}  // namespace
