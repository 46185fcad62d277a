// The seams through which the rest of the machine plugs into the processor. The processor
// library carries the instruction cycle, the device registers and the timing of the device
// service (countdowns, trace trap, interrupt order); the machine supplies only what touches
// the host: the keyboard, the console screen, the break key's screen work, HALT's dialogue,
// the idle wait of WAIT and the host disk.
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
  // Keyboard poll, every 2000 service calls: is a key waiting on the host? Must be cheap
  // (no system call each time). Empty: never.
  std::function<bool()> keyWaiting;

  // consoleGetKey: take one waiting key and return the code for the low byte of 177562.
  // Called only after keyWaiting() said yes and DONE of 177560 was clear; DONE is already
  // set when it is called. It may end the program with requestStop() (Ctrl-X, F10); the
  // returned code is then not stored. Empty: 0.
  std::function<uint8_t()> getKey;

  // consolePutChar: a guest write of 177566, with the value's low seven bits. Empty: dropped.
  std::function<void(uint8_t)> putChar;

  // The screen part of the break key (status line redraw, cursor kept). Called at the
  // service call after noteBreak(); the processor then sets DONE and puts 003 into the low
  // byte of 177562 itself, whether or not the guest read the previous character. Empty:
  // only the register change.
  std::function<void()> breakKey;

  // HALT: `pc` is the address after the HALT. Show "Halt at PC %06o\npress any key to
  // continue", read one key, answer. Empty: runProcessor returns with StopReason::halted and
  // PC past the HALT, so that a test can look at the machine and run on.
  std::function<HaltAnswer(uint16_t pc)> halt;

  // WAIT when nothing but a key (or the break key) can end it: the trace bit is clear and
  // no interrupt condition can arise without a new key. The processor then skips the service
  // calls that cannot change anything, keeping both countdowns exactly as if they had been
  // made, makes the next keyboard poll, and calls idleWait if WAIT still cannot end.
  // idleWait should block until the terminal has input or a break arrives, or a short time
  // passes (for screen refreshes); it may return early at any time. `keyboardFull` is true
  // when DONE is set, i.e. a waiting key cannot be delivered now: the hook must then not
  // return at once just because a key is waiting. Empty: runProcessor returns with
  // StopReason::idle and PC at the WAIT, which runs again when the processor is resumed.
  std::function<void(bool keyboardFull)> idleWait;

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
// (at most 100 calls later) runs the breakKey hook and delivers 003 to the keyboard.
void noteBreak();

}  // namespace zq
