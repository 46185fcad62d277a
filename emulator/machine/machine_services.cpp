#include "machine_services.h"

#include <cstdio>
#include <ctime>

#include "console_terminal.h"
#include "host_console.h"
#include "register_display.h"
#include "standard_devices.h"
#include "start_up.h"

namespace zq {

namespace {
constexpr int kIdleSliceMs = 100;  // longest single block; the screen is shown before each
}

HaltAnswer haltDialogue(uint16_t pc) {
  char text[64];
  std::snprintf(text, sizeof text, "Halt at PC %06o\npress any key to continue", unsigned(pc));
  printOutput(text);
  return hostReadKeyCode() == 0 ? HaltAnswer::endProgram : HaltAnswer::resume;
}

void idleWait() {
  if (memory[kKeyboardStatus] & kDeviceDone) {  // a waiting key cannot be delivered now
    hostConsole().refresh();
    timespec slice{0, kIdleSliceMs * 1'000'000L};
    nanosleep(&slice, nullptr);  // SIGINT ends it early
    return;
  }
  if (hostConsole().waitForKey(kIdleSliceMs)) forceKeyboardCheck();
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
