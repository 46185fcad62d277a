// The operand paths: addressing modes, step sizes, odd addresses, and which path routes an
// I/O page access to the device side effects.
#include <gtest/gtest.h>

#include "guest.h"

using namespace zqtest;

namespace {

// The sizes show in the final register values, so each stepped register starts from a known
// address. A wrong step on PC would also make the processor fetch the .WORD, or half of it, as its
// next instruction.
TEST(Addressing, StepSizesOfAutoIncrementAndDecrement) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #3000,R0
        MOV   R0,R4
        MOVB  (R0)+,R1          ; R0 + 1
        MOVB  (PC)+,R2          ; immediate byte: PC + 2
        .WORD 177601
        MOVB  (SP)+,R3          ; SP + 2 even for bytes
        MOVB  -(R4),R5          ; R4 - 1
        MOV   (R0)+,R1          ; word step 2 from the odd address
        HALT
)");
  // R0 goes 3000, 3001 after the byte step and 3003 after the word step; the word step adds 2 to
  // the odd address and does not round the register.
  EXPECT_EQ(octal(reg(0)), octal(03003));
  // The immediate byte is 201, the low half of the word. Its bit 7 is set, so MOVB into a register
  // extends it to 177601.
  EXPECT_EQ(octal(reg(2)), octal(0177601));
  EXPECT_EQ(octal(reg(6)), octal(01002));
  EXPECT_EQ(octal(reg(4)), octal(02777));
}

TEST(Addressing, OddWordAddressesAreRoundedDownBytesAreNot) {
  freshMachine();
  run(R"(
. = 2000
        MOV   @#1001,R0         ; the word at 1000
        MOVB  @#1001,R1         ; the byte at 1001
        MOV   #1003,R2
        MOV   #177777,(R2)      ; written at 1002
        MOV   #1005,R3
        MOV   @(R3)+,R4         ; pointer read from 1005 and 1006 without rounding
        HALT
. = 1000
        .WORD 123001
. = 1005
        .BYTE 10, 40            ; the pointer 020010, low byte at 1005
. = 20010
        .WORD 4321
        .END  2000
)");
  // Address 1001 is rounded down for the word access, so the whole word 123001 arrives. Its bytes
  // are 001 at 1000 and 246 at 1001, which is why the MOVB from the same address gets 246.
  EXPECT_EQ(octal(reg(0)), octal(0123001));
  EXPECT_EQ(octal(reg(1)), octal(0177646));   // 246 sign-extended
  EXPECT_EQ(octal(word(01002)), octal(0177777));
  // Rounding applies to the operand's final address, not to the fetch of a deferred pointer. Bytes
  // 10 and 40 at 1005 and 1006 form 020010; a rounded fetch from 1004 would give another pointer.
  EXPECT_EQ(octal(reg(4)), octal(04321));
  EXPECT_EQ(octal(reg(3)), octal(01007));
}

// R3 is the target throughout, and each result is copied out by a word MOV before R3 is loaded
// again. CLRB turns 125377 into 125000 and BISB turns 177400 into 177401, both keeping the high
// byte, while MOVB replaces all 16 bits.
TEST(Addressing, ByteInstructionsOnRegisters) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #125377,R3
        CLRB  R3                ; high byte stays
        MOV   R3,R0
        MOVB  #200,R3           ; whole register, sign-extended
        MOV   R3,R1
        MOV   #177400,R3
        BISB  #1,R3
        MOV   R3,R2
        CLR   R3
        HALT
)");
  EXPECT_EQ(octal(reg(0)), octal(0125000));
  EXPECT_EQ(octal(reg(1)), octal(0177600));
  EXPECT_EQ(octal(reg(2)), octal(0177401));
  EXPECT_EQ(reg(3), 0);
}

TEST(Addressing, IndexAndPcRelativeModes) {
  freshMachine();
  run(R"(
. = 2000
A:      MOV   2(R7),R0          ; reads A + 6: index at A + 2, PC = A + 4 when added
        HALT
        .WORD 7777
        MOV   #3000,R5
        MOV   @4(R5),R1         ; pointer at 3004
        MOV   L1,R2             ; PC-relative
        MOV   @#3000,R3         ; absolute
        MOV   @L2,R4            ; relative deferred
        HALT
L1:     .WORD 111
L2:     .WORD L1
. = 3004
        .WORD 3006
        .WORD 222
)");
  // The index word is at 2002, so PC is already 2004 when 2 is added, giving 2006. Adding to the
  // PC from before the index fetch would read the HALT at 2004 instead.
  EXPECT_EQ(octal(reg(0)), octal(07777));
  EXPECT_EQ(reg(7), 02006);
  // The first HALT leaves PC at 2006, on the data word 7777. Execution goes on by hand at 2010 so
  // that this word is not run as an instruction.
  zq::cpu.registers[7] = 02010;
  zq::runProcessor(10);
  EXPECT_EQ(octal(reg(1)), octal(0222));
  EXPECT_EQ(octal(reg(2)), octal(0111));
  EXPECT_EQ(octal(reg(3)), octal(0));
  EXPECT_EQ(octal(reg(4)), octal(0111));
}

