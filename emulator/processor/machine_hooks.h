// The seams through which the rest of the machine plugs into the processor besides its
// devices (device_bus.h): the break key, HALT's dialogue, the idle wait of WAIT and the host
// disk instructions.
//
// Every hook may be left empty; the comment says what happens then (tests rely on these
// defaults). Hooks run on the emulator thread, between instructions or inside the one
// instruction that needs them, never inside a signal handler.
#pragma once

#include <cstdint>
#include <functional>

namespace zq {

enum class HaltAnswer {
  resume,       // an ordinary key: continue with the instruction after the HALT
  endProgram,   // an extended key (first code 0): the run ends with exit status 1
};

struct MachineHooks {
  // The break key (SIGINT), at the service call after noteBreak(): the machine redraws its
  // status line and delivers 003 to the keyboard. Empty: nothing happens.
  std::function<void()> breakKey;

  // HALT: `pc` is the address after the HALT. Show "Halt at PC %06o\npress any key to
  // continue", read one key, answer. Empty: runProcessor returns with StopReason::halted and
  // PC past the HALT, so that a test can look at the machine and run on.
  std::function<HaltAnswer(uint16_t pc)> halt;

  // WAIT when nothing but an event from the host can end it: the trace bit is clear and no
  // interrupt line requests service. The processor then skips the service calls that cannot
  // change anything, keeping every countdown exactly as if the calls had been made, runs the
  // next device countdown (the keyboard poll, the clock), and calls idleWait if WAIT still
  // cannot end. idleWait should block until something can happen (terminal input, a break,
  // the time of the next clock tick) or a short time passes (for screen refreshes); it may
  // return early at any time. Empty: runProcessor returns with StopReason::idle and PC at
  // the WAIT, which runs again when the processor is resumed.
  std::function<void()> idleWait;

  // The emulator instructions 000010 (read) and 000011 (write): PC already points past the
  // instruction. Unit in the low byte of 177134 (signed), R0 block, R1 word count, R2 buffer;
  // the hook moves the data raw and sets or clears C in the PSW. Empty: C is set (failed).
  std::function<void()> hostDiskRead;
  std::function<void()> hostDiskWrite;
};

// The hooks in force. Set them before runProcessor; they stay until changed.
MachineHooks& machineHooks();
void setMachineHooks(MachineHooks hooks);

// Ends the current runProcessor at the next service call with StopReason::stopRequested and
// the given exit status (the console's quit keys call it from getKey). Emulator thread only.
void requestStop(int exitStatus);

// Async-signal-safe: note that the break key (SIGINT) was pressed. The next service call
// that takes the slow path (at most kQuietInterval, 10000, calls later) runs the breakKey hook.
void noteBreak();

}  // namespace zq
