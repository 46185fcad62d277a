// What the machine plugs into the processor's and the console device's hooks: the keyboard
// poll and consoleGetKey, the screen data register, the break key, HALT's dialogue, WAIT's
// idle wait and the host disk instructions.
#pragma once

#include <cstdint>
#include <functional>

#include "processor.h"

namespace zq {

void installMachineHooks();

// HALT: "Halt at PC %06o\npress any key to continue" in the output window, then one key:
// Ctrl-X or F10 ends the program (status 0), another extended key (first code 0) too
// (status 1), "@" opens the console ODT (console_odt.h) until its G or P, any other key
// continues after the HALT.
HaltAnswer haltDialogue(uint16_t pc);

// WAIT that only a key or the break key can end: blocks on the terminal for a while
// instead of spinning. With the keyboard register full a waiting key cannot end the wait,
// so it only sleeps (the break key's signal cuts the sleep short).
void idleWait();

// Puts `wait` in idleWait's place (a headless run waits on its standard input); empty: the
// terminal's wait again.
void replaceIdleWait(std::function<void()> wait);

// How long an idle wait may block: until the next clock tick, at most 100 ms.
int idleTimeoutMs();

}  // namespace zq
