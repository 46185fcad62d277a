// Chained dispatch: a hot handler ends by fetching and starting the next instruction itself,
// as a tail call, instead of returning to the cycle loop; the loop's call and return and its
// tests drop out of the common path. It chains only while the next cycle would take the
// common path anyway (budget left, service countdown not about to expire, T clear), so
// everything else still happens in runProcessor. Without tail calls (unoptimised builds)
// the chain nests at most as deep as the service countdown, which is never above 1000.
#pragma once

#include <cstdint>

#include "branch_conditions.h"
#include "dispatch.h"
#include "processor_state.h"
#include "service_timer.h"

namespace zq::detail {

// Instructions the running runProcessor may still execute.
extern uint64_t runRemaining;

// The chain counts one credit down per chained instruction instead of the service countdown
// and the budget; runProcessor grants min(countdown - 1, budget) credits before each handler
// it calls and settles the account afterwards (settleChain). Anything that looks at the
// countdown in between settles first: raiseAttention, WAIT and the countdown queries.
struct ChainAccount {
  int32_t credit;    // chained instructions still allowed
  int32_t granted;   // credit at the last settlement
};
extern ChainAccount chain;

// Subtracts the chained instructions from the countdown and the budget.
[[gnu::always_inline]] inline void settleChain() {
  const int32_t used = chain.granted - chain.credit;
  timer.countdown -= used;
  runRemaining -= uint64_t(used);
  chain.granted = chain.credit;
}

// Every handler gets the PSW as its third argument, and a handler whose operands are
// registers works from that value instead of reading the word at 177776: the store of one
// instruction's condition codes and the next one's load of them would otherwise be a round
// trip through memory on every instruction. `status` must be the PSW in memory, and these
// handlers never change its T bit; since runProcessor grants no credit to a handler that
// starts with T set, they need not test it.
// Handlers get PC as a 32-bit word holding a 16-bit value, so that it serves as an index
// into memory as it comes.
[[gnu::always_inline]] inline uint16_t narrowPc(uint32_t pc) {
  if (pc > 0177777) __builtin_unreachable();
  return uint16_t(pc);
}

// The chain's credit travels with the PSW: a handler's `status` holds the PSW in bits 0-15
// and the credit left in bits 16-31, so that counting it down is one subtraction in a host
// register, not a read and a write of memory that each instruction would wait for. Handlers
// that can call out (to a device, a trap, a hook) or return to the cycle first publish it
// into `chain.credit`, which everything outside the handlers keeps using.
constexpr unsigned kCreditUnit = 1u << 16;
constexpr int32_t kLargestCredit = 0177777;

[[gnu::always_inline]] inline void publishCredit(unsigned status) {
  chain.credit = int32_t(status >> 16);
}

// Takes one credit from `status`; false, with the chain ended, when none is left.
[[gnu::always_inline]] inline bool takeCredit(unsigned& status) {
  if (__builtin_sub_overflow(status, kCreditUnit, &status)) [[unlikely]] {
    chain.credit = 0;
    return false;
  }
  return true;
}

// The chain's fetch and the PC past the word. On x86-64 without position-independent code,
// with the mirrored memory, they are written out, for the compiler makes five host
// instructions of them where three do: the word is loaded straight into the register of the
// next handler's first argument (which also indexes the table) through a 32-bit address
// (the PC's upper half is zero, so it needs no zero extension of its own), and PC moves on
// by a 16-bit addition, which wraps by itself and keeps the upper half zero.
#if defined(ZQ_MIRRORED_MEMORY) && defined(__x86_64__) && !defined(__pic__)
#define ZQ_CHAIN_FETCH_ASM 1
#endif

// The word at `pc` (any address: the mirror covers 177777), zero-extended.
[[gnu::always_inline]] inline uint64_t chainWord(uint16_t pc) {
#if defined(ZQ_CHAIN_FETCH_ASM)
  uint64_t word;
  asm("movzwl %c[base](%k[pc]), %k[word]"
      : [word] "=D"(word)
      : [pc] "r"(uint32_t(pc)), [base] "i"(&mirroredMemory), "m"(mirroredMemory));
  if (word > 0177777) __builtin_unreachable();
  return word;
#else
  return readWordRaw(pc);
#endif
}

// pc + 2, wrapped to 16 bits, as the 32-bit PC argument of a handler.
[[gnu::always_inline]] inline uint32_t pcPlus2(uint16_t pc) {
#if defined(ZQ_CHAIN_FETCH_ASM)
  uint32_t next = pc;
  asm("addw $2, %w[next]" : [next] "+r"(next));
  if (next > 0177777) __builtin_unreachable();
  return next;
#else
  return uint16_t(pc + 2);
#endif
}

// Takes the credit of the instruction at `pc` before the chain fetches it; false, with the
// chain ended, when the cycle must go on instead. Without the mirrored memory the word at
// 177777, whose high byte is at 000000, is left to the cycle, so that chainWord stays one
// plain load there too.
[[gnu::always_inline]] inline bool takeCreditToFetch([[maybe_unused]] uint16_t pc,
                                                     unsigned& status) {
#if !defined(ZQ_MIRRORED_MEMORY)
  if (pc == 0177777) [[unlikely]] {
    publishCredit(status);
    return false;
  }
#endif
  return takeCredit(status);
}

[[gnu::always_inline]] inline uint16_t continueWith(uint16_t pc, unsigned status) {
  if (!takeCreditToFetch(pc, status)) return pc;
  const uint64_t insn = chainWord(pc);
  return dispatchTable[insn](uint32_t(insn), pcPlus2(pc), status);
}

// After an instruction whose condition codes a branch usually tests (CMP, BIT, TST, INC,
// DEC): a branch that follows is done here, as the next instruction of the chain with a
// credit of its own, without a dispatch of its own; the chain goes on at its target.
[[gnu::always_inline]] inline uint16_t continueWithBranch(uint16_t pc, unsigned status) {
  if (!takeCreditToFetch(pc, status)) return pc;
  const uint64_t insn = chainWord(pc);
  const unsigned taken = kBranchTakenByHighByte[insn >> 8];
  if (taken == 0) return dispatchTable[insn](uint32_t(insn), pcPlus2(pc), status);
  pc = uint16_t(pc + 2);
  if ((taken >> (status & kPswConditionCodes)) & 1)
    pc = uint16_t(pc + 2 * int8_t(uint8_t(insn)));
  return continueWith(pc, status);
}

// The same after a handler that may have changed the PSW anywhere: read from memory with
// the credit as published, and no further while T is set (the trace trap is taken at the
// top of the next cycle). A handler that loaded a PSW ends with continueAfterPswLoad.
[[gnu::always_inline]] inline uint16_t continueWith(uint16_t pc) {
  const unsigned status = psw();
  if (status & kPswT) [[unlikely]] return pc;
  return continueWith(pc, status | unsigned(chain.credit) << 16);
}

// The end of a handler that loaded a PSW (SPL, MTPS, RTI, a trap's vector): when that PSW
// may let a held-off request in, back to the cycle, which makes its check due; otherwise
// on as continueWith.
[[gnu::always_inline]] inline uint16_t continueAfterPswLoad(uint16_t pc) {
  if (heldOffMayComeIn(psw())) [[unlikely]] return pc;
  return continueWith(pc);
}

}  // namespace zq::detail
