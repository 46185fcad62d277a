// Program-control instructions: branches, JMP, JSR, RTS, MARK, SOB, SPL, the condition-code
// operators, and the one-word instructions of 000000-000011 (HALT, WAIT, RTI, BPT, IOT,
// RESET, RTT, the host disk instructions). None of them changes the condition codes except
// the condition-code operators and the returns that load a PSW.
#pragma once

#include <cstdint>

#include "branch_conditions.h"
#include "chained_dispatch.h"
#include "operand_paths.h"
#include "processor_state.h"
#include "stack_runs.h"

namespace zq::detail {

// Every handler gets PC past the instruction word and returns the PC to go on with. The
// branches and SOB on R0-R6 work on that value alone; the others store it into the
// register in memory first, work there, and return the register.

// Target PC + 2 * offset, the offset being the signed low byte.
template <Condition c>
uint16_t branch(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  if (conditionHolds<c>(uint16_t(status)))
    return continueWith(uint16_t(pc + 2 * int8_t(uint8_t(insn))), status);
  return continueWith(pc, status);
}

template <int mode>
uint16_t jmp(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  reg(kPC) = jumpAddress<mode>(insn & 7);
  return continueWith(reg(kPC));
}

// JSR R,DD: the target first (with its register updates), then push R, R <- PC, PC <- target.
template <int mode>
uint16_t jsr(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  reg(kPC) = pc;
  const uint16_t target = jumpAddress<mode>(insn & 7);
  const unsigned r = (insn >> 6) & 7;
  pushWord(reg(r));
  // A push into the I/O page lands on a register as it is (the PSW, a device's status).
  if (timer.heldOff && reg(kSP) >= kIoPageBase) [[unlikely]] recheckHeldOff();
  reg(r) = reg(kPC);
  reg(kPC) = target;
  return continueWith(target);
}

// The mode of an operand form (the R7 forms are modes 2, 3, 6 and 7 on R7).
constexpr int modeOfForm(int form) {
  constexpr int kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 6, 7};
  return kModes[form];
}

// Takes back the register update of a fast form's effective address (modes 2 to 5 on
// R0-R6, word steps; the R7 forms change only the handler's local PC).
template <int form>
[[gnu::always_inline]] inline void undoJumpAddressing(unsigned r) {
  if constexpr (form == 2 || form == 3) reg(r) = uint16_t(reg(r) - 2);
  if constexpr (form == 4 || form == 5) reg(r) = uint16_t(reg(r) + 2);
}

// JMP on a fast operand form (modes 1-7 on R0-R6, the four R7 forms): the target from the
// handler's local PC; an odd target goes to the general handler, which traps.
template <int form>
uint16_t jmpFast(uint32_t insn, uint32_t pcWord, unsigned status) {
  static_assert(form != 0);
  uint16_t pc = narrowPc(pcWord);
  const unsigned r = insn & 7;
  const uint16_t target = effectiveAddress<form, false, false>(r, pc);
  if (target & 1) [[unlikely]] {
    undoJumpAddressing<form>(r);
    return jmp<modeOfForm(form)>(insn, pcWord, status);
  }
  return continueWith(target, status);
}

// JSR R,DD on a fast operand form, R being R0-R5 or PC (`linkPc`): while the stack word lies
// below the I/O page and the target is even, the word is pushed directly and the PSW
// handed on; otherwise the general handler does the instruction.
template <int form, bool linkPc>
uint16_t jsrFast(uint32_t insn, uint32_t pcWord, unsigned status) {
  static_assert(form != 0);
  uint16_t pc = narrowPc(pcWord);
  const unsigned d = insn & 7;
  const uint16_t target = effectiveAddress<form, false, false>(d, pc);
  const uint32_t sp = uint32_t(reg(kSP)) - 2;  // after the target's own update of SP;
  // an SP of 0 or 1 gives a number above the I/O page's base too
  if ((target & 1) || sp >= kIoPageBase) [[unlikely]] {
    undoJumpAddressing<form>(d);
    return jsr<modeOfForm(form)>(insn, pcWord, status);
  }
  if constexpr (linkPc) {
    storeWord(uint16_t(sp), pc);
  } else {
    GuestRegister& link = reg((insn >> 6) & 7);
    storeWord(uint16_t(sp), link);
    link = pc;
  }
  reg(kSP) = uint16_t(sp);
  return continueWithPushes(target, status, sp);
}

// RTS R on R0-R5: PC <- R; R <- pop, directly while the stack word lies below the I/O page.
uint16_t rts(uint32_t insn, uint32_t pc, unsigned);
template <unsigned r>
uint16_t rtsRegister(uint32_t insn, uint32_t pcWord, unsigned status) {
  static_assert(r < kSP);
  const uint16_t sp = reg(kSP);
  if (sp >= kIoPageBase) [[unlikely]] return rts(insn, pcWord, status);
  const uint16_t target = reg(r);
  reg(r) = loadWord(sp);  // below 160000: no wrap
  reg(kSP) = uint16_t(sp + 2);
  return continueWith(target, status);
}

