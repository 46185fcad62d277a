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

// ASH and ASHC share one rule at widths 16 and 32. Left by n (1..31): 0 enters bit 0, C is
// the last bit shifted out of the top, and V is set when the sign changed at any of the n
// one-place steps, that is when the top bit and the n bits below it (zeros beyond bit 0)
// were not all equal. Right by n (1..32): the sign is copied in, C is the last bit shifted
// out of bit 0, V is 0. Count 0 leaves the value; V and C are 0.
template <int width>
uint64_t shifted(uint64_t value, int n, bool& carry, bool& overflow) {
  constexpr uint64_t kMask = (uint64_t(1) << width) - 1;
  carry = overflow = false;
  if (n > 0) {
    const uint64_t wide = value << n;
    carry = (wide >> width) & 1;
    const uint64_t signs = (wide >> (width - 1)) & ((uint64_t(1) << (n + 1)) - 1);
    overflow = signs != 0 && signs != (uint64_t(1) << (n + 1)) - 1;
    return wide & kMask;
  }
  if (n < 0) {
    const int64_t signedValue = int64_t(value << (64 - width)) >> (64 - width);
    carry = (signedValue >> (-n - 1)) & 1;
    return uint64_t(signedValue >> -n) & kMask;
  }
  return value;
}

void arithmeticShift(unsigned r, uint16_t source) {
  bool carry, overflow;
  const uint16_t result = uint16_t(shifted<16>(reg(r), shiftCount(source), carry, overflow));
  reg(r) = result;
  setConditionCodes(cc::nz<false>(result) | cc::bitV(overflow) | cc::bitC(carry));
}

// ASHC: R even shifts the pair R:R+1 (R the high word). R odd shifts the 32-bit value R:R,
// the register taken twice, and keeps the low word in R; N and Z are those of all 32 bits
// in both cases.
void arithmeticShiftCombined(unsigned r, uint16_t source) {
  const uint32_t value = uint32_t(reg(r)) << 16 | reg(r | 1);
  bool carry, overflow;
  const uint32_t result = uint32_t(shifted<32>(value, shiftCount(source), carry, overflow));
  if (!(r & 1)) reg(r) = uint16_t(result >> 16);
  reg(r | 1) = uint16_t(result);
  setConditionCodes(cc::bitN(result & 0x80000000u) | cc::bitZ(result == 0) | cc::bitV(overflow) |
                    cc::bitC(carry));
}

}  // namespace zq::detail
