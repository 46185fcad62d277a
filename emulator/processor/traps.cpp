// trapTo and the abandoning of an instruction.
#include "traps.h"

#include "processor_state.h"
#include "service_timer.h"
#include "trap_abandon.h"

namespace zq {

namespace detail {
std::jmp_buf* cycleReentryPoint = nullptr;
}

void enterTrap(uint16_t vector) {
  pushWord(psw());
  pushWord(cpu.registers[kPC]);
  cpu.registers[kPC] = readWordRaw(vector);
  setPsw(readWordRaw(uint16_t(vector + 2)));
  // The vector's priority, or the pushes on a stack in the I/O page, may let a held-off
  // request in.
  if (detail::timer.heldOff) detail::recheckHeldOff();
}

void trapTo(uint16_t vector) {
  enterTrap(vector);
  // The 1 makes _setjmp return nonzero, unlike its first, direct return.
  if (detail::cycleReentryPoint) _longjmp(*detail::cycleReentryPoint, 1);
  throw detail::InstructionAbandoned{};
}

// Returns normally, so a caller's remaining code still runs.
void reservedInstruction() { enterTrap(kVectorReserved); }

}  // namespace zq
