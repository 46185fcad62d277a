// FADD, FSUB, FMUL, FDIV: the FIS floating instructions on two-word operands on a stack
// addressed by R.
//
// A PDP-11 single and an IEEE single share the bit layout (sign, eight exponent bits, 23
// fraction bits, first word high); the PDP-11 value of a pattern is one quarter of its IEEE
// value (fraction 0.5..1 and excess 128, against 1..2 and 127), except that the PDP-11 has
// no infinities and NaNs: exponent 255 is a number like any other, exponent 0 is zero. The
// operands are decoded to long double, the arithmetic runs there, and the result is rounded
// to 24 bits (nearest, ties to even). The errors: division by zero and invalid operations
// from the host's exception flags, overflow past the largest PDP-11 number.
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "extended_arithmetic.h"
#include "traps.h"

namespace zq::detail {

namespace {

uint32_t bitsAt(uint16_t address) {
  return uint32_t(readWordRaw(address)) << 16 | readWordRaw(uint16_t(address + 2));
}

void storeBits(uint16_t address, uint32_t bits) {
  writeWordRaw(address, uint16_t(bits >> 16));
  writeWordRaw(uint16_t(address + 2), uint16_t(bits));
}

// The PDP-11 value of a pattern. Exponent 0 is zero whatever the fraction (as the LSI-11
// reads it); exponent 255 is an ordinary number, which the IEEE reading would take for an
// infinity or a NaN.
long double valueOf(uint32_t bits) {
  const int exponent = int(bits >> 23) & 0377;
  if (exponent == 0) return 0.0L;
  const long double magnitude =
      std::ldexp(static_cast<long double>((bits & 0x7FFFFF) | 0x800000), exponent - 128 - 24);
  return bits & 0x80000000u ? -magnitude : magnitude;
}

// The pattern of a result, rounded to 24 bits (nearest, ties to even). Above the largest
// PDP-11 number: overflow. Below the smallest IEEE normal number the IEEE single of the
// value times 4 is stored, as the host's gradual underflow gives it, without an error.
uint32_t patternOf(long double r, int& errors) {
  if (r == 0) return 0;
  if (std::fabs(r * 4.0L) < static_cast<long double>(FLT_MIN)) {
    const float f = static_cast<float>(r * 4.0L);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == 0x80000000u ? 0 : bits;
  }
  int exponent;
  const long double fraction = std::frexp(std::fabs(r), &exponent);  // 0.5 <= fraction < 1
  uint64_t mantissa = uint64_t(std::nearbyint(std::ldexp(fraction, 24)));
  if (mantissa == (uint64_t(1) << 24)) {
    mantissa >>= 1;
    ++exponent;
  }
  const int biased = exponent + 128;
  if (biased > 0377) {
    errors |= FE_OVERFLOW;
    return (r < 0 ? 0x80000000u : 0) | 0x7FFFFFFFu;
  }
  return (r < 0 ? 0x80000000u : 0) | uint32_t(biased) << 23 | uint32_t(mantissa & 0x7FFFFF);
}

// Computes the result and the host's error flags. The volatile result keeps the compiler
// from moving the arithmetic past the test of the flags.
long double compute(FloatOp op, long double a, long double b, int& errors) {
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double r;
  switch (op) {
    case FloatOp::add: r = a + b; break;
    case FloatOp::subtract: r = a - b; break;
    case FloatOp::multiply: r = a * b; break;
    default: r = a / b; break;
  }
  errors = std::fetestexcept(FE_DIVBYZERO | FE_INVALID);
  return r;
}

}  // namespace

void floatingInstruction(FloatOp op, unsigned r) {
  cpu.fisError = false;
  setPsw(psw() & kPswPriority);  // N, Z, V, C, T and the high byte cleared
  GuestRegister& pointer = reg(r);
  const long double b = valueOf(bitsAt(pointer));
  pointer = uint16_t(pointer + 4);
  const long double a = valueOf(bitsAt(pointer));

  int errors = 0;
  const long double value = compute(op, a, b, errors);
  const uint32_t result = errors ? 0 : patternOf(value, errors);
  if (errors) {
    cpu.fisError = true;
    if (errors & FE_DIVBYZERO)
      setPsw(psw() | kPswN | kPswV | kPswC);
    else if (errors & FE_OVERFLOW)
      setPsw(psw() | kPswV);
  }

  const unsigned nz = cc::bitN(result & 0x80000000u) | cc::bitZ(result == 0);
  if (op != FloatOp::divide) {
    storeBits(pointer, result);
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
    storeBits(pointer, result);
  }
}

}  // namespace zq::detail
