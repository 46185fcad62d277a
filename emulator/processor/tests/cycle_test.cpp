// The instruction cycle and the opcode map: every opcode reaches its handler or traps
// through 010; the program-control instructions; HALT and WAIT with the machine's hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest.h"

using namespace zqtest;
using zq::InstructionKind;
using zq::StopReason;

namespace {

struct OpcodeRange {
  // Both ends belong to the range. The table must stay in ascending order without gaps or
  // overlaps, since the test below checks that each range starts where the one before it ended.
  uint16_t first, last;
  InstructionKind kind;
};

// The opcode map, written out range by range.
const OpcodeRange kOpcodeMap[] = {
    {0000000, 0000000, InstructionKind::halt},      {0000001, 0000001, InstructionKind::wait},
    {0000002, 0000002, InstructionKind::rti},       {0000003, 0000003, InstructionKind::bpt},
    {0000004, 0000004, InstructionKind::iot},       {0000005, 0000005, InstructionKind::reset},
    {0000006, 0000006, InstructionKind::rtt},       {0000007, 0000007, InstructionKind::reserved},
    {0000010, 0000010, InstructionKind::diskRead},  {0000011, 0000011, InstructionKind::diskWrite},
    {0000012, 0000077, InstructionKind::reserved},  {0000100, 0000177, InstructionKind::jmp},
    {0000200, 0000207, InstructionKind::rts},       {0000210, 0000227, InstructionKind::reserved},
    {0000230, 0000237, InstructionKind::spl},       {0000240, 0000277, InstructionKind::conditionCodes},
    {0000300, 0000377, InstructionKind::swab},      {0000400, 0000777, InstructionKind::br},
    {0001000, 0001377, InstructionKind::bne},       {0001400, 0001777, InstructionKind::beq},
    {0002000, 0002377, InstructionKind::bge},       {0002400, 0002777, InstructionKind::blt},
    {0003000, 0003377, InstructionKind::bgt},       {0003400, 0003777, InstructionKind::ble},
    {0004000, 0004777, InstructionKind::jsr},       {0005000, 0005077, InstructionKind::clr},
    {0005100, 0005177, InstructionKind::com},       {0005200, 0005277, InstructionKind::inc},
    {0005300, 0005377, InstructionKind::dec},       {0005400, 0005477, InstructionKind::neg},
    {0005500, 0005577, InstructionKind::adc},       {0005600, 0005677, InstructionKind::sbc},
    {0005700, 0005777, InstructionKind::tst},       {0006000, 0006077, InstructionKind::ror},
    {0006100, 0006177, InstructionKind::rol},       {0006200, 0006277, InstructionKind::asr},
    {0006300, 0006377, InstructionKind::asl},       {0006400, 0006477, InstructionKind::mark},
    {0006500, 0006677, InstructionKind::reserved},  {0006700, 0006777, InstructionKind::sxt},
    {0007000, 0007777, InstructionKind::reserved},  {0010000, 0017777, InstructionKind::mov},
    {0020000, 0027777, InstructionKind::cmp},       {0030000, 0037777, InstructionKind::bit},
    {0040000, 0047777, InstructionKind::bic},       {0050000, 0057777, InstructionKind::bis},
    {0060000, 0067777, InstructionKind::add},       {0070000, 0070777, InstructionKind::mul},
    {0071000, 0071777, InstructionKind::div},       {0072000, 0072777, InstructionKind::ash},
    {0073000, 0073777, InstructionKind::ashc},      {0074000, 0074777, InstructionKind::xor_},
    {0075000, 0075007, InstructionKind::fadd},      {0075010, 0075017, InstructionKind::fsub},
    {0075020, 0075027, InstructionKind::fmul},      {0075030, 0075037, InstructionKind::fdiv},
    {0075040, 0076777, InstructionKind::reserved},  {0077000, 0077777, InstructionKind::sob},
    {0100000, 0100377, InstructionKind::bpl},       {0100400, 0100777, InstructionKind::bmi},
    {0101000, 0101377, InstructionKind::bhi},       {0101400, 0101777, InstructionKind::blos},
    {0102000, 0102377, InstructionKind::bvc},       {0102400, 0102777, InstructionKind::bvs},
    {0103000, 0103377, InstructionKind::bcc},       {0103400, 0103777, InstructionKind::bcs},
    {0104000, 0104377, InstructionKind::emt},       {0104400, 0104777, InstructionKind::trap},
    {0105000, 0105077, InstructionKind::clrb},      {0105100, 0105177, InstructionKind::comb},
    {0105200, 0105277, InstructionKind::incb},      {0105300, 0105377, InstructionKind::decb},
    {0105400, 0105477, InstructionKind::negb},      {0105500, 0105577, InstructionKind::adcb},
    {0105600, 0105677, InstructionKind::sbcb},      {0105700, 0105777, InstructionKind::tstb},
    {0106000, 0106077, InstructionKind::rorb},      {0106100, 0106177, InstructionKind::rolb},
    {0106200, 0106277, InstructionKind::asrb},      {0106300, 0106377, InstructionKind::aslb},
    {0106400, 0106477, InstructionKind::mtps},      {0106500, 0106677, InstructionKind::reserved},
    {0106700, 0106777, InstructionKind::mfps},      {0107000, 0107777, InstructionKind::reserved},
    {0110000, 0117777, InstructionKind::movb},      {0120000, 0127777, InstructionKind::cmpb},
    {0130000, 0137777, InstructionKind::bitb},      {0140000, 0147777, InstructionKind::bicb},
    {0150000, 0157777, InstructionKind::bisb},      {0160000, 0167777, InstructionKind::sub},
    {0170000, 0177777, InstructionKind::reserved},
};

TEST(OpcodeMap, EveryOpcodeHasTheHandlerOfItsRange) {
  // This is 32 bits wide because the value after the last range is 0200000, which a 16-bit
  // variable would wrap to 0.
  uint32_t expected = 0;
  for (const OpcodeRange& range : kOpcodeMap) {
    ASSERT_EQ(range.first, expected) << "gap in the table before " << octal(range.first);
    // The loop variable must be wider than an opcode: the last range ends at 177777, and a 16-bit
    // counter would wrap to 0 and never pass it.
    for (uint32_t op = range.first; op <= range.last; ++op)
      ASSERT_EQ(zq::instructionKind(uint16_t(op)), range.kind)
          << octal(op) << " decodes as " << zq::instructionName(zq::instructionKind(uint16_t(op)))
          << ", expected " << zq::instructionName(range.kind);
    expected = range.last + 1u;
  }
  // Contiguity alone does not prove that the table reaches the end; this does.
  EXPECT_EQ(expected, 0200000u);
}

// Every reserved opcode traps through 010 with PC past the instruction and changes nothing
// else: not the registers, not the condition codes.
TEST(OpcodeMap, EveryReservedOpcodeTrapsThrough010) {
  // The number of opcodes tried is checked at the end, so the loop cannot pass merely because the
  // decoder no longer calls anything reserved.
  int count = 0;
  for (uint32_t op = 0; op < 0200000; ++op) {
    if (zq::instructionKind(uint16_t(op)) != InstructionKind::reserved) continue;
    ++count;
    freshMachine();
    zq::writeWordRaw(02000, uint16_t(op));
    // Every register gets a different value, so a handler that copies one register into another is
    // noticed as well as one that clears it.
    for (int r = 0; r < 6; ++r) zq::cpu.registers[r] = uint16_t(01000 + 2 * r);
    // The opcode was poked straight into memory instead of being loaded as a program, so PC has to
    // be pointed at it.
    zq::cpu.registers[zq::kPC] = 02000;
    // All four condition codes are set, so a handler that clears one of them before trapping shows
    // up in the pushed PSW.
    zq::setPsw(0357);
    // Two instructions are enough: the reserved opcode, which enters the trap, and the HALT that
    // catches it. Any extra instruction in between would end the run with the instruction limit
    // instead of halted.
    zq::RunResult result = zq::runProcessor(2);
    ASSERT_EQ(result.reason, StopReason::halted) << octal(op);
    ASSERT_EQ(reg(7), caughtBy(010)) << octal(op);
    // SP starts at 1000. The PSW is pushed first, to 776, and the PC second, to 774.
    ASSERT_EQ(word(0774), 02002) << octal(op);   // pushed PC
    ASSERT_EQ(word(0776), 0357) << octal(op);    // pushed PSW
    for (int r = 0; r < 5; ++r) ASSERT_EQ(reg(r), 01000 + 2 * r) << octal(op);
  }
  // 000007, 000012-077, 000210-227, 0065-0066, 007, 075040-076777, 1065-1066, 107, 17.
  EXPECT_EQ(count, 1 + 066 + 020 + 0200 + 01000 + 01740 + 0200 + 01000 + 010000);
}

}  // namespace

