// A request held off by the priority is taken at the first service call at which the
// priority allows it, whichever way the priority comes down: the interrupt pushes the
// address of the first instruction that runs at priority 0 (or of the handler a trap
// entered with priority 0). And it is taken at the same instruction as when every call
// checks: each program runs three ways, whole; whole with a device countdown of one call,
// which makes every service call a slow one that checks; and one instruction a run.
#include <gtest/gtest.h>

#include <string>

#include "guest.h"

using namespace zqtest;

namespace {

struct Case {
  const char* name;
  // Instructions at priority 7 after the request has been held off for a while. When the
  // interrupt must push a known address, it carries the label IN.
  const char* lowering;
  // The request: the screen's interrupt enable by default.
  const char* request = "MOV #100,@#177564";
  uint16_t vector = 064;
};

const Case kCases[] = {
    {"SPL", "SPL 0\nIN: INC R2\n"},
    {"SPL to 1 and then 0", "SPL 1\nINC R2\nSPL 0\nIN: INC R2\n"},
    {"MTPS immediate", "MTPS #0\nIN: INC R2\n"},
    {"MTPS register", "CLR R3\nMTPS R3\nIN: INC R2\n"},
    {"MTPS memory", "MOV #ZERO,R4\nMTPS (R4)\nIN: INC R2\nBR IN\nZERO: .WORD 0\n"},
    {"MOV to the PSW", "MOV #0,@#177776\nIN: INC R2\n"},
    {"CLR of the PSW", "CLR @#177776\nIN: INC R2\n"},
    {"CLRB of the PSW", "CLRB @#177776\nIN: INC R2\n"},
    {"BIC on the PSW", "BIC #340,@#177776\nIN: INC R2\n"},
    {"CLR through a register", "MOV #177776,R4\nCLR (R4)\nIN: INC R2\n"},
    {"MOVB to the PSW's high byte, then MTPS", "MOVB #0,@#177777\nINC R2\nMTPS #0\nIN: INC R2\n"},
    {"condition codes only, then SPL", "CCC\nSCC\nINC R2\nSPL 0\nIN: INC R2\n"},
    {"a pop into the PSW", "CLR -(SP)\nMOV (SP)+,@#177776\nIN: INC R2\n"},
    {"a push onto the PSW", "CLR R3\nCLR SP\nMOV R3,-(SP)\nIN: INC R2\n"},
    {"CLR -(SP) onto the PSW", "CLR SP\nCLR -(SP)\nIN: INC R2\n"},
    {"JSR pushing onto the PSW", "CLR R3\nCLR SP\nJSR R3,IN\nIN: INC R2\n"},
    {"RTI", "CLR -(SP)\nMOV #IN,-(SP)\nRTI\nHALT\nIN: INC R2\n"},
    {"RTI from a stack at the I/O page",
     "MOV #157776,SP\nMOV #IN,@#157776\nRTI\nHALT\nIN: INC R2\n"},
    // The service call after RTT is not made: the instruction it returns to runs first.
    {"RTT", "CLR -(SP)\nMOV #BACK,-(SP)\nRTT\nHALT\nBACK: INC R2\nIN: INC R2\n"},
    {"EMT", "MOV #IN,@#30\nCLR @#32\nEMT 0\nHALT\nIN: INC R2\n"},
    {"TRAP", "MOV #IN,@#34\nCLR @#36\nTRAP 0\nHALT\nIN: INC R2\n"},
    {"EMT on a stack at the I/O page", "MOV #IN,@#30\nCLR @#32\nMOV #160002,SP\nEMT 0\nHALT\nIN: INC R2\n"},
    {"BPT", "MOV #IN,@#14\nCLR @#16\nBPT\nHALT\nIN: INC R2\n"},
    {"IOT", "MOV #IN,@#20\nCLR @#22\nIOT\nHALT\nIN: INC R2\n"},
    {"a reserved instruction", "MOV #IN,@#10\nCLR @#12\n.WORD 7\nHALT\nIN: INC R2\n"},
    {"a bus error", "MOV #IN,@#4\nCLR @#6\nTST @#177000\nHALT\nIN: INC R2\n"},
    {"the trace trap",
     "MOV #IN,@#14\nCLR @#16\nMOV #360,-(SP)\nMOV #NEXT,-(SP)\nRTI\nNEXT: INC R2\nHALT\n"
     "IN: INC R2\n"},
    {"MUL held off, then SPL", "MUL R0,R0\nSPL 0\nIN: INC R2\n"},
    {"SPL before a MUL", "SPL 0\nIN: MUL R0,R0\n"},
    // A request that ends and begins anew while it is held off comes after a new latency.
    {"the request ends and begins again", "CLR @#177564\nMOV #100,@#177564\nSPL 0\n"},
    {"RESET, then a request anew", "RESET\nMOV #100,@#177564\nSPL 0\n"},
    {"the keyboard's request ended by reading it and begun again",
     "MOVB @#177562,R3\nMOV #300,@#177560\nSPL 0\n", "MOV #300,@#177560", 060},
    {"the keyboard's request ended by reading it", "MOVB @#177562,R3\nSPL 0\nMOV #300,@#177560\n",
     "MOV #300,@#177560", 060},
    // Pushes on a stack in the I/O page land on the screen's status as they are: the pushed
    // PC (3002) or R3 (0) clears its interrupt enable.
    {"EMT pushing onto the screen's status",
     "MOV #H,@#30\nMOV #340,@#32\nMOV #177570,SP\nJMP @#3000\n"
     ". = 3000\nEMT 0\nHALT\nH: MOV #1000,SP\nMOV #100,@#177564\nSPL 0\n"},
    {"JSR pushing onto the screen's status",
     "CLR R3\nMOV #177566,SP\nJSR R3,H\nH: MOV #1000,SP\nMOV #100,@#177564\nSPL 0\n"},
};

std::string program(const Case& c) {
  return std::string(". = 2000\n") + c.request + R"(
        MOV   #200.,R0          ; held off at priority 7 for a while
1$:     INC   R1
        SOB   R0,1$
)" + c.lowering + R"(
TAIL:   INC   R2
        BR    TAIL
)";
}

