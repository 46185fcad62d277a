// The instruction cycle: device service, fetch, decode through the table, execute.
#include "device_registers.h"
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

RunResult runProcessor(uint64_t maxInstructions) {
  using namespace detail;
  buildDispatchTable();
  uint64_t executed = 0;
  RunResult result{StopReason::instructionLimit, 0, 0};

  for (;;) {
    try {
      for (;;) {
        if (executed >= maxInstructions) [[unlikely]] {
          if (timer.stop) {  // a stop raised by the last instruction (HALT) is reported
            result.reason = timer.stopReason;
            result.exitStatus = timer.exitStatus;
          }
          goto finished;
        }
        if (const int outcome = serviceDevicesInline()) [[unlikely]] {
          if (outcome == kServiceStop) {
            result.reason = timer.stopReason;
            result.exitStatus = timer.exitStatus;
            goto finished;
          }
          continue;  // a trap was entered: its handler starts with the next service call
        }
        uint16_t& pc = cpu.registers[kPC];
        const uint16_t insn = readWordRaw(pc);
        pc = uint16_t(pc + 2);
        cpu.instruction = insn;
        ++executed;
        dispatchTable[insn](insn);
      }
    } catch (const InstructionAbandoned&) {
      // trapTo has entered the vector; the next cycle begins with the device service.
    }
  }

finished:
  // Leave the service as an uninterrupted run would have it: no stop pending, the real
  // countdown back in place, an RTT's skip still owed to the next call.
  if (timer.attention) {
    timer.attention = false;
    timer.countdown = timer.deferred;
  }
  timer.stop = false;
  if (timer.skipOnce) raiseAttention();
  totalInstructions += executed;
  result.instructions = executed;
  return result;
}

}  // namespace zq
