// MUL, DIV, ASH, ASHC and the floating instructions FADD, FSUB, FMUL, FDIV.
#include <gtest/gtest.h>

#include "guest.h"

using namespace zqtest;

namespace {

constexpr uint16_t N = 010, Z = 04, V = 02, C = 01;

// The source operand is R4; the register pair R0:R1 or the odd register R1.
struct EisCase {
  const char* instruction;
  uint16_t r0, r1, r4;
  uint16_t r0Out, r1Out, cc;
};

const EisCase kEisCases[] = {
    {"MUL R4,R0", 0100, 0, 0100, 0, 010000, 0},
    {"MUL R4,R0", 0400, 0, 0400, 1, 0, C},
    {"MUL R4,R0", 0177777, 0, 1, 0177777, 0177777, N},
    {"MUL R4,R0", 0, 7, 0, 0, 0, Z},
    {"MUL R4,R1", 5, 0400, 0400, 5, 0, C},            // odd: the low word only
    {"MUL R4,R0", 0100000, 0, 0100000, 040000, 0, C}, // -32768 * -32768
    {"DIV R4,R0", 0, 7, 2, 3, 1, 0},
    {"DIV R4,R0", 0177777, 0177771, 2, 0177775, 0177777, N},
    {"DIV R4,R0", 0, 1, 2, 0, 1, Z},
    {"DIV R4,R0", 1, 0, 1, 1, 0, V},                  // quotient 65536: nothing stored
    {"DIV R4,R0", 5, 6, 0, 5, 6, V | C},              // division by zero
    {"DIV R4,R0", 0100000, 0, 0177777, 0100000, 0, V},// -2^31 / -1
    {"DIV R4,R0", 0177777, 0, 2, 0100000, 0, N},      // -65536 / 2 = -32768 fits
    {"DIV R4,R0", 0, 0100000, 0177777, 0100000, 0, N},// 32768 / -1 = -32768 fits
    {"ASH R4,R0", 040000, 0, 1, 0100000, 0, N | V},
    {"ASH R4,R0", 0100001, 0, 077, 0140000, 0, N | C},
    {"ASH R4,R0", 0100001, 0, 0, 0100001, 0, N},      // count 0 clears V and C
    {"ASH R4,R0", 1, 0, 020, 0, 0, Z | V | C},        // 16 left: the last bit out is bit 0
    {"ASH R4,R0", 0100000, 0, 040, 0177777, 0, N | C},// 32 right
    {"ASH R4,R0", 3, 0, 0177702, 014, 0, 0},          // only the low six bits count: left 2
    {"ASH R4,R0", 0140000, 0, 2, 0, 0, Z | V | C},    // the sign changed at the second step
    {"ASH R4,R0", 0137777, 0, 017, 0100000, 0, N | V | C},
    {"ASH R4,R0", 030000, 0, 3, 0100000, 0, N | V | C},  // changed at step 2: V though N = C
    {"ASH R4,R0", 0177777, 0, 017, 0100000, 0, N | C},   // all ones: the sign never changes
    {"ASH R4,R0", 0177777, 0, 020, 0, 0, Z | V | C},
    {"ASHC R4,R0", 0, 0100000, 1, 1, 0, 0},
    {"ASHC R4,R0", 1, 0, 077, 0, 0100000, 0},
    {"ASHC R4,R0", 0, 0, 0, 0, 0, Z},
    {"ASHC R4,R0", 0100000, 1, 1, 0, 2, V | C},
    {"ASHC R4,R0", 0100000, 0, 037, 0, 0, Z | V},     // the 1 leaves at the first of 31 steps
    {"ASHC R4,R0", 0177777, 0140000, 2, 0177777, 0, N | C},  // the sign stays 1
    {"ASHC R4,R0", 0077777, 0177777, 1, 0177777, 0177776, N | V},
    {"ASHC R4,R0", 0100000, 0, 040, 0177777, 0177777, N | C},
    // An odd register shifts R1:R1 and keeps the low word; N and Z from all 32 bits.
    {"ASHC R4,R1", 0, 040001, 1, 0, 0100002, N | V},
    {"ASHC R4,R1", 0, 1, 010, 0, 0400, 0},
    {"ASHC R4,R1", 0, 0100001, 070, 0, 0600, N},
    {"ASHC R4,R1", 0, 0100001, 037, 0, 0, N | V},      // R1 0, but not all 32 bits
    {"ASHC R4,R1", 0, 0100000, 077, 0, 040000, N},     // the high copy shifts into R1
};

TEST(ExtendedArithmetic, Cases) {
  for (const EisCase& c : kEisCases) {
    freshMachine();
    load(std::string(". = 2000\n") + c.instruction + "\nHALT\n");
    zq::cpu.registers[0] = c.r0;
    zq::cpu.registers[1] = c.r1;
    zq::cpu.registers[4] = c.r4;
    zq::setPsw(0340 | N | Z | V | C);
    zq::runProcessor(2);
    SCOPED_TRACE(std::string(c.instruction) + " R0=" + octal(c.r0) + " R1=" + octal(c.r1) +
                 " R4=" + octal(c.r4));
    EXPECT_EQ(octal(reg(0)), octal(c.r0Out));
    EXPECT_EQ(octal(reg(1)), octal(c.r1Out));
    EXPECT_EQ(octal(zq::psw()), octal(0340 | c.cc));
  }
}

TEST(ExtendedArithmetic, DivWithAnOddRegisterTrapsAfterTheSourceAddressing) {
  freshMachine();
  load(". = 2000\nMOV #3000,R2\nDIV (R2)+,R1\nHALT\n");
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), caughtBy(4));
  EXPECT_EQ(reg(2), 03002);
  EXPECT_EQ(octal(word(0774)), octal(02006));
}

