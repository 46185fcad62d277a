#include "extended_arithmetic.h"

#include "traps.h"

namespace zq::detail {

namespace {

// Shift count: the low six bits as a signed number, 0..31 left, 040..077 right by 64 - n.
int shiftCount(uint16_t source) {
  const int n = source & 077;
  return n < 040 ? n : n - 0100;
}

}  // namespace

// MUL: signed 16 x 16 -> 32. R even: R high, R+1 low; R odd: R low only.
void multiply(unsigned r, uint16_t source) {
  const int32_t product = int32_t(int16_t(reg(r))) * int32_t(int16_t(source));
  const uint32_t bits = uint32_t(product);
  if (r & 1) {
    reg(r) = uint16_t(bits);
  } else {
    reg(r) = uint16_t(bits >> 16);
    reg(r | 1) = uint16_t(bits);
  }
  setConditionCodes(cc::bitN(product < 0) | cc::bitZ(product == 0) |
                    cc::bitC(product < -32768 || product > 32767));
}

// DIV: the signed pair R:R+1 by the signed divisor, quotient to R, remainder (sign of the
// dividend) to R+1. A zero divisor (V, C) or a quotient outside 16 bits (V) leaves both
// registers unchanged; these are tested before dividing.
void divide(unsigned r, uint16_t divisor) {
  if (r & 1) trapTo(kVectorBusError);
  if (divisor == 0) {
    setConditionCodes(kPswV | kPswC);
    return;
  }
  const int64_t dividend = int32_t(uint32_t(reg(r)) << 16 | reg(r | 1));
  const int64_t d = int16_t(divisor);
  const int64_t quotient = dividend / d;
  if (quotient < -32768 || quotient > 32767) {
    setConditionCodes(kPswV);
    return;
  }
  const int64_t remainder = dividend % d;
  reg(r) = uint16_t(quotient);
  reg(r | 1) = uint16_t(remainder);
  setConditionCodes(cc::bitN(quotient < 0) | cc::bitZ(quotient == 0));
}

// ASH: shift R; left: V = N xor C of the result; right: V = 0.
void arithmeticShift(unsigned r, uint16_t source) {
  const int n = shiftCount(source);
  const int64_t value = int16_t(reg(r));
  if (n == 0) {
    setConditionCodes(cc::nz<false>(uint16_t(value)));
  } else if (n > 0) {
    const uint64_t shifted = uint64_t(uint16_t(value)) << n;
    const uint16_t result = uint16_t(shifted);
    reg(r) = result;
    setConditionCodes(cc::shift<false>(result, (shifted >> 16) & 1));
  } else {
    const int places = -n;
    const bool carry = (value >> (places - 1)) & 1;
    const uint16_t result = uint16_t(value >> places);
    reg(r) = result;
    setConditionCodes(cc::nz<false>(result) | cc::bitC(carry));
  }
}

// ASHC: the pair R:R+1 as one 32-bit value, one place at a time: left, the low word and then
// the high word with the low word's top bit; right, the high word (sign kept) and then the
// low word with the high word's bottom bit. With R odd both halves are the same register and
// each step applies both half-steps to it in turn.
void arithmeticShiftCombined(unsigned r, uint16_t source) {
  const int n = shiftCount(source);
  uint16_t& high = reg(r);
  uint16_t& low = reg(r | 1);
  bool carry = false;
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      const bool fromLow = low & 0100000;
      low = uint16_t(low << 1);
      carry = high & 0100000;
      high = uint16_t(high << 1 | fromLow);
    }
  } else if (n < 0) {
    for (int i = 0; i < -n; ++i) {
      const bool fromHigh = high & 1;
      high = uint16_t((high >> 1) | (high & 0100000));
      carry = low & 1;
      low = uint16_t((low >> 1) | (fromHigh ? 0100000 : 0));
    }
  }
  const bool negative = high & 0100000;
  const bool zero = high == 0 && low == 0;
  const bool overflow = n > 0 && negative != carry;
  setConditionCodes(cc::bitN(negative) | cc::bitZ(zero) | cc::bitV(overflow) | cc::bitC(carry));
}

}  // namespace zq::detail