namespace {

struct BranchCase {
  const char* mnemonic;
  uint16_t takenWhen[16];   // for each NZVC value 0..17: 1 taken, 0 not
};

// The rules are written out again here rather than taken from conditionHolds, so a mistake there
// cannot cancel itself out in the comparison.
bool conditionFor(const char* m, unsigned cc) {
  const bool n = cc & 010, z = cc & 04, v = cc & 02, c = cc & 01;
  const std::string s = m;
  if (s == "BR") return true;
  if (s == "BNE") return !z;
  if (s == "BEQ") return z;
  // Signed comparisons test N against V, not N alone. With cc = 012, N and V are both set and Z is
  // clear, so BGE and BGT are taken while BLT and BLE are not.
  if (s == "BGE") return n == v;
  if (s == "BLT") return n != v;
  if (s == "BGT") return !z && n == v;
  if (s == "BLE") return z || n != v;
  if (s == "BPL") return !n;
  if (s == "BMI") return n;
  if (s == "BHI") return !c && !z;
  if (s == "BLOS") return c || z;
  if (s == "BVC") return !v;
  if (s == "BVS") return v;
  if (s == "BCC") return !c;
  // A mnemonic that matches none of the lines above gets the carry rule, so a further branch needs
  // a line of its own.
  return c;  // BCS
}

TEST(ProgramControl, BranchesOnEveryConditionCodeCombination) {
  for (const char* m : {"BR", "BNE", "BEQ", "BGE", "BLT", "BGT", "BLE", "BPL", "BMI", "BHI",
                        "BLOS", "BVC", "BVS", "BCC", "BCS"}) {
    for (unsigned cc = 0; cc < 16; ++cc) {
      freshMachine();
      load(std::string(". = 2000\n") + m + " T\nHALT\nT: HALT\n");
      zq::setPsw(uint16_t(0340 | cc));
      zq::runProcessor(2);
      // The branch is at 2000, with one HALT at 2002 and the target HALT at 2004. HALT leaves PC
      // past itself, so 2004 means not taken and 2006 taken.
      ASSERT_EQ(reg(7), conditionFor(m, cc) ? 02006 : 02004) << m << " cc=" << cc;
      // Neither the branch nor the HALT may touch the PSW, so the codes must come out as they went
      // in.
      ASSERT_EQ(zq::psw(), 0340 | cc);
    }
  }
}

// A branch right after an instruction that sets the codes it tests (which the chain may do
// together with that instruction) takes the codes of that instruction, counts as an
// instruction of its own, and an instruction budget can end between the two.
TEST(ProgramControl, BranchesAfterTheInstructionsThatSetTheirCodes) {
  const char* setters[] = {"CMP R0,R1",  "CMP #100000,R1", "CMP (R2),R1",    "BIT R0,R1",
                           "CMPB R0,R1", "TST R1",         "TST (R2)",       "INC R1",
                           "DEC R1",     "TSTB R1",        "SUB R0,R1",      "SUB (R2),R1",
                           "MOVB R0,R1", "MOVB (R2)+,R1",  "MOVB @#3000,R1", "MOVB #200,R1"};
  const uint16_t values[] = {0, 1, 0077777, 0100000, 0177777, 0177600};
  for (const char* setter : setters) {
    for (const char* m : {"BR", "BNE", "BEQ", "BGE", "BLT", "BGT", "BLE", "BPL", "BMI", "BHI",
                          "BLOS", "BVC", "BVS", "BCC", "BCS"}) {
      freshMachine();
      load(std::string(". = 2000\n") + setter + "\n" + m + " T\nHALT\nT: HALT\n");
      const uint16_t branchAt = std::string(setter).find('#') != std::string::npos ? 02004 : 02002;
      for (uint16_t a : values) {
        for (uint16_t b : values) {
          SCOPED_TRACE(std::string(setter) + " / " + m + " R0=" + octal(a) + " R1=" + octal(b));
          for (uint64_t budget : {1, 2}) {
            zq::cpu.registers[0] = a;
            zq::cpu.registers[1] = b;
            zq::cpu.registers[2] = 03000;
            zq::writeWordRaw(03000, a);
            zq::cpu.registers[7] = 02000;
            zq::setPsw(0340);
            const zq::RunResult r = zq::runProcessor(budget);
            ASSERT_EQ(r.instructions, budget);
            if (budget == 1) {
              ASSERT_EQ(reg(7), branchAt);
            } else {
              const bool taken = conditionFor(m, zq::psw() & 017);
              ASSERT_EQ(reg(7), taken ? branchAt + 4 : branchAt + 2);
            }
          }
        }
      }
    }
  }
}

TEST(ProgramControl, BranchOffsets) {
  freshMachine();
  load(". = 2000\n.WORD 000777\n");   // BR .: offset 377 branches to itself
  zq::runProcessor(5);
  EXPECT_EQ(reg(7), 02000);
  freshMachine();
  load(". = 2000\n.WORD 000600\n");   // offset 200: 128 words back from 2002
  zq::runProcessor(1);
  // Offset 200 is -128 as a signed byte, the farthest backward branch: 2002 less 256 bytes (0400)
  // is 1402. With a limit of one instruction, whatever lies at the target is not run.
  EXPECT_EQ(octal(reg(7)), octal(02002 - 0400));
}

TEST(ProgramControl, Sob) {
  freshMachine();
  // SOB decrements before it tests, so a count of 1 runs the loop once: R1 becomes 0, the branch
  // is not taken and the HALT at 2006 leaves PC at 2010.
  run(". = 2000\nMOV #1,R1\nL: SOB R1,L\nHALT\n");
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(reg(7), 02010);
  freshMachine();
  load(". = 2000\nCLR R1\nL: SOB R1,L\nHALT\n");
  // A count of 0 wraps to 177777, which is not zero, so SOB branches. The limit of two
  // instructions stops the loop before it works through the remaining 65,535 counts.
  zq::runProcessor(2);
  EXPECT_EQ(octal(reg(1)), octal(0177777));
  EXPECT_EQ(reg(7), 02002);   // branched back to itself
}

TEST(ProgramControl, SplAndConditionCodeOperators) {
  // SPL 0 on 0157757 gives 0157417, which shows that the bits above the priority field survive.
  // The T bit is clear in every input PSW, so no trace trap can disturb the single instruction
  // being run.
  struct Case {
    uint16_t instruction, pswIn, pswOut;
  } cases[] = {
      {0000235, 0357, 0257},  // SPL 5: only the priority changes
      {0000230, 0157757, 0157417},
      {0000277, 0340, 0357},  // SCC
      {0000257, 0357, 0340},  // CCC
      {0000240, 0105, 0105},  // NOP
      {0000260, 0105, 0105},  // the other NOP
      {0000261, 0, 01},       // SEC
      {0000242, 017, 015},    // CLV
      {0000264, 0, 04},       // SEZ
      {0000250, 0357, 0347},  // CLN
  };
  for (const Case& c : cases) {
    freshMachine();
    zq::writeWordRaw(02000, c.instruction);
    zq::cpu.registers[7] = 02000;
    zq::setPsw(c.pswIn);
    zq::runProcessor(1);
    EXPECT_EQ(octal(zq::psw()), octal(c.pswOut)) << octal(c.instruction);
  }
}

// MARK as a subroutine return: the caller pushes R5, the arguments and a MARK N word, then
// calls with SP in R5; RTS R5 jumps to the MARK on the stack.
TEST(ProgramControl, MarkReturnsAndDropsTheArguments) {
  freshMachine();
  // From SP 1000 the old R5 goes to 776, the arguments to 774 and 772, and the MARK word to 770,
  // where R5 then points. JSR puts the return address 2030 at 766. RTS R5 jumps to 770 and swaps
  // that return address into R5, leaving SP at 770.
  run(R"(
. = 2000
        MOV   #123,R5
        MOV   R5,-(SP)          ; old R5
        MOV   #1,-(SP)          ; two arguments
        MOV   #2,-(SP)
        MOV   #6402,-(SP)       ; MARK 2
        MOV   SP,R5
        JSR   PC,SUB
        HALT
SUB:    MOV   2(R5),R0          ; the last argument
        RTS   R5
)");
  EXPECT_EQ(reg(7), 02032);
  EXPECT_EQ(reg(0), 2);
  EXPECT_EQ(reg(5), 0123);
  // MARK 2 adds 2 * (2 + 1) to SP 770, reaching the old R5 at 776. Popping it restores 123 and
  // brings SP back to 1000, so the caller has nothing to clean up.
  EXPECT_EQ(octal(reg(6)), octal(01000));
}

TEST(ProgramControl, HaltHookAnswers) {
  freshMachine();
  std::vector<uint16_t> haltedAt;
  zq::HaltAnswer answer = zq::HaltAnswer::resume;
  // The hook holds references to both locals, so assigning a new value to answer between the runs
  // changes what the installed hook returns.
  zq::machineHooks().halt = [&](uint16_t pc) {
    haltedAt.push_back(pc);
    return answer;
  };
  load(". = 1000\nHALT\nINC R0\nHALT\n");
  zq::cpu.registers[7] = 01000;
  // A resumed HALT still counts as an instruction: the limit of two is used up by the HALT at 1000
  // and the INC at 1002.
  zq::RunResult r = zq::runProcessor(2);
  EXPECT_EQ(r.reason, StopReason::instructionLimit);
  EXPECT_EQ(reg(0), 1);   // resumed at 1002
  answer = zq::HaltAnswer::endProgram;
  // This run starts at the second HALT, at 1004. The endProgram answer is reported as a requested
  // stop with status 1, which tells it apart from a HALT on a machine without a hook.
  r = zq::runProcessor(100);
  EXPECT_EQ(r.reason, StopReason::stopRequested);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(haltedAt, (std::vector<uint16_t>{01002, 01006}));
}

TEST(ProgramControl, StartStateAndTheBuiltInTestProgram) {
  zq::initialiseProcessor();
  // The processor's initialisation leaves the hooks as they are, so they are emptied here. Without
  // a halt hook the program's HALT ends the run as halted.
  zq::setMachineHooks({});
  for (int r = 0; r < 8; ++r) EXPECT_EQ(reg(r), 0);
  zq::startProcessor();
  EXPECT_EQ(zq::psw(), 0340);
  zq::RunResult result = zq::runProcessor(100);
  EXPECT_EQ(result.reason, StopReason::halted);
  // The program is three MOVs and a HALT in six words from 000000, hence four instructions and a
  // final PC of 014. It uses no stack, so SP may stay 0.
  EXPECT_EQ(result.instructions, 4u);
  EXPECT_EQ(octal(reg(1)), octal(012345));
  EXPECT_EQ(octal(word(0100)), octal(012345));
  EXPECT_EQ(reg(7), 014);
}

TEST(ProgramControl, HostDiskInstructionsGoToTheHooks) {
  freshMachine();
  load(". = 2000\n.WORD 10\n.WORD 11\nHALT\n");
  zq::RunResult r = zq::runProcessor(3);
  EXPECT_EQ(r.reason, StopReason::halted);
  EXPECT_EQ(zq::psw() & 1, 1);   // no disk service: the request fails
  std::vector<std::string> calls;
  // Clearing C is the hook's way of reporting success. C is still set from the failed requests of
  // the first run, so the 0 checked at the end can only come from this hook; the write hook leaves
  // C alone.
  zq::machineHooks().hostDiskRead = [&] {
    calls.push_back("read at " + octal(reg(7)));
    zq::setPsw(zq::psw() & ~1);
  };
  zq::machineHooks().hostDiskWrite = [&] { calls.push_back("write at " + octal(reg(7))); };
  zq::cpu.registers[7] = 02000;
  zq::runProcessor(3);
  // The hooks see PC already past their instruction because the handlers store it in the register
  // before calling them.
  EXPECT_EQ(calls, (std::vector<std::string>{"read at 002002", "write at 002004"}));
  EXPECT_EQ(zq::psw() & 1, 0);
}

TEST(ProgramControl, RequestStopFromAKeyHook) {
  freshMachine();
  // A key is reported as waiting at once, so the first keyboard poll fetches it and the stop comes
  // at a predictable instruction count.
  zq::consoleHooks().keyWaiting = [] { return true; };
  zq::consoleHooks().getKey = [] {
    zq::requestStop(0);
    return uint8_t(030);
  };
  load(". = 2000\nL: BR L\n");
  // The guest loops forever and no limit is given, so only the stop request can end this run; if
  // it were lost, the test would hang.
  zq::RunResult r = zq::runProcessor();
  EXPECT_EQ(r.reason, StopReason::stopRequested);
  EXPECT_EQ(r.exitStatus, 0);
  // The first poll comes with the 800th service call, before the 800th instruction, and the
  // quit key ends the run there: no further instruction runs.
  EXPECT_EQ(r.instructions, 799u);
  EXPECT_EQ(word(0177562), 0);       // the quit key is not delivered
}

}  // namespace

