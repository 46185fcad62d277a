// Condition codes of the data instructions as small pure functions: each takes the operands
// and the result at the instruction's width and returns N*8 + Z*4 + V*2 + C.
#pragma once

#include <cstdint>
#include <type_traits>

#include "processor_state.h"

namespace zq::cc {

template <bool byte> constexpr uint32_t kMask = byte ? 0377u : 0177777u;
template <bool byte> constexpr uint32_t kSign = byte ? 0200u : 0100000u;

[[gnu::always_inline]] constexpr unsigned bitN(bool n) { return n ? kPswN : 0; }
[[gnu::always_inline]] constexpr unsigned bitZ(bool z) { return z ? kPswZ : 0; }
[[gnu::always_inline]] constexpr unsigned bitV(bool v) { return v ? kPswV : 0; }
[[gnu::always_inline]] constexpr unsigned bitC(bool c) { return c ? kPswC : 0; }

// N and Z of a value at the width. Shifted into place rather than tested: the sign of the
// data is no pattern the host could predict a branch on.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned nz(uint32_t value) {
  value &= kMask<byte>;
  return ((value >> (byte ? 4 : 12)) & kPswN) | unsigned(value == 0) * kPswZ;
}

template <bool byte>
using Unsigned = std::conditional_t<byte, uint8_t, uint16_t>;
template <bool byte>
using Signed = std::conditional_t<byte, int8_t, int16_t>;

// The host's own flags after an add or subtract at the width, where the host is an x86:
// its N, Z, V and C mean what the PDP-11's mean (C of a subtract is the borrow), so one
// instruction gives all four. Elsewhere, and in constant expressions, the checked-arithmetic
// builtins below give them.
#if defined(__GCC_ASM_FLAG_OUTPUTS__) && (defined(__x86_64__) || defined(__i386__))
#define ZQ_HOST_FLAGS 1
template <bool byte, bool subtract>
[[gnu::always_inline]] inline unsigned hostFlags(uint32_t a, uint32_t b) {
  Unsigned<byte> r = Unsigned<byte>(a);
  bool n, z, v, c;
  if constexpr (byte && !subtract)
    asm("addb %[b], %[r]" : [r] "+q"(r), "=@ccs"(n), "=@ccz"(z), "=@cco"(v), "=@ccc"(c) : [b] "q"(uint8_t(b)));
  else if constexpr (byte)
    asm("subb %[b], %[r]" : [r] "+q"(r), "=@ccs"(n), "=@ccz"(z), "=@cco"(v), "=@ccc"(c) : [b] "q"(uint8_t(b)));
  else if constexpr (!subtract)
    asm("addw %[b], %[r]" : [r] "+r"(r), "=@ccs"(n), "=@ccz"(z), "=@cco"(v), "=@ccc"(c) : [b] "r"(uint16_t(b)));
  else
    asm("subw %[b], %[r]" : [r] "+r"(r), "=@ccs"(n), "=@ccz"(z), "=@cco"(v), "=@ccc"(c) : [b] "r"(uint16_t(b)));
  return unsigned(n) * kPswN + unsigned(z) * kPswZ + unsigned(v) * kPswV + unsigned(c);
}
#endif

// dst + src: carry out of the top bit, signed overflow.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned add(uint32_t dst, uint32_t src) {
#ifdef ZQ_HOST_FLAGS
  if (!std::is_constant_evaluated()) return hostFlags<byte, false>(dst, src);
#endif
  Unsigned<byte> result;
  Signed<byte> signedResult;
  const bool carry = __builtin_add_overflow(Unsigned<byte>(dst), Unsigned<byte>(src), &result);
  const bool overflow = __builtin_add_overflow(Signed<byte>(Unsigned<byte>(dst)),
                                               Signed<byte>(Unsigned<byte>(src)), &signedResult);
  return bitN(signedResult < 0) | bitZ(result == 0) | bitV(overflow) | bitC(carry);
}

// a - b: borrow when b > a unsigned, signed overflow.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned subtract(uint32_t a, uint32_t b) {
#ifdef ZQ_HOST_FLAGS
  if (!std::is_constant_evaluated()) return hostFlags<byte, true>(a, b);
#endif
  Unsigned<byte> result;
  Signed<byte> signedResult;
  const bool borrow = __builtin_sub_overflow(Unsigned<byte>(a), Unsigned<byte>(b), &result);
  const bool overflow = __builtin_sub_overflow(Signed<byte>(Unsigned<byte>(a)),
                                               Signed<byte>(Unsigned<byte>(b)), &signedResult);
  return bitN(signedResult < 0) | bitZ(result == 0) | bitV(overflow) | bitC(borrow);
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
