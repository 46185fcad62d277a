// Traps and interrupts: every change of control through a vector goes through here.
//
// A vector is two words in low memory: the new PC, then the new PSW (all 16 bits). They are
// read raw at the moment of the trap. Entering a trap pushes the current PSW, then PC (raw,
// SP unchecked: with SP = 0 the PSW lands on 177776 itself).
//
// Two entry points share that work:
//   enterTrap(v)  does the pushes and loads the vector, then returns normally. Used where the
//                 instruction or the service step is finished anyway: EMT, TRAP, BPT, IOT,
//                 the reserved-instruction trap, the floating-point error trap, the trace
//                 trap and device interrupts. This is the fast path (no unwinding).
//   trapTo(v)     enterTrap(v) and then abandons whatever was running (an instruction
//                 handler half way through its operands, a device register operation); the
//                 cycle resumes with the device service of the next cycle. Everything the
//                 abandoned instruction already did (register updates of its addressing
//                 modes, PC past the index words read so far, condition codes already set,
//                 words already written) stays. Only valid inside runProcessor.
#pragma once

#include <cstdint>

namespace zq {

// Vectors in use.
constexpr uint16_t kVectorBusError = 0004;      // bad jump, DIV odd register, no device there
constexpr uint16_t kVectorReserved = 0010;      // reserved or unimplemented instruction
constexpr uint16_t kVectorBreakpoint = 0014;    // BPT and the trace trap
constexpr uint16_t kVectorIot = 0020;
constexpr uint16_t kVectorEmt = 0030;
constexpr uint16_t kVectorTrap = 0034;
constexpr uint16_t kVectorFloatingError = 0244;

void enterTrap(uint16_t vector);
[[noreturn]] void trapTo(uint16_t vector);

// Calls trapTo(010): every reserved opcode ends here.
void reservedInstruction();

}  // namespace zq