namespace {

// Instruction counts and budgets stay exact across traps, interrupts and long runs of
// instructions: a loop of 1000 iterations with an EMT, a bus error and a branch in each.
TEST(Cycle, InstructionCountsAreExact) {
  const char* program = R"(
. = 30
        .WORD EMTH, 340
. = 4
        .WORD BUSH, 340
. = 2000
        MOV   #1000.,R0         ; 1
LOOP:   EMT   0                 ; 1 + RTI
        TST   @#177570          ; 1 + RTI
        INC   R1
        SOB   R0,LOOP
        HALT                    ; 1
EMTH:   RTI
BUSH:   RTI
        .END  2000
)";
  freshMachine();
  load(program);
  zq::RunResult r = zq::runProcessor();
  EXPECT_EQ(r.reason, StopReason::halted);
  // Each pass counts EMT, RTI, TST, RTI, INC and SOB: entering a trap adds nothing, but the RTI
  // that returns from it does. The initial MOV and the final HALT are the other 2, giving 6002.
  EXPECT_EQ(r.instructions, 2u + 1000u * 6u);
  EXPECT_EQ(reg(1), 1000);
  // The same program stopped by budgets of every size from 1 to 1000 in turn.
  freshMachine();
  load(program);
  uint64_t total = 0;
  // Growing budgets make the runs break off at ever different points of the six-instruction loop,
  // including between a trap and its handler. Budgets 1 to 109 add up to 5995, so the 110th run
  // halts after the last 7 instructions.
  for (uint64_t budget = 1; budget <= 1000; ++budget) {
    zq::RunResult step = zq::runProcessor(budget);
    total += step.instructions;
    // The halting run is normally shorter than its budget, so it has to leave the loop before the
    // exact comparison below.
    if (step.reason == StopReason::halted) break;
    ASSERT_EQ(step.instructions, budget);
  }
  EXPECT_EQ(total, 2u + 1000u * 6u);
  EXPECT_EQ(reg(1), 1000);
}