TEST(Addressing, JumpsAndTheirTraps) {
  // For JMP (R0)+ both expected values are 3002 for different reasons: the jump goes to the old
  // R0, 3000, where the HALT leaves PC at 3002, and the autoincrement leaves R0 at 3002. The
  // register forms trap because a register has no address to jump to.
  struct Case {
    const char* program;
    uint16_t pcOut, r0Out;
  } cases[] = {
      {"MOV #3000,R0\nJMP R0", caughtBy(4), 03000},
      {"JMP @#1001", caughtBy(4), 0},
      {"MOV #3000,R0\nJMP (R0)+", 03002, 03002},
      {"MOV #3000,R0\nJSR PC,R0", caughtBy(4), 03000},
  };
  for (const Case& c : cases) {
    freshMachine();
    load(std::string(". = 2000\n") + c.program + "\n. = 3000\nHALT\n");
    zq::runProcessor(10);
    SCOPED_TRACE(c.program);
    EXPECT_EQ(octal(reg(7)), octal(c.pcOut));
    EXPECT_EQ(octal(reg(0)), octal(c.r0Out));
  }
  // The trap of JMP @#1001 pushes the PC past the index word.
  freshMachine();
  load(". = 2000\nJMP @#1001\n");
  zq::runProcessor(10);
  EXPECT_EQ(octal(word(0774)), octal(02004));
}

TEST(Addressing, JsrRtsAndTheCoroutineSwap) {
  freshMachine();
  run(R"(
. = 2000
        JSR   R5,SUB
        .WORD 42
        MOV   #CO,-(SP)
        JSR   PC,@(SP)+         ; pops CO, pushes the return address
        HALT
SUB:    MOV   (R5)+,R0          ; the argument after the call
        RTS   R5
CO:     MOV   (SP),R1           ; the return address on the stack
        HALT
)");
  // JSR leaves R5 at 2004, the address of the argument word. Reading it with (R5)+ moves R5 to
  // 2006, so RTS R5 returns past the data.
  EXPECT_EQ(octal(reg(0)), octal(042));
  // The target is popped before the return address is pushed, so both use the same stack slot,
  // 776. The second JSR is at 2012, hence 2014 on the stack and SP back at 776.
  EXPECT_EQ(octal(reg(1)), octal(02014));
  EXPECT_EQ(octal(reg(6)), octal(0776));
}

// Which path reaches the keyboard data register decides whether DONE is cleared.
TEST(Addressing, DeviceSideEffectsDependOnThePath) {
  // The address alone does not decide the outcome: CMP clears DONE when the register is its first
  // operand but not when it is its second.
  struct Case {
    const char* instruction;
    bool clearsDone;
  } cases[] = {
      {"MOV @#177562,R0", true},   {"MOVB @#177562,R0", true},  {"CMP @#177562,R0", true},
      {"BIT @#177562,R0", true},   {"TST @#177562", false},     {"CMP R0,@#177562", false},
      {"BIT R0,@#177562", false},  {"TSTB @#177562", false},    {"MUL @#177562,R0", false},
      {"MTPS @#177562", false},
  };
  for (const Case& c : cases) {
    freshMachine();
    load(std::string(". = 2000\n") + c.instruction + "\nHALT\n");
    // DONE is the only bit set, so a read with the side effect leaves the status word at exactly
    // 0.
    zq::writeWordRaw(zq::kKeyboardStatus, 0200);
    zq::writeWordRaw(zq::kKeyboardData, 0101);
    zq::runProcessor(10);
    SCOPED_TRACE(c.instruction);
    // Each instruction takes two words and the HALT stands at 2004, so PC 2006 shows that the
    // access did not trap on either path.
    EXPECT_EQ(reg(7), 02006);
    EXPECT_EQ(zq::readWordRaw(zq::kKeyboardStatus), c.clearsDone ? 0 : 0200);
  }
}

