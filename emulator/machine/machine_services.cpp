#include "machine_services.h"

#include <cstdio>
#include <ctime>

#include "console_terminal.h"
#include "host_console.h"
#include "host_disk.h"
#include "register_display.h"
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

void idleWait(bool keyboardFull) {
  if (keyboardFull) {
    hostConsole().refresh();
    timespec slice{0, kIdleSliceMs * 1'000'000L};
    nanosleep(&slice, nullptr);  // SIGINT ends it early
    return;
  }
  if (hostConsole().waitForKey(kIdleSliceMs)) forceKeyboardCheck();
}

void installMachineHooks() {
  MachineHooks hooks;
  hooks.keyWaiting = hostKeyWaiting;
  hooks.getKey = consoleGetKey;
  hooks.putChar = consolePutChar;
  hooks.breakKey = breakHandler;
  hooks.halt = haltDialogue;
  hooks.idleWait = idleWait;
  hooks.hostDiskRead = hostDiskRead;
  hooks.hostDiskWrite = hostDiskWrite;
  setMachineHooks(std::move(hooks));
}

}  // namespace zq
