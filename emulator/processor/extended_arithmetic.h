// The 070000 group: MUL, DIV, ASH, ASHC (EIS), XOR, the floating instructions (FIS) and SOB.
// MUL, DIV, ASH and ASHC take their source as a located word operand read raw: for a source
// in the I/O page only the existence of the register is checked, without side effects.
#pragma once

#include <cstdint>

#include "chained_dispatch.h"
#include "condition_codes.h"
#include "operand_paths.h"
#include "processor_state.h"

namespace zq::detail {

// The arithmetic on the register (pair) R, given the source word.
void multiply(unsigned r, uint16_t source);
void divide(unsigned r, uint16_t divisor);
void arithmeticShift(unsigned r, uint16_t count);
void arithmeticShiftCombined(unsigned r, uint16_t count);

enum class EisOp { mul, div, ash, ashc };

// How much longer than an ordinary instruction each one lasts, in service calls, after the
// LSI-11's times (a register-to-register instruction about 3.5 us, MUL about 40, DIV about 70,
// a shift about 7 and 1.5 a place).
template <EisOp op>
int32_t extraDuration(uint16_t source) {
  if constexpr (op == EisOp::mul) {
    (void)source;
    return 10;
  } else if constexpr (op == EisOp::div) {
    (void)source;
    return 18;
  } else {
    const int n = source & 077;
    return 1 + (n < 040 ? n : 0100 - n) / 2;
  }
}

// The register field names R7 only in slow handlers; DIV publishes PC first, since an odd
// register traps. An interrupt request that arrives while the instruction runs abandons it
// before it has changed anything: the source register is as it was and the interrupt
// pushes the address of the instruction itself, so that it starts again after the RTI.
template <EisOp op, int mode, bool slow>
uint16_t eis(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  if constexpr (slow) reg(kPC) = pc;
  [[maybe_unused]] const uint16_t sourceRegister = reg(insn & 7);
  const uint16_t source = Destination<mode, false, slow>::locate(insn & 7, pc).read();
  if (longInstructionInterrupted(extraDuration<op>(source))) [[unlikely]] {
    if constexpr (mode != 0) reg(insn & 7) = sourceRegister;
    const uint16_t self = uint16_t(pcWord - 2);
    if constexpr (slow) reg(kPC) = self;
    return self;
  }
  const unsigned r = (insn >> 6) & 7;
  if constexpr (op == EisOp::mul) {
    multiply(r, source);
  } else if constexpr (op == EisOp::div) {
    publishPc<slow>(pc);
    divide(r, source);
  } else if constexpr (op == EisOp::ash) {
    arithmeticShift(r, source);
  } else {
    arithmeticShiftCombined(r, source);
  }
  if constexpr (slow)
    return continueWith(reg(kPC));
  else
    return continueWith(pc);
}

// XOR R,DD: the register is read first (as a mode-0 source), then the destination.
template <int mode, bool slow>
uint16_t exclusiveOr(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  if constexpr (slow) reg(kPC) = pc;
  const uint16_t source = reg((insn >> 6) & 7);
  const auto d = Destination<mode, false, slow>::locate(insn & 7, pc);
  const uint16_t result = uint16_t(d.read() ^ source);
  d.write(result);
  setConditionCodes(cc::logical<false>(result, psw()));
  if constexpr (slow)
    return continueWith(reg(kPC));
  else
    return continueWith(pc);
}

enum class FloatOp { add, subtract, multiply, divide };

void floatingInstruction(FloatOp op, unsigned r);

// How much longer than an ordinary instruction a floating instruction lasts, in service
// calls (on the LSI-11 about 50 to 150 us).
constexpr int32_t kFloatingExtraDuration = 24;

// Always slow: an error enters the trap through 244. Like the EIS instructions, one that an
// interrupt request arrives in is abandoned before it has changed anything.
template <FloatOp op>
uint16_t fis(uint32_t insn, uint32_t pcWord, unsigned status) {
  publishCredit(status);
  uint16_t pc = narrowPc(pcWord);
  if (longInstructionInterrupted(kFloatingExtraDuration)) [[unlikely]] {
    reg(kPC) = uint16_t(pc - 2);
    return uint16_t(pc - 2);
  }
  reg(kPC) = pc;
  floatingInstruction(op, insn & 7);
  return continueWith(reg(kPC));
}

}  // namespace zq::detail
