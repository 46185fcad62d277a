// How trapTo abandons the running instruction.
//
// runProcessor records its re-entry point once per call with _setjmp; trapTo enters the
// vector and _longjmps there, discarding the handler, operand path or device register
// operation that was running; the cycle goes on with the next service call. No frame between
// the two holds an object with a destructor. Measured on a bus-error loop (TST @#177570 with
// an RTI handler): about 77 ns per trap and return with _longjmp, 2.3 us with a C++ exception.
//
// Traps at the end of an instruction (EMT, TRAP, BPT, IOT, reserved opcodes, floating errors,
// interrupts, the trace trap) do not jump at all; they use enterTrap and return normally.
//
// Outside runProcessor (a test calling ioPageRead directly) there is no re-entry point, and
// trapTo throws InstructionAbandoned instead, after entering the vector.
#pragma once

#include <csetjmp>

namespace zq::detail {

struct InstructionAbandoned {};

// The re-entry point of the running runProcessor, or null.
extern std::jmp_buf* cycleReentryPoint;

}  // namespace zq::detail