// DEC's EIS test "EIS aborts properly when interrupted": the console's output interrupt
// re-enabled by its handler against a loop that sets R4 and shifts it out. An LSI-11 abandons
// an EIS instruction when a request arrives while it runs and starts it again after the RTI,
// and requests come at any point of the loop: most of them find the long ASH running, whose
// register is then as BIS left it.
TEST(ExtendedArithmetic, AnInterruptedShiftStartsAgainAfterTheInterrupt) {
  for (const char* source : {"#20", "(R1)+"}) {
    freshMachine();
    load(std::string(R"(
. = 2000
        MOV   #15,@#177566
        MOV   #3000,@#64
        CLR   @#66
        CLR   R2                ; interrupts
        CLR   R3                ; of them at the ASH
        CLR   R5                ; a wrong register seen
        MOV   #100,@#177564
        MOV   #4000,R1
        MTPS  #0
LOOP:   BIS   #1,R4
SHIFT:  ASH   )") + source + R"(,R4
        MOV   #4000,R1
        BR    LOOP
. = 3000
        BIC   #100,@#177564
        INC   R2
        CMP   (SP),#SHIFT
        BNE   1$
        CMP   R4,#1             ; the shift has not begun
        BNE   2$
        CMP   R1,#4000          ; nor has its source moved
        BEQ   3$
2$:     INC   R5
3$:     INC   R3
        CMP   R3,#36            ; 30 of them
        BLO   1$
        HALT
1$:     BIS   #100,@#177564
        RTI
. = 4000
        .WORD 20
)");
    const zq::RunResult r = zq::runProcessor(100000);
    ASSERT_EQ(r.reason, zq::StopReason::halted)
        << source << " " << reg(2) << " " << reg(3) << " " << reg(5) << " " << octal(reg(7));
    EXPECT_EQ(reg(3), 30) << source;
    EXPECT_EQ(reg(5), 0) << source;
    EXPECT_LT(reg(2), 45) << source;  // of 4 instructions, the ASH lasts far the longest
  }
}

TEST(ExtendedArithmetic, SourceInTheIoPageIsReadWithoutSideEffects) {
  freshMachine();
  load(". = 2000\nMOV #2,R1\nMUL @#177562,R1\nHALT\n");
  zq::writeWordRaw(0177560, 0200);
  zq::writeWordRaw(0177562, 3);
  zq::runProcessor(10);
  EXPECT_EQ(reg(1), 6);
  EXPECT_EQ(word(0177560), 0200);
  freshMachine();
  load(". = 2000\nASH @#177570,R1\nHALT\n");
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), caughtBy(4));
}

// The floating instructions: B at (R), A at 4(R); the result replaces A and R ends 4 higher.
struct FisCase {
  const char* instruction;
  uint16_t a[2], b[2];
  uint16_t result[2];
  uint16_t cc;
};

