// Condition codes of the data instructions as small pure functions: each takes the operands
// and the result at the instruction's width and returns N*8 + Z*4 + V*2 + C.
#pragma once

#include <array>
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

#if defined(__x86_64__) && defined(__GNUC__)
#define ZQ_HOST_FLAGS 1
#endif

// N and Z of a value at the width. Shifted into place rather than tested: the sign of the
// data is no pattern the host could predict a branch on. On x86-64 the host's TEST sets SF
// and ZF, which LAHF leaves in bits 15 and 14: one shift puts them at N and Z.
template <bool byte>
[[gnu::always_inline]] constexpr unsigned nz(uint32_t value) {
#ifdef ZQ_HOST_FLAGS
  if (!std::is_constant_evaluated()) {
    uint32_t flags;
    if constexpr (byte)
      asm("xorl %%eax, %%eax\n\ttestb %b[v], %b[v]\n\tlahf" : "=&a"(flags) : [v] "q"(value) : "cc");
    else
      asm("xorl %%eax, %%eax\n\ttestw %w[v], %w[v]\n\tlahf" : "=&a"(flags) : [v] "r"(value) : "cc");
    return (flags >> 12) & (kPswN | kPswZ);
  }
#endif
  value &= kMask<byte>;
  return ((value >> (byte ? 4 : 12)) & kPswN) | unsigned(value == 0) * kPswZ;
}

template <bool byte>
using Unsigned = std::conditional_t<byte, uint8_t, uint16_t>;
template <bool byte>
using Signed = std::conditional_t<byte, int8_t, int16_t>;

// The host's own flags after an add or subtract at the width, where the host is an x86-64:
// its N, Z, V and C mean what the PDP-11's mean (C of a subtract is the borrow), so one
// instruction gives all four, and LAHF with a table puts three of them in place. Elsewhere, and in constant expressions, the checked-arithmetic
// builtins below give them.
#ifdef ZQ_HOST_FLAGS
// PSW N, Z and C (bits 3, 2, 0) for each value of the host's SF, ZF and CF as LAHF leaves
// them in AH (bits 7, 6, 0).
inline constexpr auto kCodesOfHostFlags = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = uint8_t((i >> 7 & 1) * kPswN + (i >> 6 & 1) * kPswZ + (i & 1));
  return t;
}();

template <bool byte, bool subtract>
[[gnu::always_inline]] inline unsigned hostFlags(uint32_t a, uint32_t b) {
  // flags: AH from LAHF, AL the overflow flag; cleared first, so that writing its two bytes
  // does not wait for what the register held before.
  uint32_t r = a, flags;
  if constexpr (byte && !subtract)
    asm("xorl %%eax, %%eax\n\taddb %b[b], %b[r]\n\tlahf\n\tseto %%al"
        : [r] "+q"(r), "=&a"(flags) : [b] "q"(b) : "cc");
  else if constexpr (byte)
    asm("xorl %%eax, %%eax\n\tsubb %b[b], %b[r]\n\tlahf\n\tseto %%al"
        : [r] "+q"(r), "=&a"(flags) : [b] "q"(b) : "cc");
  else if constexpr (!subtract)
    asm("xorl %%eax, %%eax\n\taddw %w[b], %w[r]\n\tlahf\n\tseto %%al"
        : [r] "+r"(r), "=&a"(flags) : [b] "r"(b) : "cc");
  else
    asm("xorl %%eax, %%eax\n\tsubw %w[b], %w[r]\n\tlahf\n\tseto %%al"
        : [r] "+r"(r), "=&a"(flags) : [b] "r"(b) : "cc");
  return kCodesOfHostFlags[(flags >> 8) & 0377] | (flags & 1) * kPswV;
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
