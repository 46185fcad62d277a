// Condition codes of the data instructions as small pure functions: each takes the operands
// and the result at the instruction's width and returns N*8 + Z*4 + V*2 + C.
#pragma once

#include <cstdint>

#include "processor_state.h"

namespace zq::cc {

template <bool byte> constexpr uint32_t kMask = byte ? 0377u : 0177777u;
template <bool byte> constexpr uint32_t kSign = byte ? 0200u : 0100000u;

[[gnu::always_inline]] constexpr unsigned bitN(bool n) { return n ? kPswN : 0; }
[[gnu::always_inline]] constexpr unsigned bitZ(bool z) { return z ? kPswZ : 0; }
[[gnu::always_inline]] constexpr unsigned bitV(bool v) { return v ? kPswV : 0; }
[[gnu::always_inline]] constexpr unsigned bitC(bool c) { return c ? kPswC : 0; }

// N and Z of a value at the width.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned nz(uint32_t value) {
  value &= kMask<byte>;
  return bitN(value & kSign<byte>) | bitZ(value == 0);
}

// dst + src: carry out of the top bit, signed overflow.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned add(uint32_t dst, uint32_t src) {
  dst &= kMask<byte>;
  src &= kMask<byte>;
  uint32_t sum = dst + src;
  uint32_t result = sum & kMask<byte>;
  bool overflow = (~(dst ^ src) & (dst ^ result) & kSign<byte>) != 0;
  return nz<byte>(result) | bitV(overflow) | bitC(sum > kMask<byte>);
}

// a - b: borrow when b > a unsigned, signed overflow.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned subtract(uint32_t a, uint32_t b) {
  a &= kMask<byte>;
  b &= kMask<byte>;
  uint32_t result = (a - b) & kMask<byte>;
  bool overflow = ((a ^ b) & (a ^ result) & kSign<byte>) != 0;
  return nz<byte>(result) | bitV(overflow) | bitC(b > a);
}

// Logical results (MOV, BIT, BIC, BIS, XOR): N, Z of the result, V 0, C kept from `psw`.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned logical(uint32_t result, uint16_t psw) {
  return nz<byte>(result) | (psw & kPswC);
}

// Shifts and rotates: N, Z of the result, C given, V = N xor C.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned shift(uint32_t result, bool carry) {
  unsigned n = nz<byte>(result);
  bool negative = (n & kPswN) != 0;
  return n | bitC(carry) | bitV(negative != carry);
}

}  // namespace zq::cc
