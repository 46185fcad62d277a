#include "machine_services.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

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

HaltAnswer haltDialogue(uint16_t pc) {
  char text[64];
  std::snprintf(text, sizeof text, "Halt at PC %06o\npress any key to continue", unsigned(pc));
  printOutput(text);
  return hostReadKeyCode() == 0 ? HaltAnswer::endProgram : HaltAnswer::resume;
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
  if (replacement) {
    replacement();
    return;
  }
  // A key taken from the terminal goes to the guest at the next poll: no waiting for it.
  if (hostKeyQueued() && !(memory[kKeyboardStatus] & kDeviceDone)) return;
  const int timeout = idleTimeoutMs();
  if (timeout == 0) return;
  // The keys already taken from the terminal wait in the host keyboard's queue, so the
  // terminal only has new input: a quit key among it is found at the next poll.
  if (hostConsole().waitForKey(timeout)) forceKeyboardCheck();
}

void installMachineHooks() {
  ConsoleHooks& console = consoleHooks();
  console.keyWaiting = hostKeyWaiting;
  console.getKey = consoleGetKey;
  console.putChar = consolePutChar;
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
