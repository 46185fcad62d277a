#include "program_control.h"

#include "device_registers.h"
#include "machine_hooks.h"
#include "service_timer.h"
#include "traps.h"

namespace zq::detail {

// RTS R: PC <- R; R <- pop.
void rts(uint16_t insn) {
  const unsigned r = insn & 7;
  reg(kPC) = reg(r);
  reg(r) = popWord();
}

// MARK NN: SP <- SP + 2 * (NN + 1); PC <- R5; R5 <- pop. The new SP is taken from SP, which
// in the usual calling sequence points at the MARK word itself.
void mark(uint16_t insn) {
  reg(kSP) = uint16_t(reg(kSP) + 2 * ((insn & 077) + 1));
  reg(kPC) = reg(5);
  reg(5) = popWord();
}

// SOB R,NN: R <- R - 1; if non-zero, PC <- PC - 2 * NN.
void sob(uint16_t insn) {
  uint16_t& r = reg((insn >> 6) & 7);
  r = uint16_t(r - 1);
  if (r != 0) reg(kPC) = uint16_t(reg(kPC) - 2 * (insn & 077));
}

void spl(uint16_t insn) {
  setPsw(uint16_t((psw() & ~kPswPriority) | (insn & 7) << 5));
}

// 000240-000277: bit 4 set sets the masked condition codes, clear clears them.
void conditionCodeOperator(uint16_t insn) {
  const uint16_t mask = insn & kPswConditionCodes;
  setPsw(uint16_t(insn & 020 ? psw() | mask : psw() & ~mask));
}

void halt(uint16_t) {
  MachineHooks& hooks = machineHooks();
  if (!hooks.halt) {
    stopAtNextService(StopReason::halted, 0);
    return;
  }
  if (hooks.halt(reg(kPC)) == HaltAnswer::endProgram)
    stopAtNextService(StopReason::stopRequested, 1);
}

// WAIT: service calls until one of them enters a trap (an interrupt or the trace trap).
// While only a new key can end it, the calls that cannot change anything are skipped
// (the countdowns move as if they had been made) and the machine's idleWait blocks.
// A stop leaves PC at the WAIT, so that it waits again when the processor is resumed.
void wait(uint16_t) {
  MachineHooks& hooks = machineHooks();
  for (;;) {
    const uint64_t pollsBefore = timer.polls;
    const int outcome = serviceDevicesInline();
    if (outcome == kServiceTrap) return;
    if (outcome == kServiceStop) {
      reg(kPC) = uint16_t(reg(kPC) - 2);
      return;
    }
    if (!waitNeedsKey()) continue;
    if (timer.polls != pollsBefore) {
      if (!hooks.idleWait) {
        stopAtNextService(StopReason::idle, 0);
        continue;  // the next call reports the stop
      }
      hooks.idleWait((memory[kKeyboardStatus] & kDeviceDone) != 0);
    }
    skipToKeyboardPoll();
  }
}

void rti(uint16_t) {
  reg(kPC) = popWord();
  setPsw(popWord());
}

// RTT: as RTI, but the next service call is not made, so an instruction at the restored PC
// runs before a trace trap can be taken.
void rtt(uint16_t) {
  reg(kPC) = popWord();
  setPsw(popWord());
  timer.skipOnce = true;
  raiseAttention();
}

void bpt(uint16_t) { enterTrap(kVectorBreakpoint); }
void iot(uint16_t) { enterTrap(kVectorIot); }
void emt(uint16_t) { enterTrap(kVectorEmt); }
void trap(uint16_t) { enterTrap(kVectorTrap); }
void reserved(uint16_t) { reservedInstruction(); }
void reset(uint16_t) { resetDevices(); }

void diskRead(uint16_t) {
  if (machineHooks().hostDiskRead)
    machineHooks().hostDiskRead();
  else
    setPsw(psw() | kPswC);
}

void diskWrite(uint16_t) {
  if (machineHooks().hostDiskWrite)
    machineHooks().hostDiskWrite();
  else
    setPsw(psw() | kPswC);
}

}  // namespace zq::detail
