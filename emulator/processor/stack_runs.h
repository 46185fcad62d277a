// The pushes and pops of every subroutine, MOV R,-(SP) and MOV (SP)+,R on R0-R5, and the
// runs of them that subroutines begin and end with.
#pragma once

#include <cstdint>

#include "chained_dispatch.h"
#include "data_instructions.h"
#include "operand_paths.h"
#include "processor_state.h"

namespace zq::detail {

// MOV R,-(SP) and MOV (SP)+,R on R0-R5, the pushes and pops of every subroutine: one
// handler per register, the stack word moved directly while it lies below the I/O page
// (else the general handler, before anything has changed). Subroutines save and restore
// several registers in a row (MOV R3,-(SP) / MOV R2,-(SP) ..., MOV (SP)+,R2 / MOV (SP)+,R3
// ... RTS PC): the pushes that follow a push, and the pops and the RTS PC that follow a pop,
// are done by the same handler, each as the next instruction of the chain with a credit of
// its own, so that counts, budgets and service calls are as if it had been dispatched. Any
// other word, or a stack word that would not lie below the I/O page, is dispatched as usual
// (its handler hands it to the general one then).

// The register R0-R5 of a push MOV R,-(SP) (010046 + 0100 * R), or a number above 5.
[[gnu::always_inline]] inline uint32_t pushedRegister(uint32_t insn) {
  const uint32_t x = insn - 010046;
  return x >> 6 | x << 26;  // the low six bits, which must be zero, rotated to the top
}

[[gnu::always_inline]] inline uint16_t continueWithPushes(uint16_t pc, unsigned status,
                                                          uint32_t sp) {
  for (;;) {
    if (!takeCredit(status)) return pc;
    const uint64_t insn = chainWord(pc);
    const uint32_t n = pushedRegister(uint32_t(insn));
    sp -= 2;  // an SP of 0 or 1 gives a number above the I/O page's base too
    if (n > 5 || sp >= kIoPageBase) [[unlikely]]
      return dispatchTable[insn](uint32_t(insn), pcPlus2(pc), status);
    const uint16_t value = reg(n);
    storeWord(uint16_t(sp & 0177776), value);
    reg(kSP) = uint16_t(sp);
    status = withLogical<false>(status, value);
    setPsw(uint16_t(status));
    pc = uint16_t(pcPlus2(pc));
  }
}

// `sp` is SP after the last pop, at most 160001.
[[gnu::always_inline]] inline uint16_t continueWithPops(uint16_t pc, unsigned status,
                                                        uint32_t sp) {
  for (;;) {
    if (!takeCredit(status)) return pc;
    const uint64_t insn = chainWord(pc);
    const uint32_t n = uint32_t(insn) - 012600;  // MOV (SP)+,R: 012600 + R
    if (n > 5 || sp >= kIoPageBase) [[unlikely]] {
      if (insn == 000207 && sp < kIoPageBase) {  // RTS PC, as rtsPc does it
        reg(kSP) = uint16_t(sp + 2);
        return continueWith(loadWord(uint16_t(sp)), status);
      }
      return dispatchTable[insn](uint32_t(insn), pcPlus2(pc), status);
    }
    const uint16_t value = loadWord(uint16_t(sp & 0177776));
    sp += 2;
    reg(kSP) = uint16_t(sp);
    reg(n) = value;
    status = withLogical<false>(status, value);
    setPsw(uint16_t(status));
    pc = uint16_t(pcPlus2(pc));
  }
}

template <unsigned r>
uint16_t pushRegister(uint32_t insn, uint32_t pcWord, unsigned status) {
  static_assert(r < kSP);
  const uint32_t sp = uint32_t(reg(kSP)) - 2;  // SP 0 or 1: above the base too
  if (sp >= kIoPageBase) [[unlikely]]
    return doubleOperandInIoPage<DoubleOp::mov, 0, 4, false>(insn, pcWord, status);
  const uint16_t value = reg(r);
  storeWord(uint16_t(sp & 0177776), value);
  reg(kSP) = uint16_t(sp);
  status = withLogical<false>(status, value);
  setPsw(uint16_t(status));
  return continueWithPushes(narrowPc(pcWord), status, sp);
}

template <unsigned r>
uint16_t popRegister(uint32_t insn, uint32_t pcWord, unsigned status) {
  static_assert(r < kSP);
  const uint32_t sp = reg(kSP);
  if (sp >= kIoPageBase) [[unlikely]]
    return doubleOperandInIoPage<DoubleOp::mov, 2, 0, false>(insn, pcWord, status);
  const uint16_t value = loadWord(uint16_t(sp & 0177776));
  reg(kSP) = uint16_t(sp + 2);
  reg(r) = value;
  status = withLogical<false>(status, value);
  setPsw(uint16_t(status));
  return continueWithPops(narrowPc(pcWord), status, sp + 2);
}

}  // namespace zq::detail
