// The 070000 group: MUL, DIV, ASH, ASHC (EIS), XOR, the floating instructions (FIS) and SOB.
// MUL, DIV, ASH and ASHC take their source as a located word operand read raw: for a source
// in the I/O page only the existence of the register is checked, without side effects.
#pragma once

#include <cstdint>

#include "condition_codes.h"
#include "operand_paths.h"
#include "processor_state.h"

namespace zq::detail {

// The arithmetic on the register (pair) R, given the source word.
void multiply(unsigned r, uint16_t source);
void divide(unsigned r, uint16_t divisor);
void arithmeticShift(unsigned r, uint16_t count);
void arithmeticShiftCombined(unsigned r, uint16_t count);

template <int mode>
inline uint16_t eisSource(uint16_t insn) {
  return Destination<mode, false>::locate(insn & 7).read();
}

template <int mode>
void mul(uint16_t insn) {
  const uint16_t source = eisSource<mode>(insn);
  multiply((insn >> 6) & 7, source);
}

template <int mode>
void div(uint16_t insn) {
  const uint16_t divisor = eisSource<mode>(insn);
  divide((insn >> 6) & 7, divisor);
}

template <int mode>
void ash(uint16_t insn) {
  const uint16_t count = eisSource<mode>(insn);
  arithmeticShift((insn >> 6) & 7, count);
}

template <int mode>
void ashc(uint16_t insn) {
  const uint16_t count = eisSource<mode>(insn);
  arithmeticShiftCombined((insn >> 6) & 7, count);
}

// XOR R,DD: the register is read first (as a mode-0 source), then the destination.
template <int mode>
void exclusiveOr(uint16_t insn) {
  const uint16_t source = reg((insn >> 6) & 7);
  const auto d = Destination<mode, false>::locate(insn & 7);
  const uint16_t result = uint16_t(d.read() ^ source);
  d.write(result);
  setConditionCodes(cc::logical<false>(result, psw()));
}

enum class FloatOp { add, subtract, multiply, divide };

void floatingInstruction(FloatOp op, unsigned r);

template <FloatOp op>
void fis(uint16_t insn) {
  floatingInstruction(op, insn & 7);
}

}  // namespace zq::detail