TEST(Addressing, BusErrorsLeaveTheAddressingSideEffects) {
  freshMachine();
  load(R"(
. = 2000
        MOV   #177570,R2
        MOV   #1,(R2)+          ; no register at 177570: trap 4 with R2 already stepped
        HALT
)");
  // C starts set because MOV must keep it. Loading 177570 sets N, making the PSW 0351; the MOV of
  // 1 clears N again, so a pushed 0341 proves that its codes were stored before the trap.
  zq::setPsw(0341);
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), caughtBy(4));
  EXPECT_EQ(octal(reg(2)), octal(0177572));
  EXPECT_EQ(octal(word(0774)), octal(02010));
  EXPECT_EQ(octal(word(0776)), octal(0341));  // the codes of the MOV that trapped

  // MOV #1,@#177570: trap with PC past all three words and MOV's condition codes set.
  freshMachine();
  load(". = 2000\nMOV #1,@#177570\n");
  zq::setPsw(0357);
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), caughtBy(4));
  EXPECT_EQ(octal(word(0774)), octal(02006));
  EXPECT_EQ(octal(word(0776)), octal(0341));
}

}  // namespace

namespace {

// R7 as an operand: the PC-relative forms keep PC in the handler, the others work on the
// register itself; both follow the PDP-11's rules.
TEST(Addressing, ProgramCounterAsAnOperand) {
  freshMachine();
  run(R"(
. = 2000
        MOV   PC,R0             ; 2000: PC past the instruction, 2002
        MOV   (PC),R1           ; 2002: the next instruction word
        ADD   #4,PC             ; 2004: skips the MOV below
        MOV   #1,R5             ; 2010
        MOV   #HERE,R2          ; 2014
        MOV   R2,PC             ; 2020: a jump
        HALT
HERE:   MOV   @#177776,R4       ; 2024: absolute into the I/O page, the PSW
        TST   177570            ; relative, no register there: trap 4
)");
  EXPECT_EQ(octal(reg(0)), octal(02002));
  // The MOV at 2002 reads through PC 2004, so it picks up 062707, the opcode of the ADD that
  // follows it.
  EXPECT_EQ(octal(reg(1)), octal(062707));
  // PC is 2010 when the ADD adds 4 to it, so execution goes on at 2014 and the two-word MOV to R5
  // never runs.
  EXPECT_EQ(reg(5), 0);
  EXPECT_EQ(octal(reg(2)), octal(02024));
  EXPECT_EQ(octal(reg(4)), octal(0340));
  EXPECT_EQ(reg(7), caughtBy(4));
  EXPECT_EQ(octal(word(0774)), octal(02034));   // past the index word of the TST
}

}  // namespace

namespace {

// The handlers that work on memory directly hand an operand in the I/O page (a stack word,
// a jump target, a source or destination) to the general handler before anything has
// changed: the outcome is the PDP-11's, register updates counted once.
TEST(Addressing, OperandsInTheIoPageTakeTheGeneralPath) {
  struct Case {
    const char* program;  // runs from 2000 with PSW 0; HALT at 3000
    uint16_t pcOut;
    int r;  // the register to check
    uint16_t rOut;
    uint16_t pswOut;
  } cases[] = {
      // A push onto the PSW (SP wrapped to 177776) stores it: MOV's codes, then the word.
      {"MOV #5,R0\nCLR SP\nMOV R0,-(SP)\nHALT", 02012, 6, 0177776, 05},
      {"MOV #177776,SP\nMOV #3,@#177776\nMOV (SP)+,R1\nHALT", 02016, 1, 03, 01},
      {"MOV #177570,R4\nMOV (R4)+,PC", caughtBy(4), 4, 0177572, 0},
      {"MOV #2100,R2\nMOV @(R2)+,PC", caughtBy(4), 2, 02102, 0},
      {"MOV #2100,R2\nMOV #177572,R3\nADD (R2)+,-(R3)", caughtBy(4), 2, 02102, 0},
      {"MOV #2100,R2\nMOV #177572,R3\nADD (R2)+,-(R3)", caughtBy(4), 3, 0177570, 0},
      {"MOV #2100,R2\nMOV #177570,R3\nMOVB (R2)+,(R3)+", caughtBy(4), 2, 02101, 0},
      {"MOV #177570,R3\nINC (R3)+", caughtBy(4), 3, 0177572, 0},
      {"MOV #3001,R1\nJMP (R1)+", caughtBy(4), 1, 03003, 0},
      {"MOV #3001,R1\nJSR R5,(R1)+", caughtBy(4), 1, 03003, 0},
      // A call with SP at 0 pushes raw onto the PSW word; a return with SP there pops it.
      {"MOV #3,R5\nCLR SP\nJSR R5,@#3000", 03002, 5, 02012, 03},
      {"MOV #3000,R5\nMOV #177776,SP\nMOV #4,@#177776\nRTS R5", 03002, 5, 04, 04},
  };
  for (const Case& c : cases) {
    freshMachine();
    load(std::string(". = 2000\n") + c.program + "\n. = 2100\n.WORD 177570\n. = 3000\nHALT\n");
    zq::setPsw(0);
    zq::runProcessor(20);
    SCOPED_TRACE(c.program);
    EXPECT_EQ(octal(reg(7)), octal(c.pcOut));
    EXPECT_EQ(octal(reg(c.r)), octal(c.rOut));
    if (c.pcOut != caughtBy(4)) {
      EXPECT_EQ(octal(zq::psw()), octal(c.pswOut));
    }
  }
}

}  // namespace

