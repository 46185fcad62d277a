// The instruction cycle: device service, fetch, decode through the table, execute.
#include <algorithm>

#include "chained_dispatch.h"
#include "device_bus.h"
#include "dispatch.h"
#include "machine_hooks.h"
#include "processor.h"
#include "service_timer.h"
#include "trap_abandon.h"

namespace zq {

namespace {
uint64_t totalInstructions = 0;
MachineHooks hooksInForce;
}  // namespace

namespace detail {
uint64_t runRemaining = 0;
ChainAccount chain = {0, 0};
void resetInstructionCount() { totalInstructions = 0; }
}  // namespace detail

MachineHooks& machineHooks() { return hooksInForce; }
void setMachineHooks(MachineHooks hooks) { hooksInForce = std::move(hooks); }

uint64_t instructionsExecuted() { return totalInstructions; }

void startProcessor() {
  cpu.registers[kPC] = 0;
  setPsw(0340);
  resetDevices();
}

namespace {
// What a run has done so far. Not locals of runProcessor: they change between the _setjmp
// and a _longjmp back to it.
struct RunProgress {
  RunResult result;
};
RunProgress progress;

// One instruction traced and not yet reported: its PC and words, taken before it ran.
// Static for the same reason as `progress`.
TracedInstruction pendingTrace;
bool tracePending = false;

// The cycle. Untraced, hot handlers chain to the next instruction. Traced, no handler
// chains (the credit is always 0), and after each instruction, also one abandoned by a trap,
// the hook gets it with the machine state after it.
template <bool traced>
RunResult runCycle(uint64_t maxInstructions, const TraceHook* hook) {
  using namespace detail;
  buildDispatchTable();
  std::jmp_buf reentry;
  std::jmp_buf* const outer = cycleReentryPoint;
  cycleReentryPoint = &reentry;
  progress = {{StopReason::instructionLimit, 0, 0}};
  const uint64_t outerRemaining = runRemaining;
  runRemaining = maxInstructions;
  if constexpr (traced) tracePending = false;

  // A trapTo anywhere in the cycle comes back here with the vector entered; the next cycle
  // begins with the device service. PC lives in a local between instructions; it is stored
  // into the register before a service call, and a handler stores it itself when it needs
  // the register (operand_paths.h).
  _setjmp(reentry);
  settleChain();  // after a trap out of a chain of handlers
  chain = {0, 0};
  // A request held off by the priority when the run begins: the caller may have lowered the
  // priority or changed a device since.
  if (timer.heldOff) recheckHeldOff();
  if constexpr (traced) {
    if (tracePending) {
      tracePending = false;
      (*hook)(pendingTrace);
    }
  }
  uint16_t pc = cpu.registers[kPC];
  for (;;) {
    if (runRemaining == 0) [[unlikely]] {
      if (timer.stop) {  // a stop raised by the last instruction (HALT) is reported
        progress.result.reason = timer.stopReason;
        progress.result.exitStatus = timer.exitStatus;
      }
      break;
    }
    if (--timer.countdown <= 0 || (memory[kPswAddress] & kPswT)) [[unlikely]] {
      cpu.registers[kPC] = pc;
      const int outcome = serviceDevicesSlow();
      pc = cpu.registers[kPC];
      if (outcome == kServiceStop) {
        progress.result.reason = timer.stopReason;
        progress.result.exitStatus = timer.exitStatus;
        break;
      }
      if (outcome == kServiceTrap) continue;  // the handler starts with the next service call
    }
    const uint16_t insn = readWordRaw(pc);
    if constexpr (traced) {
      pendingTrace = {pc,
                      {insn, readWordRaw(uint16_t(pc + 2)), readWordRaw(uint16_t(pc + 4))}};
      tracePending = true;
    }
    pc = uint16_t(pc + 2);
    --runRemaining;
    if constexpr (traced) {
      pc = dispatchTable[insn](insn, pc, psw());
      cpu.registers[kPC] = pc;
      if (timer.heldOff) recheckHeldOff();
      tracePending = false;
      (*hook)(pendingTrace);
    } else {
      const unsigned status = psw();
      const int32_t credit =
          status & kPswT ? 0
                         : int32_t(std::min<uint64_t>({uint64_t(timer.countdown - 1), runRemaining,
                                                       uint64_t(kLargestCredit)}));
      chain = {credit, credit};
      pc = dispatchTable[insn](insn, pc, status | unsigned(credit) << 16);
      settleChain();
      chain = {0, 0};
      // A held-off request after a handler that may have changed the priority or a line
      // without looking itself (RTT, RESET, a hook; notePswLoaded in the others).
      if (timer.heldOff) [[unlikely]] recheckHeldOff();
    }
  }
  cpu.registers[kPC] = pc;

  cycleReentryPoint = outer;
  // Leave the service as an uninterrupted run would have it: no stop pending, the real
  // countdown back in place, an RTT's skip still owed to the next call.
  if (timer.attention) {
    timer.attention = false;
    timer.countdown = timer.deferred;
  }
  timer.stop = false;
  if (timer.skipOnce) raiseAttention();
  const uint64_t executed = maxInstructions - runRemaining;
  runRemaining = outerRemaining;
  totalInstructions += executed;
  progress.result.instructions = executed;
  return progress.result;
}

}  // namespace

RunResult runProcessor(uint64_t maxInstructions) { return runCycle<false>(maxInstructions, nullptr); }

RunResult runProcessorTraced(const TraceHook& hook, uint64_t maxInstructions) {
  return runCycle<true>(maxInstructions, &hook);
}

}  // namespace zq
