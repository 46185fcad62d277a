// Chained dispatch: a hot handler ends by fetching and starting the next instruction itself,
// as a tail call, instead of returning to the cycle loop; the loop's call and return and its
// tests drop out of the common path. It chains only while the next cycle would take the
// common path anyway (budget left, service countdown not about to expire, T clear), so
// everything else still happens in runProcessor. Without tail calls (unoptimised builds)
// the chain nests at most as deep as the service countdown, which is never above 100.
#pragma once

#include <cstdint>

#include "dispatch.h"
#include "processor_state.h"
#include "service_timer.h"

namespace zq::detail {

// Instructions the running runProcessor may still execute.
extern uint64_t runRemaining;

[[gnu::always_inline]] inline uint16_t continueWith(uint16_t pc) {
  if (runRemaining == 0 || timer.countdown <= 1 || (memory[kPswAddress] & kPswT)) return pc;
  --timer.countdown;
  --runRemaining;
  const uint16_t insn = readWordRaw(pc);
  pc = uint16_t(pc + 2);
  cpu.instruction = insn;
  return dispatchTable[insn](insn, pc);
}

}  // namespace zq::detail
