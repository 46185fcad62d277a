// How trapTo abandons the running instruction: it throws this, and the instruction cycle
// catches it once, outside its inner loop, and goes on with the next cycle. Traps at the end
// of an instruction (EMT, TRAP, BPT, IOT, reserved opcodes, floating errors, interrupts, the
// trace trap) do not throw; they use enterTrap and return normally.
#pragma once

namespace zq::detail {

struct InstructionAbandoned {};

}  // namespace zq::detail