const FisCase kFisCases[] = {
    {"FADD R0", {040200, 0}, {040200, 0}, {040400, 0}, 0},            // 1 + 1 = 2
    {"FSUB R0", {040600, 0}, {040600, 0}, {0, 0}, Z},                 // equal operands
    {"FSUB R0", {040200, 0}, {040400, 0}, {0140200, 0}, N},           // 1 - 2 = -1
    {"FMUL R0", {040400, 0}, {040500, 0}, {040700, 0}, 0},            // 2 * 3 = 6
    {"FDIV R0", {040700, 0}, {040500, 0}, {040400, 0}, 0},            // 6 / 3 = 2
    {"FDIV R0", {040200, 0}, {040500, 0}, {037652, 0125253}, 0},      // 1/3, rounded
    {"FADD R0", {040200, 0}, {0, 0}, {040200, 0}, 0},                 // + 0
    {"FMUL R0", {0, 0}, {0140200, 0}, {0, 0}, Z},                     // 0 * -1: no -0
    {"FDIV R0", {0, 0}, {0140200, 0}, {0, 0}, Z},                     // 0 / -1: no -0
    // Exponent 255 is an ordinary number (DEC's FIS test: the largest plus its negative).
    {"FADD R0", {077777, 0177777}, {0177777, 0177777}, {0, 0}, Z},
    {"FADD R0", {077577, 0177777}, {077577, 0177777}, {077777, 0177777}, 0},
    {"FMUL R0", {077777, 0177777}, {040000, 0}, {077577, 0177777}, 0}, // times 0.5
    // Exponent 0 is zero whatever its fraction.
    {"FADD R0", {000052, 0125252}, {001357, 024642}, {001357, 024642}, 0},
    {"FMUL R0", {000052, 0125252}, {040200, 0}, {0, 0}, Z},
};

void loadFis(const char* instruction, const uint16_t a[2], const uint16_t b[2]) {
  freshMachine();
  load(std::string(". = 2000\n") + instruction + "\nHALT\n");
  zq::writeWordRaw(03000, b[0]);
  zq::writeWordRaw(03002, b[1]);
  zq::writeWordRaw(03004, a[0]);
  zq::writeWordRaw(03006, a[1]);
  zq::cpu.registers[0] = 03000;
}

TEST(Floating, Results) {
  for (const FisCase& c : kFisCases) {
    loadFis(c.instruction, c.a, c.b);
    zq::setPsw(0170357);   // every bit but T
    zq::runProcessor(2);
    SCOPED_TRACE(std::string(c.instruction) + " " + octal(c.a[0]) + " " + octal(c.b[0]));
    EXPECT_EQ(reg(7), 02004);
    EXPECT_EQ(reg(0), 03004);
    EXPECT_EQ(octal(word(03004)), octal(c.result[0]));
    EXPECT_EQ(octal(word(03006)), octal(c.result[1]));
    EXPECT_EQ(octal(zq::psw()), octal(0340 | c.cc));   // high byte cleared, priority kept
  }
}

TEST(Floating, ErrorsTrapThrough244) {
  struct Case {
    const char* instruction;
    uint16_t a[2], b[2];
    uint16_t pushedPsw;
    bool resultWritten;
  } cases[] = {
      {"FDIV R0", {040200, 0}, {0, 0}, 0340 | N | V | C, false},   // 1 / 0
      {"FDIV R0", {0, 0}, {0, 0}, 0340, false},                    // 0 / 0: invalid
      {"FMUL R0", {077400, 0}, {077400, 0}, 0340 | V, true},       // overflow
      {"FADD R0", {077777, 0177777}, {077777, 0177777}, 0340 | V, true},
  };
  for (const Case& c : cases) {
    loadFis(c.instruction, c.a, c.b);
    zq::setPsw(0100357);
    zq::runProcessor(2);
    SCOPED_TRACE(std::string(c.instruction) + " " + octal(c.a[0]) + " " + octal(c.b[0]));
    EXPECT_EQ(reg(7), caughtBy(0244));
    EXPECT_EQ(reg(0), 03004);
    EXPECT_EQ(octal(word(0776)), octal(c.pushedPsw));
    EXPECT_EQ(octal(word(0774)), octal(02002));
    if (!c.resultWritten) {
      EXPECT_EQ(octal(word(03004)), octal(c.a[0]));
      EXPECT_EQ(octal(word(03006)), octal(c.a[1]));
    }
  }
}

// Entered by RTT with T set, the floating instruction runs, clears T, and no trace trap
// follows it.
TEST(Floating, ClearsTheTraceBit) {
  freshMachine();
  load(R"(
. = 1000
        MOV   #20,-(SP)
        MOV   #2000,-(SP)
        RTT
. = 2000
        FADD  R0
        INC   R1
        HALT
. = 3000
        .WORD 40200, 0, 40200, 0
)");
  zq::cpu.registers[0] = 03000;
  zq::cpu.registers[7] = 01000;
  zq::runProcessor(10);
  EXPECT_EQ(reg(7), 02006);
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(octal(word(03004)), octal(040400));
}

}  // namespace
