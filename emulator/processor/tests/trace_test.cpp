// The traced run: one report per instruction executed, with its words before and the state
// after it, also for an instruction a trap abandons; the machine ends as an untraced run
// leaves it.
#include <gtest/gtest.h>

#include <vector>

#include "guest.h"

using namespace zqtest;

namespace {

// Three passes of the loop, then the abandoned TST, make nine instructions with the trap catcher's
// HALT: one MOV, three DEC, three BNE, TST and HALT.
constexpr const char* kProgram = R"(
. = 1000
START:  MOV #3,R0
1$:     DEC R0
        BNE 1$
        TST @#160000    ; nothing there: trap through 004 in the middle of the instruction
        .END START
)";

// nextWord is whatever follows the first word in memory, so for a one-word instruction it is the
// next instruction and not an operand.
struct Step {
  uint16_t pc, word, nextWord, r0After, pcAfter;
};

TEST(Trace, ReportsEveryInstructionWithTheStateAfterIt) {
  freshMachine();
  load(kProgram);
  std::vector<Step> steps;
  // The callback reads R0 and PC from the live machine, which works because it is called after the
  // instruction has finished or trapped.
  const zq::RunResult result = zq::runProcessorTraced([&steps](const zq::TracedInstruction& t) {
    steps.push_back({t.pc, t.words[0], t.words[1], reg(0), reg(7)});
  });
  // BNE at 1006 is 001376: its offset of -2 words counts from 1010, giving 1004 while R0 is not
  // zero. TST leaves PC at 604, since the trap is part of its step and gets no report of its own.
  const std::vector<Step> expected = {
      {01000, 012700, 3, 3, 01004},        {01004, 005300, 001376, 2, 01006},
      {01006, 001376, 005737, 2, 01004},   {01004, 005300, 001376, 1, 01006},
      {01006, 001376, 005737, 1, 01004},   {01004, 005300, 001376, 0, 01006},
      {01006, 001376, 005737, 0, 01010},   {01010, 005737, 0160000, 0, 0604},
      {0604, 0, 0, 0, 0606},  // the HALT of the trap catcher
  };
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(octal(steps[i].pc), octal(expected[i].pc));
    EXPECT_EQ(octal(steps[i].word), octal(expected[i].word));
    EXPECT_EQ(octal(steps[i].nextWord), octal(expected[i].nextWord));
    EXPECT_EQ(octal(steps[i].r0After), octal(expected[i].r0After));
    EXPECT_EQ(octal(steps[i].pcAfter), octal(expected[i].pcAfter));
  }
  EXPECT_EQ(result.reason, zq::StopReason::halted);
  EXPECT_EQ(result.instructions, steps.size());
}

TEST(Trace, EndsWhereAnUntracedRunEnds) {
  freshMachine();
  load(kProgram);
  const zq::RunResult plain = zq::runProcessor();
  // The machine state is global, so these values must be saved before freshMachine() wipes them
  // for the second run.
  const uint16_t pc = reg(7), sp = reg(6), psw = zq::psw();
  freshMachine();
  load(kProgram);
  const zq::RunResult traced = zq::runProcessorTraced([](const zq::TracedInstruction&) {});
  EXPECT_EQ(traced.instructions, plain.instructions);
  EXPECT_EQ(octal(reg(7)), octal(pc));
  EXPECT_EQ(octal(reg(6)), octal(sp));
  EXPECT_EQ(octal(zq::psw()), octal(psw));
}

// Four instructions are MOV, DEC, BNE and DEC, so the run stops with PC at the second BNE, 1006,
// before executing it.
TEST(Trace, KeepsTheInstructionBudget) {
  freshMachine();
  load(kProgram);
  int reports = 0;
  const zq::RunResult r = zq::runProcessorTraced([&reports](const zq::TracedInstruction&) { ++reports; }, 4);
  EXPECT_EQ(r.reason, zq::StopReason::instructionLimit);
  EXPECT_EQ(r.instructions, 4u);
  EXPECT_EQ(reports, 4);
  EXPECT_EQ(octal(reg(7)), octal(01006));
}

}  // namespace
