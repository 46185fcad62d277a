#include "program_control.h"

#include "chained_dispatch.h"

#include "device_bus.h"
#include "machine_hooks.h"
#include "service_timer.h"
#include "traps.h"

namespace zq::detail {

// Handlers that need the PC in memory (to push it, to give it to a hook, or to work on it
// as a register) store their PC argument there first, and return the register.

// RTS R: PC <- R; R <- pop.
uint16_t rts(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  const unsigned r = insn & 7;
  reg(kPC) = reg(r);
  reg(r) = popWord();
  return continueWith(reg(kPC));
}

uint16_t jsrPcRelative(uint32_t insn, uint32_t pcWord, unsigned status) {
  const uint16_t pc = narrowPc(pcWord);
  const uint16_t after = uint16_t(pc + 2);
  const uint16_t target = uint16_t(after + readWordRaw(pc));
  const uint32_t sp = uint32_t(reg(kSP)) - 2;  // SP 0 or 1: above the base too
  if ((target & 1) || sp >= kIoPageBase) [[unlikely]] return jsr<6>(insn, pcWord, status);
  storeWord(uint16_t(sp), after);
  reg(kSP) = uint16_t(sp);
  return continueWithPushes(target, status, sp);
}

uint16_t rtsPc(uint32_t insn, uint32_t pcWord, unsigned status) {
  const uint16_t sp = reg(kSP);
  if (sp >= kIoPageBase) [[unlikely]] return rts(insn, pcWord, status);
  reg(kSP) = uint16_t(sp + 2);
  return continueWithPops(loadWord(sp), status, sp + 2u);
}

// MARK NN: SP <- SP + 2 * (NN + 1); PC <- R5; R5 <- pop. The new SP is taken from SP, which
// in the usual calling sequence points at the MARK word itself.
uint16_t mark(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  reg(kSP) = uint16_t(reg(kSP) + 2 * ((insn & 077) + 1));
  reg(kPC) = reg(5);
  reg(5) = popWord();
  return continueWith(reg(kPC));
}

uint16_t spl(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  setPsw(uint16_t((psw() & ~kPswPriority) | (insn & 7) << 5));
  return continueAfterPswLoad(pc);
}

// 000240-000277: bit 4 set sets the masked condition codes, clear clears them. Only the
// condition codes change (never the priority or T), so the PSW travels on in `status`.
uint16_t conditionCodeOperator(uint32_t insn, uint32_t pcWord, unsigned status) {
  const unsigned mask = insn & kPswConditionCodes;
  status = insn & 020 ? status | mask : status & ~mask;
  setPsw(uint16_t(status));
  return continueWith(narrowPc(pcWord), status);
}

uint16_t halt(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  MachineHooks& hooks = machineHooks();
  if (!hooks.halt)
    stopAtNextService(StopReason::halted, 0);
  else if (hooks.halt(pc) == HaltAnswer::endProgram)
    stopAtNextService(StopReason::stopRequested, 1);
  return reg(kPC);  // the hook may have moved PC (the console's G, a deposit in R7)
}

// WAIT: service calls until one of them enters a trap (an interrupt or the trace trap).
// While nothing but an event from the host (a key, a clock tick, the break key) can end it,
// the calls that cannot change anything are skipped (the countdowns move as if they had
// been made) and the machine's idleWait blocks after each device countdown that brought
// nothing. A stop leaves PC at the WAIT, so that it waits again when the processor is
// resumed.
uint16_t wait(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  settleChain();  // WAIT makes service calls of its own
  chain = {0, 0};
  MachineHooks& hooks = machineHooks();
  for (;;) {
    const uint64_t expiriesBefore = timer.expiries;
    const int outcome = serviceDevicesInline();
    if (outcome == kServiceTrap) return reg(kPC);
    if (outcome == kServiceStop) {
      reg(kPC) = uint16_t(reg(kPC) - 2);
      return reg(kPC);
    }
    if (!waitIsIdle()) continue;
    if (timer.expiries != expiriesBefore || timer.deviceCount == 0) {
      if (!hooks.idleWait) {
        stopAtNextService(StopReason::idle, 0);
        continue;  // the next call reports the stop
      }
      hooks.idleWait();
    }
    skipToNextCountdown();
  }
}

uint16_t rti(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  reg(kPC) = popWord();
  setPsw(popWord());
  return continueAfterPswLoad(reg(kPC));
}

// RTT: as RTI, but the next service call is not made, so an instruction at the restored PC
// runs before a trace trap can be taken.
uint16_t rtt(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  reg(kPC) = popWord();
  setPsw(popWord());
  timer.skipOnce = true;
  raiseAttention();
  return reg(kPC);
}

uint16_t bpt(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  enterTrap(kVectorBreakpoint);
  return continueWith(reg(kPC));
}
uint16_t iot(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  enterTrap(kVectorIot);
  return continueWith(reg(kPC));
}
uint16_t emt(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  enterTrap(kVectorEmt);
  return continueWith(reg(kPC));
}
uint16_t trap(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  enterTrap(kVectorTrap);
  return continueWith(reg(kPC));
}
uint16_t reserved(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  reservedInstruction();
  return continueWith(reg(kPC));
}
uint16_t reset(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  resetDevices();
  return pc;
}

// The host disk instructions: the machine's hook moves the data and sets C.
uint16_t diskRead(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  if (machineHooks().hostDiskRead)
    machineHooks().hostDiskRead();
  else
    setPsw(psw() | kPswC);
  return reg(kPC);
}

uint16_t diskWrite(uint32_t, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  if (machineHooks().hostDiskWrite)
    machineHooks().hostDiskWrite();
  else
    setPsw(psw() | kPswC);
  return reg(kPC);
}

}  // namespace zq::detail
