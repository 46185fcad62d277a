// The conditions of the branch instructions, and a table of them by the branch's opcode,
// for the handlers that do a branch after their own instruction (chained_dispatch.h).
#pragma once

#include <array>
#include <cstdint>

#include "processor_state.h"

namespace zq::detail {

enum class Condition { always, ne, eq, ge, lt, gt, le, pl, mi, hi, los, vc, vs, cc, cs };

constexpr bool conditionHolds(Condition c, uint16_t p) {
  const bool n = p & kPswN, z = p & kPswZ, v = p & kPswV, carry = p & kPswC;
  switch (c) {
    case Condition::always: return true;
    case Condition::ne: return !z;
    case Condition::eq: return z;
    case Condition::ge: return n == v;
    case Condition::lt: return n != v;
    case Condition::gt: return !z && n == v;
    case Condition::le: return z || n != v;
    case Condition::pl: return !n;
    case Condition::mi: return n;
    case Condition::hi: return !carry && !z;
    case Condition::los: return carry || z;
    case Condition::vc: return !v;
    case Condition::vs: return v;
    case Condition::cc: return !carry;
    case Condition::cs: return carry;
  }
  return false;
}

template <Condition c>
[[gnu::always_inline]] constexpr bool conditionHolds(uint16_t p) {
  return conditionHolds(c, p);
}

// The branches are 000400-003777 and 100000-103777: bits 11-14 clear, and bits 8-10 with
// bit 15 (1 BR, 2 BNE ... 7 BLE, 8 BPL ... 15 BCS) not all clear. 0 for every other word.
[[gnu::always_inline]] constexpr unsigned branchIndex(uint16_t word) {
  if (word & 074000) return 0;
  return ((word >> 8) & 7) | ((word >> 12) & 010);
}

// Bit nzvc of entry i: whether branch i is taken with those condition codes.
inline constexpr auto kBranchTaken = [] {
  constexpr Condition kByIndex[16] = {
      Condition::always, Condition::always, Condition::ne, Condition::eq, Condition::ge,
      Condition::lt,     Condition::gt,     Condition::le, Condition::pl, Condition::mi,
      Condition::hi,     Condition::los,    Condition::vc, Condition::vs, Condition::cc,
      Condition::cs};
  std::array<uint16_t, 16> t{};
  for (unsigned i = 1; i < 16; ++i)
    for (unsigned codes = 0; codes < 16; ++codes)
      if (conditionHolds(kByIndex[i], uint16_t(codes))) t[i] |= uint16_t(1u << codes);
  return t;
}();

// The same by the high byte of any instruction word: 0 for a word that is no branch (every
// branch is taken for some condition codes), so that a handler tells whether a branch
// follows it and whether it is taken with one load.
inline constexpr auto kBranchTakenByHighByte = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned high = 0; high < 256; ++high) t[high] = kBranchTaken[branchIndex(uint16_t(high << 8))];
  return t;
}();
static_assert([] {
  for (unsigned i = 1; i < 16; ++i)
    if (kBranchTaken[i] == 0) return false;
  return true;
}(), "a branch that is never taken would read as no branch");

}  // namespace zq::detail