struct Outcome {
  uint16_t pc, stackedPc, r2;
  uint64_t instructions;
  std::string phases;  // interruptCountdown() at every third call, when sampled
};

std::string describe(const Outcome& o) {
  return "PC " + octal(o.pc) + ", stacked PC " + octal(o.stackedPc) + ", R2 " + octal(o.r2) +
         ", " + std::to_string(o.instructions) + " instructions, phases " + o.phases;
}

std::string phases;

enum class Way { whole, everyCallChecks, oneInstructionARun };

Outcome runCase(const Case& c, Way way, bool sampled, pdp11asm::Assembly& assembly) {
  freshMachine();
  if (way == Way::everyCallChecks) zq::attachCountdown(1, 1, nullptr, [](void*) {});
  phases.clear();
  if (sampled)
    zq::attachCountdown(3, 3, nullptr,
                        [](void*) { phases += std::to_string(zq::interruptCountdown()) + " "; });
  assembly = load(program(c));
  zq::setPsw(0340);
  uint64_t instructions = 0;
  if (way == Way::oneInstructionARun) {
    for (int i = 0; i < 20000; ++i) {
      const zq::RunResult r = zq::runProcessor(1);
      instructions += r.instructions;
      if (r.reason != zq::StopReason::instructionLimit) break;
    }
  } else {
    instructions = zq::runProcessor(20000).instructions;
  }
  return {reg(7), word(reg(6)), reg(2), instructions, phases};
}

TEST(HeldOffInterrupts, AreTakenAtTheFirstCallThePriorityAllows) {
  for (const Case& c : kCases) {
    for (bool sampled : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (sampled ? ", the phase sampled" : ""));
      pdp11asm::Assembly assembly;
      const Outcome whole = runCase(c, Way::whole, sampled, assembly);
      // The handler's HALT (every vector's catcher).
      EXPECT_EQ(octal(whole.pc), octal(caughtBy(c.vector)));
      if (auto in = assembly.symbols.find("IN"); in != assembly.symbols.end()) {
        EXPECT_EQ(octal(whole.stackedPc), octal(in->second));
      }
      for (Way way : {Way::everyCallChecks, Way::oneInstructionARun}) {
        const Outcome other = runCase(c, way, sampled, assembly);
        EXPECT_EQ(describe(other), describe(whole))
            << (way == Way::everyCallChecks ? "every call checking" : "one instruction a run");
      }
    }
  }
}

}  // namespace

// From outside the processor: a priority lowered between two runs lets a held-off request
// in before the next run's first instruction, or at the next public service call.
TEST(HeldOffInterrupts, APriorityLoweredBetweenRunsCountsAtTheNextCall) {
  for (bool byServiceCall : {false, true}) {
    SCOPED_TRACE(byServiceCall ? "service call" : "run");
    freshMachine();
    load(". = 2000\nMOV #100,@#177564\nL: INC R1\nBR L\n");
    zq::setPsw(0340);
    zq::runProcessor(300);
    EXPECT_EQ(zq::interruptCountdown(), 1);  // held off: the check is due at every call
    const uint16_t stoppedAt = reg(7);
    zq::setPsw(0);
    if (byServiceCall) {
      EXPECT_TRUE(zq::serviceDevices());
      EXPECT_EQ(octal(reg(7)), octal(0664));  // the handler, not yet run
    } else {
      zq::runProcessor(1);
      EXPECT_EQ(octal(reg(7)), octal(caughtBy(064)));
    }
    EXPECT_EQ(octal(word(reg(6))), octal(stoppedAt));
  }
}
