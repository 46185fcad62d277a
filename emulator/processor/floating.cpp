// FADD, FSUB, FMUL, FDIV: the FIS floating instructions on two-word operands on a stack
// addressed by R.
//
// A PDP-11 single and an IEEE single share the bit layout (sign, eight exponent bits, 23
// fraction bits, first word high); the PDP-11 value of a pattern is one quarter of its IEEE
// value (fraction 0.5..1 and excess 128, against 1..2 and 127). So each operand is the IEEE
// single divided by 4, the arithmetic runs in long double, and the result times 4 is rounded
// to an IEEE single (nearest, ties to even). The host's exception flags report the errors:
// division by zero, overflow (of the single result) and invalid operations.
#include <cfenv>
#include <cstring>

#include "extended_arithmetic.h"
#include "traps.h"

namespace zq::detail {

namespace {

float floatAt(uint16_t address) {
  const uint32_t bits = uint32_t(readWordRaw(address)) << 16 | readWordRaw(uint16_t(address + 2));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void storeFloat(uint16_t address, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  writeWordRaw(address, uint16_t(bits >> 16));
  writeWordRaw(uint16_t(address + 2), uint16_t(bits));
}

// Computes the result and the host's error flags. The volatile result keeps the compiler
// from moving the arithmetic past the test of the flags.
float compute(FloatOp op, float aBits, float bBits, int& errors) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const long double a = static_cast<long double>(aBits) / 4.0L;
  const long double b = static_cast<long double>(bBits) / 4.0L;
  long double r;
  switch (op) {
    case FloatOp::add: r = a + b; break;
    case FloatOp::subtract: r = a - b; break;
    case FloatOp::multiply: r = a * b; break;
    default: r = a / b; break;
  }
  volatile float result = static_cast<float>(r * 4.0L);
  errors = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  return result;
}

}  // namespace

void floatingInstruction(FloatOp op, unsigned r) {
  cpu.fisError = false;
  setPsw(psw() & kPswPriority);  // N, Z, V, C, T and the high byte cleared
  GuestRegister& pointer = reg(r);
  const float b = floatAt(pointer);
  pointer = uint16_t(pointer + 4);
  const float a = floatAt(pointer);

  int errors = 0;
  float result = compute(op, a, b, errors);
  // The PDP-11 format has no negative zero (sign bit alone is not a number): an IEEE -0
  // from 0 * -x or 0 / -x is stored as 0.
  if (result == 0) result = 0.0f;
  if (errors) {
    cpu.fisError = true;
    if (errors & FE_DIVBYZERO)
      setPsw(psw() | kPswN | kPswV | kPswC);
    else if (errors & FE_OVERFLOW)
      setPsw(psw() | kPswV);
  }

  const unsigned nz = cc::bitN(result < 0) | cc::bitZ(result == 0);
  if (op != FloatOp::divide) {
    storeFloat(pointer, result);
    if (cpu.fisError) {
      enterTrap(kVectorFloatingError);
      return;
    }
    setPsw(psw() | nz);
  } else {
    if (cpu.fisError) {
      enterTrap(kVectorFloatingError);
      return;
    }
    setPsw(psw() | nz);
    storeFloat(pointer, result);
  }
}

}  // namespace zq::detail