// EMT and TRAP while both stack words lie below the I/O page: PSW and PC pushed and the
// vector loaded directly, as enterTrap does it; otherwise the general handlers.
uint16_t emt(uint32_t insn, uint32_t pc, unsigned);
uint16_t trap(uint32_t insn, uint32_t pc, unsigned);
template <uint16_t vector>
uint16_t trapInstruction(uint32_t insn, uint32_t pcWord, unsigned status) {
  const uint16_t sp = uint16_t(reg(kSP) - 4);
  if (sp >= kIoPageBase - 2) [[unlikely]]  // also an SP below 4, which wraps
    return vector == 030 ? emt(insn, pcWord, status) : trap(insn, pcWord, status);
  storeWord(uint16_t(sp + 2), uint16_t(status));
  storeWord(sp, narrowPc(pcWord));
  reg(kSP) = sp;
  setPsw(loadWord(vector + 2));
  publishCredit(status);
  return continueAfterPswLoad(loadWord(vector));  // the new PSW may have T set
}

// RTI while both stack words lie below the I/O page: PC and PSW popped directly, as the
// general handler does it.
uint16_t rti(uint32_t insn, uint32_t pc, unsigned);
inline uint16_t rtiFromMemory(uint32_t insn, uint32_t pcWord, unsigned status) {
  const uint16_t sp = reg(kSP);
  if (sp >= kIoPageBase - 2) [[unlikely]] return rti(insn, pcWord, status);
  const uint16_t pc = loadWord(sp);
  setPsw(loadWord(uint16_t(sp + 2)));
  reg(kSP) = uint16_t(sp + 4);
  publishCredit(status);
  return continueAfterPswLoad(pc);  // the new PSW may have T set
}

// JSR PC,A (004767, PC-relative), the usual call, and RTS PC (000207): while the stack word
// lies below the I/O page (so that it is plain memory and never the PSW) and the target is
// even, they move the word and hand the PSW on without a round trip of PC through memory;
// otherwise they are the general handlers.
uint16_t jsrPcRelative(uint32_t insn, uint32_t pcWord, unsigned status);
uint16_t rtsPc(uint32_t insn, uint32_t pcWord, unsigned status);

// SOB R,NN: R <- R - 1; if non-zero, PC <- PC - 2 * NN. One handler per register, so that
// the register is a fixed address; SOB on R7 itself is the slow form. On R0-R6 also one per
// offset (sobBack), so that the jump back is a constant.
template <unsigned n>
uint16_t sob(uint32_t insn, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  if constexpr (n == kPC) {
    publishCredit(status);
    reg(kPC) = uint16_t(pc - 1);  // SOB PC: the register counted down is PC itself
    if (reg(kPC) != 0) reg(kPC) = uint16_t(reg(kPC) - 2 * (insn & 077));
    return continueWith(reg(kPC));
  } else {
    GuestRegister& r = reg(n);
    r = uint16_t(r - 1);
    return continueWith(r != 0 ? uint16_t(pc - 2 * (insn & 077)) : pc, status);
  }
}

template <unsigned n, unsigned offset>
uint16_t sobBack(uint32_t, uint32_t pcWord, unsigned status) {
  uint16_t pc = narrowPc(pcWord);
  static_assert(n < kPC && offset < 0100);
  GuestRegister& r = reg(n);
  r = uint16_t(r - 1);
  return continueWith(r != 0 ? uint16_t(pc - 2 * offset) : pc, status);
}

uint16_t mark(uint32_t insn, uint32_t pc, unsigned);
uint16_t spl(uint32_t insn, uint32_t pc, unsigned);
uint16_t conditionCodeOperator(uint32_t insn, uint32_t pc, unsigned);

uint16_t halt(uint32_t insn, uint32_t pc, unsigned);
uint16_t wait(uint32_t insn, uint32_t pc, unsigned);
uint16_t bpt(uint32_t insn, uint32_t pc, unsigned);
uint16_t iot(uint32_t insn, uint32_t pc, unsigned);
uint16_t reset(uint32_t insn, uint32_t pc, unsigned);
uint16_t rtt(uint32_t insn, uint32_t pc, unsigned);
uint16_t diskRead(uint32_t insn, uint32_t pc, unsigned);
uint16_t diskWrite(uint32_t insn, uint32_t pc, unsigned);
uint16_t reserved(uint32_t insn, uint32_t pc, unsigned);

}  // namespace zq::detail
