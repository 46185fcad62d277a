// A device of the test's own on the bus: its register, its interrupt line, its countdown and
// its reset, with nothing of the processor changed.
#include <gtest/gtest.h>

#include "guest.h"

using namespace zqtest;

namespace {

// A device object: the bus hands each callback the pointer it was attached with, so two
// of them keep apart.
struct TestDevice {
  uint16_t lastWritten = 0;
  int reads = 0, expiries = 0, resets = 0;
  bool requesting = false;
  int taken = 0;

  static TestDevice& of(void* device) { return *static_cast<TestDevice*>(device); }
  static uint16_t read(void* device, uint16_t address) {
    ++of(device).reads;
    return uint16_t(address ^ 0177777);
  }
  static void write(void* device, uint16_t, uint16_t value) { of(device).lastWritten = value; }
  static bool lineRequesting(void* device) { return of(device).requesting; }
  static void lineTaken(void* device) {
    of(device).requesting = false;
    ++of(device).taken;
  }
  static void expired(void* device) { ++of(device).expiries; }
  static void reset(void* device) { ++of(device).resets; }
};

// Only the PSW: a machine without any device.
void bareMachine() {
  zq::initialiseProcessor();
  zq::setMachineHooks({});
  for (uint16_t v = 0; v < 0400; v += 4) {
    zq::writeWordRaw(v, uint16_t(0600 + v));
    zq::writeWordRaw(uint16_t(v + 2), 0340);
    zq::writeWordRaw(uint16_t(0600 + v), 0);
  }
  zq::cpu.registers[zq::kSP] = 01000;
}

TEST(DeviceBus, RegistersOfTwoDevicesOfAKind) {
  bareMachine();
  TestDevice first, second;
  zq::attachRegister(0177550, &first, TestDevice::read, TestDevice::write);
  zq::attachRegister(0177552);  // a plain word
  zq::attachRegister(0177554, &second, TestDevice::read, TestDevice::write);
  run(R"(
. = 2000
        MOV   @#177550,R0
        MOV   #1234,@#177550
        MOV   #4321,@#177552
        MOV   @#177552,R1
        TST   @#177550          ; read-only operands do not call the read
        MOV   #5555,@#177554
        HALT
)");
  EXPECT_EQ(octal(reg(0)), octal(0177550 ^ 0177777));
  EXPECT_EQ(octal(first.lastWritten), octal(01234));
  EXPECT_EQ(octal(second.lastWritten), octal(05555));
  EXPECT_EQ(octal(reg(1)), octal(04321));
  EXPECT_EQ(first.reads, 1);
  EXPECT_EQ(second.reads, 0);
  EXPECT_EQ(reg(7), 02040);  // past the HALT
  for (const char* access : {"TSTB @#177557", "TST @#177556", "TST @#177560"}) {
    load(std::string(". = 2000\n") + access + "\nHALT\n");
    zq::runProcessor(10);
    EXPECT_EQ(reg(7), caughtBy(4)) << access;
  }
  // initialiseProcessor takes every device off the bus, the PSW stays.
  zq::initialiseProcessor();
  zq::cpu.registers[zq::kSP] = 01000;
  zq::writeWordRaw(4, 03000);
  zq::writeWordRaw(6, 0340);
  load(". = 2000\nMOV @#177776,R2\nTST @#177550\nHALT\n. = 3000\nHALT\n.END 2000\n");
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), 03002);
}

TEST(DeviceBus, AnInterruptLineACountdownAndAReset) {
  bareMachine();
  TestDevice device, quiet;
  zq::attachInterrupt(0300, &device, TestDevice::lineRequesting, TestDevice::lineTaken);
  zq::attachInterrupt(0304, &quiet, TestDevice::lineRequesting, TestDevice::lineTaken);
  const int number = zq::attachCountdown(50, 300, &device, TestDevice::expired);
  zq::attachReset(&device, TestDevice::reset);
  load(". = 2000\nL: BR L\n. = 300\n.WORD 3000, 340\n. = 3000\nINC R4\nRTI\n.END 2000\n");
  zq::setPsw(0);
  zq::runProcessor(49);
  EXPECT_EQ(device.expiries, 0);
  EXPECT_EQ(zq::countdownLeft(number), 1);
  zq::runProcessor(1);
  EXPECT_EQ(device.expiries, 1);
  // A request raised by the device itself is seen at the next slow call (here the
  // countdown's, at call 350) and taken after a latency of at most 64 calls; it is an event:
  // one interrupt only.
  device.requesting = true;
  zq::runProcessor(400);
  EXPECT_EQ(device.taken, 1);
  EXPECT_EQ(quiet.taken, 0);
  EXPECT_EQ(reg(4), 1);
  zq::runProcessor(1000);
  EXPECT_EQ(reg(4), 1);
  EXPECT_EQ(device.expiries, 5);     // calls 50, 350, 650, 950, 1250
  EXPECT_EQ(quiet.expiries, 0);
  zq::setCountdownInterval(number, 10);
  zq::runProcessor(100);
  EXPECT_EQ(device.expiries, 15);
  load(". = 2000\nRESET\nHALT\n");
  zq::runProcessor(10);
  EXPECT_EQ(device.resets, 1);
  zq::startProcessor();
  EXPECT_EQ(device.resets, 2);
  EXPECT_EQ(quiet.resets, 0);
}

// A countdown that a register write sets (a controller's function started) expires at its
// call also when the write comes inside a chain of handlers whose credit reached further:
// the 50th call after the write, before the 50th instruction after it, as in the traced
// cycle, which makes no chains.
int startedCountdown = -1;
uint16_t countAtExpiry = 0;
void startFunction(void*, uint16_t, uint16_t) { zq::setCountdownInterval(startedCountdown, 50); }
void functionDone(void*) {
  if (countAtExpiry == 0) countAtExpiry = zq::cpu.registers[0];
}

TEST(DeviceBus, ACountdownSetInsideAChainExpiresAtItsCall) {
  for (bool traced : {false, true}) {
    bareMachine();
    zq::attachRegister(0177550, nullptr, nullptr, startFunction);
    startedCountdown = zq::attachCountdown(1 << 30, 1 << 30, nullptr, functionDone);
    countAtExpiry = 0;
    load(". = 2000\nMOV #1,@#177550\nL: INC R0\nBR L\n");
    if (traced)
      zq::runProcessorTraced([](const zq::TracedInstruction&) {}, 5000);
    else
      zq::runProcessor(5000);
    EXPECT_EQ(countAtExpiry, 25) << traced;  // 49 instructions: INC, BR, ... INC
  }
}

}  // namespace
