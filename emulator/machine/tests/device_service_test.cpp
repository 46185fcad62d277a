// The device service as the machine fills it: keyboard polls on the console, the order of
// the interrupts, the break key and WAIT's idle wait.
#include "machine_test_support.h"

#include <csignal>

#include "register_display.h"

namespace zqtest {
namespace {

using DeviceServiceTest = MachineTest;

// A loop of NOPs long enough for the counts below; nothing reads the keyboard.
constexpr const char* kNops = R"(
        . = 1000
    1$: NOP
        BR 1$
)";

TEST_F(DeviceServiceTest, KeyboardIsPolledAtCall800ThenEvery2000) {
  load(kNops);
  console.push(plain(0x1E, 'a'));
  zq::runProcessor(799);
  EXPECT_EQ(zq::memory[0177560], 0) << "no poll before the 800th service call";
  zq::runProcessor(1);
  EXPECT_EQ(zq::memory[0177560], 0200);
  EXPECT_EQ(zq::memory[0177562], 'a');

  // A key pressed while DONE is set waits for the guest to read 177562 and a later poll.
  console.push(plain(0x30, 'b'));
  zq::runProcessor(4000);
  EXPECT_EQ(zq::memory[0177562], 'a');
  zq::memory[0177560] = 0;  // as a read of 177562 leaves it
  // The guest, busy, gets the next key of a burst 8 polls after the last one: at call
  // 800 + 2000 * 8.
  zq::runProcessor(11999);
  EXPECT_EQ(zq::memory[0177562], 'a');
  zq::runProcessor(1);
  EXPECT_EQ(zq::memory[0177562], 'b');
  // Once it has waited for input, at the next poll.
  console.push(plain(0x2E, 'c'));
  zq::memory[0177560] = 0;
  zq::noteGuestWaiting();
  zq::runProcessor(1999);
  EXPECT_EQ(zq::memory[0177562], 'b');
  zq::runProcessor(1);
  EXPECT_EQ(zq::memory[0177562], 'c');
}

// Each handler appends its vector to a list and returns with its device still requesting.
TEST_F(DeviceServiceTest, InterruptsComeKeyboardFirstThenScreenThenPrinter) {
  load(R"(
        . = 60
        .WORD KBD, 340, SCR, 340
        . = 200
        .WORD PRN, 340
        . = 1000
        MOV #LIST,R5
        MOV #300,@#177560   ; DONE with interrupt enable
        MOV #100,@#177564
        MOV #100,@#177514
        MTPS #0
    1$: BR 1$
KBD:    MOV #60,(R5)+
        CLR @#177560        ; the keyboard stops requesting
        RTI
SCR:    MOV #64,(R5)+
        CLR @#177564
        RTI
PRN:    MOV #200,(R5)+
        CLR @#177514
        RTI
LIST:   .WORD 0,0,0,0
  )");
  zq::runProcessor(1000);
  const uint16_t at = zq::cpu.registers[5];
  ASSERT_EQ(zq::readWordRaw(uint16_t(at - 6)), 060);
  EXPECT_EQ(zq::readWordRaw(uint16_t(at - 4)), 064);
  EXPECT_EQ(zq::readWordRaw(uint16_t(at - 2)), 0200);
  EXPECT_EQ(zq::readWordRaw(at), 0);
}

TEST_F(DeviceServiceTest, PriorityOneBlocksEveryInterrupt) {
  load(R"(
        . = 64
        .WORD 2000, 340
        . = 1000
        MOV #100,@#177564
        MTPS #40
    1$: BR 1$
        . = 2000
        HALT
  )");
  zq::machineHooks().halt = {};
  EXPECT_EQ(zq::runProcessor(10000).reason, zq::StopReason::instructionLimit);
}

TEST_F(DeviceServiceTest, BreakKeyReplacesAnUnreadCharacterBy003) {
  load(kNops);
  zq::memory[0177560] = 0200;
  zq::memory[0177562] = 'x';
  screen().window(zq::kWholeScreen);
  screen().putText("garbage on the status line");
  screen().window(zq::kOutputWindow);
  screen().gotoXY(12, 7);
  zq::noteBreak();
  zq::runProcessor(1000);  // the next slow call: the keyboard's first poll
  EXPECT_EQ(zq::memory[0177560], 0200);
  EXPECT_EQ(zq::memory[0177562], 003);
  EXPECT_EQ(screen().rowText(1).substr(0, 36), "DEC PDP11 (R) Software emulator v2.1");
  EXPECT_EQ(screen().cell(1, 1).attr, zq::kStatusAttribute);
  EXPECT_EQ(screen().currentWindow(), zq::kOutputWindow);
  EXPECT_EQ(screen().whereX(), 12);
  EXPECT_EQ(screen().whereY(), 7);
  EXPECT_EQ(screen().attribute(), zq::kOutputAttribute);
}

TEST_F(DeviceServiceTest, SigintIsTheBreakKey) {
  zq::installBreakHandler();
  load(kNops);
  std::raise(SIGINT);
  zq::runProcessor(1000);
  EXPECT_EQ(zq::memory[0177560], 0200);
  EXPECT_EQ(zq::memory[0177562], 003);
}

// WAIT with the keyboard interrupt enabled blocks in idleWait until a key comes, then the
// interrupt ends it.
TEST_F(DeviceServiceTest, WaitIdlesUntilAKeyArrives) {
  load(R"(
        . = 60
        .WORD KBD, 340
        . = 1000
        MOV #100,@#177560
        MTPS #0
        WAIT
        HALT
KBD:    MOVB @#177562,R3
        HALT
  )");
  int idleCalls = 0;
  zq::machineHooks().halt = {};
  zq::machineHooks().idleWait = [&] {
    EXPECT_FALSE(zq::memory[zq::kKeyboardStatus] & zq::kDeviceDone);
    if (++idleCalls == 3) console.push(plain(0x1F, 's'));
  };
  EXPECT_EQ(zq::runProcessor(1000).reason, zq::StopReason::halted);
  EXPECT_EQ(idleCalls, 3);
  EXPECT_EQ(zq::cpu.registers[3], 's');
}

}  // namespace
}  // namespace zqtest