namespace {

// The address space wraps: the word at 177777 is its byte and the byte at 000000, and the
// word after an instruction at 177776 is at 000000. Each program runs from `pc` with `psw`;
// the PSW's bytes are the words at 177776 and 177777 like any other memory.
TEST(Addressing, TheAddressSpaceWrapsAfter177777) {
  struct Case {
    const char* what;
    const char* program;
    uint16_t pc, psw;
    uint16_t pcOut;
    int r;  // the register to check
    uint16_t rOut;
    uint16_t address;  // and a word of memory
    uint16_t wordOut;
  } cases[] = {
      // The PSW 012700 is MOV #n,R0, its operand word the one at 000000.
      {"an immediate operand at 000000", ". = 0\n.WORD 1234\nHALT\n", 0177776, 012700, 4, 0,
       01234, 0177776, 012700},
      // 013700 is MOV @#a,R0 and 016700 MOV a(PC),R0 (a relative to 000002).
      {"an absolute address at 000000", ". = 0\n.WORD 3000\nHALT\n. = 3000\n.WORD 4321\n",
       0177776, 013700, 4, 0, 04321, 0177776, 013700},
      {"an index word at 000000", ". = 0\n.WORD 2776\nHALT\n. = 3000\n.WORD 4321\n", 0177776,
       016700, 4, 0, 04321, 0177776, 016700},
      // Reached by a jump: JMP leaves PC at the PSW word.
      {"a jump to the PSW word", ". = 0\n.WORD 1234\nHALT\n. = 2000\nMOV #12700,@#177776\n"
       "JMP @#177776\n", 02000, 0, 4, 0, 01234, 0177776, 012700},
      // At 177775 INC R0 (200 and the PSW's low byte 012), then at 177777 INC R0 again (the
      // PSW's high byte 200 and 012 at 000000), then HALT at 000001.
      {"an instruction word at 177777", ". = 0\n.BYTE 12, 0, 0\n. = 177775\n.BYTE 200\n",
       0177775, 0100012, 3, 0, 2, 0177777, 05200},
      // MOV #177777,PC lands there from the program.
      {"a move to PC of 177777", ". = 0\n.BYTE 12, 0, 0\n. = 2000\nMOV #100000,@#177776\n"
       "MOV #177777,PC\n", 02000, 0, 3, 0, 1, 0177777, 05200},
      // A pointer read at 177777: the PSW's high byte 000 and 020 at 000000.
      {"a pointer at 177777", ". = 0\n.WORD 20\n. = 2000\nMOV #177777,R3\nMOV @(R3)+,R4\n"
       "HALT\n. = 10000\n.WORD 4321\n", 02000, 0, 02010, 4, 04321, 0, 020},
      // EMT with SP at 000001 pushes the PSW (125400) at 177777, its high byte at 000000,
      // then PC at 177775, and takes the vector at 30 (HALT at 630).
      {"a push at 177777", ". = 0\n.WORD 0\n. = 2000\nMOV #1,SP\nEMT 0\n", 02000, 0125400,
       caughtBy(030), 6, 0177775, 0, 0253},
  };
  for (const Case& c : cases) {
    freshMachine();
    load(c.program);
    zq::cpu.registers[zq::kPC] = c.pc;
    zq::setPsw(c.psw);
    zq::runProcessor(20);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(octal(reg(7)), octal(c.pcOut));
    EXPECT_EQ(octal(reg(c.r)), octal(c.rOut));
    EXPECT_EQ(octal(word(c.address)), octal(c.wordOut));
  }
}

TEST(Addressing, RawWordsAt177777WrapTo000000) {
  zq::initialiseProcessor();
  zq::writeWordRaw(0177777, 0123456);
  EXPECT_EQ(octal(zq::memory[0177777]), octal(0056));
  EXPECT_EQ(octal(zq::memory[0]), octal(0247));
  EXPECT_EQ(octal(zq::memory[1]), octal(025));  // the test program's MOV, untouched
  EXPECT_EQ(octal(zq::memory[0177776]), octal(0));
  zq::memory[0] = 0301;
  EXPECT_EQ(octal(zq::readWordRaw(0177777)), octal(0140456));
  zq::writeByteRaw(0177777, 0);
  EXPECT_EQ(octal(zq::readWordRaw(0177777)), octal(0140400));
}

}  // namespace