// A stop requested by the console output hook in the middle of a run of instructions ends
// the run at the next cycle, with the count exact.
TEST(Cycle, StopFromTheConsoleOutputHook) {
  freshMachine();
  int written = 0;
  // The hook is called from within the store to 177566, so the stop is requested while the MOV is
  // still executing. That instruction completes and is counted before the run ends.
  zq::consoleHooks().putChar = [&](uint8_t) {
    if (++written == 3) zq::requestStop(7);
  };
  load(R"(
. = 2000
LOOP:   MOV   #101,@#177566
        INC   R1
        BR    LOOP
)");
  zq::RunResult r = zq::runProcessor();
  EXPECT_EQ(r.reason, StopReason::stopRequested);
  EXPECT_EQ(r.exitStatus, 7);
  // Two full passes of three instructions and the third MOV make 7, with R1 at 2 and PC at 2006,
  // on the INC not yet run. The equal exit status is just the argument of requestStop.
  EXPECT_EQ(r.instructions, 7u);   // the third MOV ends the run
  EXPECT_EQ(reg(1), 2);
  EXPECT_EQ(reg(7), 02006);
}

}  // namespace

namespace {

struct MachineState {
  std::vector<uint16_t> words;  // R0-R7, the PSW, then every word of memory
  bool operator==(const MachineState&) const = default;
};

MachineState machineState() {
  MachineState s;
  for (int r = 0; r < 8; ++r) s.words.push_back(reg(r));
  s.words.push_back(zq::psw());
  for (uint32_t a = 0; a < 0200000; a += 2) s.words.push_back(word(uint16_t(a)));
  return s;
}

// Runs of pushes after a push or a JSR, and of pops and RTS PC after a pop or an RTS PC,
// which the chain may do in one handler: after every budget the machine is as after that
// many instructions one at a time, with the stack anywhere (odd, running into the I/O page
// or onto the PSW, over the words that follow) and the run ending anywhere.
TEST(Cycle, RunsOfPushesAndPopsAsOneAtATime) {
  const char* subroutine = R"(
. = 2000
        JSR   PC,SUB
        MOV   (SP)+,R1          ; a pop after RTS PC
        MOV   (SP)+,R2
        HALT
SUB:    MOV   R0,-(SP)
        MOV   R1,-(SP)
        MOV   R2,-(SP)
        MOV   R3,-(SP)
        MOV   R4,-(SP)
        MOV   R5,-(SP)
        MOV   (SP)+,R0
        MOV   (SP)+,R5
        MOV   (SP)+,R4
        MOV   (SP)+,R3
        MOV   (SP)+,R1
        MOV   (SP)+,R2
        RTS   PC
        .END  2000
)";
  const char* pops = R"(
. = 2000
        MOV   (SP)+,R1
        MOV   (SP)+,R2
        RTS   PC
        .END  2000
)";
  struct Case {
    const char* program;
    uint16_t sp;
  };
  const Case cases[] = {
      {subroutine, 01000},   {subroutine, 01001},   {subroutine, 016},
      {subroutine, 017},     {subroutine, 4},       {subroutine, 0157770},
      {subroutine, 0157771}, {subroutine, 0157776}, {subroutine, 02050},
      {subroutine, 02020},  // the last two: the stack over SUB's own words
      {pops, 01000},         {pops, 0157772},       {pops, 0157774},
      {pops, 0157776},       {pops, 0177774},
  };
  for (const Case& c : cases) {
    const uint16_t sp = c.sp;
    const char* program = c.program;
    for (uint64_t budget = 1; budget <= 20; ++budget) {
      SCOPED_TRACE(std::string(program == pops ? "pops" : "subroutine") + " SP=" + octal(sp) +
                   " budget " + std::to_string(budget));
      auto start = [&] {
        freshMachine();
        load(program);
        for (int r = 0; r < 6; ++r) zq::cpu.registers[r] = uint16_t(0100000 + 0101 * r);
        zq::cpu.registers[6] = sp;
        zq::setPsw(0341);
      };
      start();
      const zq::RunResult chained = zq::runProcessor(budget);
      const MachineState afterRun = machineState();
      start();
      uint64_t stepped = 0;
      while (stepped < budget) {
        const zq::RunResult step = zq::runProcessor(1);
        stepped += step.instructions;
        if (step.reason != StopReason::instructionLimit) break;
      }
      ASSERT_EQ(chained.instructions, stepped);
      ASSERT_TRUE(afterRun == machineState());
    }
  }
}

}  // namespace
