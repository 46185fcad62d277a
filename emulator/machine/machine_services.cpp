#include "machine_services.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "console_odt.h"
#include "console_terminal.h"
#include "host_activity.h"
#include "host_console.h"
#include "register_display.h"
#include "standard_devices.h"
#include "start_up.h"

namespace zq {

namespace {
constexpr int kIdleSliceMs = 100;  // longest single block; the screen is shown before each
std::function<void()> replacement;
}

namespace {

constexpr uint8_t kCtrlX = 030;
constexpr uint8_t kScanF10 = 0x44;

// The machine as the console ODT sees it.
class HaltedMachine : public OdtMachine {
 public:
  std::optional<uint16_t> readWord(uint16_t address) override {
    if (address < kIoPageBase) return readWordRaw(address);
    if (!ioPageAnswers(address)) return std::nullopt;
    return ioPageRead(address);
  }
  bool writeWord(uint16_t address, uint16_t value) override {
    if (address < kIoPageBase) {
      writeWordRaw(address, value);
      return true;
    }
    if (!ioPageAnswers(address)) return false;
    ioPageWrite(address, value);
    return true;
  }
  uint16_t registerValue(int number) override {
    return number < 8 ? uint16_t(cpu.registers[number]) : psw();
  }
  void setRegister(int number, uint16_t value) override {
    if (number < 8)
      cpu.registers[number] = value;
    else
      setPsw(value);
  }
  void start(uint16_t address) override {
    resetDevices();
    setPsw(0);
    cpu.registers[kPC] = address;
  }
};

// One key at the halt prompt or in ODT: its code, or -1 for a quit key (Ctrl-X, F10), -2
// for any other extended key.
int haltKey() {
  const uint8_t code = hostReadKeyCode();
  if (code == kCtrlX) return -1;
  if (code != 0) return code;
  return hostReadKeyCode() == kScanF10 ? -1 : -2;
}

HaltAnswer consoleOdt() {
  HaltedMachine machine;
  ConsoleOdt odt(machine);
  printOutput(odt.begin());
  for (;;) {
    const int key = haltKey();
    if (key == -1) {
      requestStop(0);
      return HaltAnswer::resume;
    }
    if (key < 0) continue;  // no extended key means anything to ODT
    std::string shown;
    const ConsoleOdt::Outcome outcome = odt.key(uint8_t(key), shown);
    std::string text;  // CR LF as the output window's line end
    for (size_t i = 0; i < shown.size(); ++i)
      if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) text += shown[i];
    printOutput(text);
    if (outcome == ConsoleOdt::Outcome::run) return HaltAnswer::resume;
  }
}

}  // namespace

HaltAnswer haltDialogue(uint16_t pc) {
  char text[64];
  std::snprintf(text, sizeof text, "Halt at PC %06o\npress any key to continue", unsigned(pc));
  printOutput(text);
  const int key = haltKey();
  if (key == -1) {
    requestStop(0);
    return HaltAnswer::resume;
  }
  if (key == -2) return HaltAnswer::endProgram;
  if (key == '@') return consoleOdt();
  return HaltAnswer::resume;
}

int idleTimeoutMs() {
  const int64_t tick = nextClockTick();
  if (tick < 0) return kIdleSliceMs;
  const int64_t left = tick - hostMonotonicNs();
  if (left <= 0) return 0;
  return int(std::min<int64_t>(kIdleSliceMs, (left + 999'999) / 1'000'000));
}

void replaceIdleWait(std::function<void()> wait) { replacement = std::move(wait); }

void idleWait() {
  // A device function in progress ends the wait by itself, soon: no blocking on the host.
  if (functionsInProgress > 0) return;
  // The guest waits for input only when none is queued for it: while keys of a paste wait,
  // its loop may wait for something else, and they keep the pace of the keyboard poll.
  const bool keyQueued = hostKeyQueued() || consoleKeyPending();
  if (!keyQueued) noteGuestWaiting();
  if (replacement) {
    replacement();
    return;
  }
  // A key taken from the terminal, or the rest of one (ESC O P) or of an answer to the
  // guest's request (ESC [ 24 ; 80 R), goes to the guest at the next poll: no waiting for it.
  if (keyQueued && !(memory[kKeyboardStatus] & kDeviceDone)) return;
  const int timeout = idleTimeoutMs();
  // The keys already taken from the terminal wait in the host keyboard's queue, so the
  // terminal only has new input: a quit key among it is found at the next poll.
  if (timeout > 0 && hostConsole().waitForKey(timeout)) forceKeyboardCheck();
  // Woken for a tick: the clock sees it at the next call.
  if (nextClockTick() >= 0 && hostMonotonicNs() >= nextClockTick()) checkClockSoon();
}

void installMachineHooks() {
  ConsoleHooks& console = consoleHooks();
  console.keyWaiting = [] {
    const bool waiting = hostKeyWaiting();  // first, so that a quit key is always found
    return consoleKeyPending() || waiting;
  };
  console.getKey = consoleGetKey;
  console.putChar = consolePutChar;
  console.reset = resetConsoleTerminal;
  MachineHooks hooks;
  hooks.breakKey = [] {
    breakHandler();
    deliverBreakCharacter();
  };
  hooks.halt = haltDialogue;
  hooks.idleWait = idleWait;
  hooks.hostDiskRead = hostDiskRead;
  hooks.hostDiskWrite = hostDiskWrite;
  setMachineHooks(std::move(hooks));
}

}  // namespace zq
