// Program-control instructions: branches, JMP, JSR, RTS, MARK, SOB, SPL, the condition-code
// operators, and the one-word instructions of 000000-000011 (HALT, WAIT, RTI, BPT, IOT,
// RESET, RTT, the host disk instructions). None of them changes the condition codes except
// the condition-code operators and the returns that load a PSW.
#pragma once

#include <cstdint>

#include "operand_paths.h"
#include "processor_state.h"

namespace zq::detail {

enum class Condition { always, ne, eq, ge, lt, gt, le, pl, mi, hi, los, vc, vs, cc, cs };

template <Condition c>
constexpr bool conditionHolds(uint16_t p) {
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

// Target PC + 2 * offset, the offset being the signed low byte.
template <Condition c>
void branch(uint16_t insn) {
  if (conditionHolds<c>(psw()))
    reg(kPC) = uint16_t(reg(kPC) + 2 * int8_t(uint8_t(insn)));
}

template <int mode>
void jmp(uint16_t insn) {
  reg(kPC) = jumpAddress<mode>(insn & 7);
}

// JSR R,DD: the target first (with its register updates), then push R, R <- PC, PC <- target.
template <int mode>
void jsr(uint16_t insn) {
  const uint16_t target = jumpAddress<mode>(insn & 7);
  const unsigned r = (insn >> 6) & 7;
  pushWord(reg(r));
  reg(r) = reg(kPC);
  reg(kPC) = target;
}

void rts(uint16_t insn);
void mark(uint16_t insn);
void sob(uint16_t insn);
void spl(uint16_t insn);
void conditionCodeOperator(uint16_t insn);

void halt(uint16_t insn);
void wait(uint16_t insn);
void rti(uint16_t insn);
void bpt(uint16_t insn);
void iot(uint16_t insn);
void reset(uint16_t insn);
void rtt(uint16_t insn);
void diskRead(uint16_t insn);
void diskWrite(uint16_t insn);
void emt(uint16_t insn);
void trap(uint16_t insn);
void reserved(uint16_t insn);

}  // namespace zq::detail
