// The data instructions and their condition codes, as a table of one-instruction programs:
// R0 holds the source, R1 the destination.
#include <gtest/gtest.h>

#include <string>

#include "condition_codes.h"
#include "guest.h"

using namespace zqtest;

namespace {

constexpr uint16_t N = 010, Z = 04, V = 02, C = 01;

struct Case {
  const char* instruction;
  uint16_t r0, r1, ccIn;   // ccIn: the condition codes before
  uint16_t r1Out, ccOut;
};

const Case kCases[] = {
    // MOV keeps C, clears V.
    {"MOV R0,R1", 0100000, 0, V | C, 0100000, N | C},
    {"MOV R0,R1", 0, 5, N, 0, Z},
    {"MOVB R0,R1", 0200, 0177777, 0, 0177600, N},      // sign-extended into the register
    {"MOVB R0,R1", 0177577, 0, 0, 0177, 0},
    // CMP is source - destination.
    {"CMP R0,R1", 1, 2, 0, 2, N | C},
    {"CMP R0,R1", 2, 1, N | Z | V | C, 1, 0},
    {"CMP R0,R1", 0100000, 1, 0, 1, V},
    {"CMPB R0,R1", 0177400, 0377, 0, 0377, C},         // 0 - 377 at byte width
    {"BIT R0,R1", 0100000, 0177777, V | C, 0177777, N | C},
    {"BITB R0,R1", 0400, 0400, 0, 0400, Z},
    {"BIC R0,R1", 0177400, 0177777, V, 0377, 0},
    {"BICB R0,R1", 0377, 0177777, 0, 0177400, Z},      // high byte of the register stays
    {"BIS R0,R1", 0100000, 1, C, 0100001, N | C},
    {"BISB R0,R1", 1, 0177400, 0, 0177401, 0},
    {"ADD R0,R1", 1, 077777, 0, 0100000, N | V},
    {"ADD R0,R1", 1, 0177777, 0, 0, Z | C},
    {"ADD R0,R1", 0100000, 0100000, 0, 0, Z | V | C},
    {"SUB R0,R1", 1, 0, 0, 0177777, N | C},
    {"SUB R0,R1", 1, 0100000, 0, 077777, V},
    {"SUB R0,R1", 2, 2, N | C, 0, Z},
    {"XOR R0,R1", 0177777, 0125252, C, 052525, C},
    // Single-operand group.
    {"CLR R1", 0, 0177777, N | V | C, 0, Z},
    {"CLRB R1", 0, 0177777, N | V | C, 0177400, Z},
    {"COM R1", 0, 0, 0, 0177777, N | C},
    {"COMB R1", 0, 0177400, 0, 0177777, N | C},
    {"INC R1", 0, 077777, C, 0100000, N | V | C},
    {"INCB R1", 0, 0377, 0, 0, Z},                     // byte wraps, the high byte stays 0
    {"INCB R1", 0, 0177, 0, 0200, N | V},
    {"DEC R1", 0, 0100000, 0, 077777, V},
    {"DEC R1", 0, 1, C, 0, Z | C},
    {"DECB R1", 0, 0400, 0, 0777, N},
    {"NEG R1", 0, 0100000, 0, 0100000, N | V | C},
    {"NEG R1", 0, 0, C, 0, Z},
    {"NEG R1", 0, 1, 0, 0177777, N | C},
    {"NEGB R1", 0, 0200, 0, 0200, N | V | C},
    {"ADC R1", 0, 0177777, C, 0, Z | C},
    {"ADC R1", 0, 077777, C, 0100000, N | V},
    {"ADC R1", 0, 077777, 0, 077777, 0},
    {"ADCB R1", 0, 0177, C, 0200, N | V},
    {"SBC R1", 0, 0100000, C, 077777, V},
    {"SBC R1", 0, 0, C, 0177777, N | C},
    {"SBCB R1", 0, 0, C, 0377, N | C},
    {"TST R1", 0, 0100000, V | C, 0100000, N},
    {"TSTB R1", 0, 0400, N | C, 0400, Z},
    {"ROR R1", 0, 0, C, 0100000, N | V},
    {"ROR R1", 0, 1, 0, 0, Z | V | C},
    {"RORB R1", 0, 0177401, 0, 0177400, Z | V | C},    // only the low byte rotates
    {"ROL R1", 0, 0100000, 0, 0, Z | V | C},
    {"ROL R1", 0, 040000, C, 0100001, N | V},
    {"ROLB R1", 0, 0200, C, 1, V | C},
    {"ASR R1", 0, 1, 0, 0, Z | V | C},
    {"ASR R1", 0, 0100000, 0, 0140000, N | V},
    {"ASRB R1", 0, 0201, 0, 0300, N | C},              // N 1, C 1: V 0
    {"ASL R1", 0, 040000, 0, 0100000, N | V},
    {"ASL R1", 0, 0140000, 0, 0100000, N | C},
    {"ASLB R1", 0, 0300, 0, 0200, N | C},
    {"SWAB R1", 0, 0177400, V | C, 0377, N},
    {"SWAB R1", 0, 0377, 0, 0177400, Z},
    {"SXT R1", 0, 5, N | C, 0177777, N | C},
    {"SXT R1", 0, 5, Z | V, 0, Z},
};

TEST(DataInstructions, ResultAndConditionCodes) {
  for (const Case& c : kCases) {
    freshMachine();
    load(std::string(". = 2000\n") + c.instruction + "\nHALT\n");
    zq::cpu.registers[0] = c.r0;
    zq::cpu.registers[1] = c.r1;
    zq::setPsw(uint16_t(0340 | c.ccIn));
    zq::runProcessor(10);
    SCOPED_TRACE(std::string(c.instruction) + " R0=" + octal(c.r0) + " R1=" + octal(c.r1) +
                 " cc=" + octal(c.ccIn));
    EXPECT_EQ(octal(reg(1)), octal(c.r1Out));
    EXPECT_EQ(octal(zq::psw()), octal(0340 | c.ccOut));
    EXPECT_EQ(reg(7), 02004);
  }
}

// Register-to-register instructions and SOB have a handler of their own for each register
// (pair): each one must work on the registers its instruction names and on no other.
TEST(DataInstructions, EveryRegisterPair) {
  const auto start = [](uint16_t r) { return uint16_t(01000 * (r + 1) + r); };
  for (unsigned s = 0; s < 7; ++s) {
    for (unsigned d = 0; d < 7; ++d) {
      for (const char* op : {"SUB", "MOVB"}) {
        freshMachine();
        load(". = 2000\n" + std::string(op) + " R" + std::to_string(s) + ",R" +
             std::to_string(d) + "\nHALT\n");
        for (unsigned r = 0; r < 7; ++r) zq::cpu.registers[r] = start(uint16_t(r));
        zq::runProcessor(10);
        SCOPED_TRACE(std::string(op) + " R" + std::to_string(s) + ",R" + std::to_string(d));
        const uint16_t expected = op[0] == 'S' ? uint16_t(start(d) - start(s))
                                               : uint16_t(int8_t(uint8_t(start(s))));
        for (unsigned r = 0; r < 7; ++r)
          EXPECT_EQ(octal(reg(int(r))), octal(r == d ? expected : start(uint16_t(r)))) << "R" << r;
      }
    }
  }
  for (unsigned n = 0; n < 7; ++n) {
    freshMachine();
    load(". = 2000\nL: SOB R" + std::to_string(n) + ",L\nHALT\n");
    for (unsigned r = 0; r < 7; ++r) zq::cpu.registers[r] = start(uint16_t(r));
    zq::cpu.registers[n] = 3;
    zq::runProcessor(10);
    SCOPED_TRACE("SOB R" + std::to_string(n));
    for (unsigned r = 0; r < 7; ++r)
      EXPECT_EQ(octal(reg(int(r))), octal(r == n ? 0 : start(uint16_t(r)))) << "R" << r;
    EXPECT_EQ(octal(reg(7)), octal(02004));
  }
}

// Byte instructions in memory touch only the addressed byte; word ones read and write the
// whole word.
TEST(DataInstructions, ByteOperandsInMemory) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #123456,@#3000
        INCB  @#3001            ; high byte 247 -> 250
        BISB  #1,@#3000         ; 056 -> 057
        MOVB  @#3001,R2         ; 250 sign-extended
        CLRB  @#3002
        HALT
. = 3002
        .WORD 177777
)");
  EXPECT_EQ(octal(word(03000)), octal(0124057));
  EXPECT_EQ(octal(reg(2)), octal(0177650));
  EXPECT_EQ(octal(word(03002)), octal(0177400));
}

// The PSW as a destination: MOV, SXT and MFPS set the codes and then store; CLR and the
// read-modify-write instructions store and then set bits 0-3.
TEST(DataInstructions, PswAsDestination) {
  struct PswCase {
    const char* program;
    uint16_t pswOut;
  } cases[] = {
      {"MOV #0,@#177776", 0},
      {"MOV #347,@#177776", 0347},
      {"CLR @#177776", 04},
      {"CLRB @#177776", 04},
      {"BIS #17,@#177776", 0341},      // write-back 357, then N 0 Z 0 V 0 and C kept (1)
      {"BIC #340,@#177776", 04},       // write-back 000, then Z of the result
      {"INC @#177776", 0341},          // write-back 341, then N 0 Z 0 V 0 and C kept (1)
      {"MOVB #5,@#177776", 5},         // the whole source word goes to the register
      {"MOV #347,R1\nMOV R1,@#177776", 0347},       // a register source: the same rules
      {"MOV #17,R1\nBIS R1,@#177776", 0341},
      {"MOV #340,R1\nBIC R1,177776", 04},           // PC-relative
  };
  for (const PswCase& c : cases) {
    freshMachine();
    load(std::string(". = 2000\n") + c.program + "\nHALT\n");
    zq::setPsw(0340);
    zq::runProcessor(10);
    SCOPED_TRACE(c.program);
    EXPECT_EQ(octal(zq::psw()), octal(c.pswOut));
  }
}

TEST(DataInstructions, ProcessorStatusInstructions) {
  freshMachine();
  load(". = 2000\nMFPS R0\nHALT\n");
  zq::setPsw(0340);
  zq::runProcessor(10);
  EXPECT_EQ(octal(reg(0)), octal(0177740));
  EXPECT_EQ(octal(zq::psw()), octal(0340 | N));

  freshMachine();
  load(". = 2000\nMFPS @#3000\nHALT\n. = 3000\n.WORD 177777\n");
  zq::setPsw(0101345);
  zq::runProcessor(10);
  EXPECT_EQ(octal(word(03000)), octal(0177745));     // low byte only in memory
  EXPECT_EQ(octal(zq::psw()), octal(0101341 | N));   // Z, V cleared, C kept

  struct { uint16_t source, pswBefore, pswAfter; } mtps[] = {
      {020, 0, 0},               // T is never set by MTPS
      {0340, 017, 0340},         // priority 7, codes from the source (clear)
      {0177777, 0123400, 0123757},
  };
  for (auto c : mtps) {
    freshMachine();
    load(". = 2000\nMTPS R0\nHALT\n");
    zq::cpu.registers[0] = c.source;
    zq::setPsw(c.pswBefore);
    zq::runProcessor(1);
    EXPECT_EQ(octal(zq::psw()), octal(c.pswAfter)) << octal(c.source);
  }
}

}  // namespace

namespace {

// The condition-code functions against the PDP-11's definitions computed the long way:
// every byte pair, and a spread of word pairs.
unsigned referenceCodes(int64_t unsignedResult, int64_t signedResult, int bits) {
  const int64_t modulus = int64_t(1) << bits;
  const int64_t wrapped = ((unsignedResult % modulus) + modulus) % modulus;
  const bool n = wrapped >= modulus / 2;
  const bool z = wrapped == 0;
  const bool v = signedResult < -modulus / 2 || signedResult >= modulus / 2;
  const bool c = unsignedResult < 0 || unsignedResult >= modulus;
  return (n ? 010 : 0) | (z ? 04 : 0) | (v ? 02 : 0) | (c ? 01 : 0);
}

int64_t asSigned(uint32_t value, int bits) {
  const int64_t modulus = int64_t(1) << bits;
  return value >= uint32_t(modulus / 2) ? int64_t(value) - modulus : int64_t(value);
}

TEST(ConditionCodes, AddAndSubtractAgreeWithTheDefinitions) {
  for (uint32_t a = 0; a < 0400; ++a)
    for (uint32_t b = 0; b < 0400; ++b) {
      ASSERT_EQ(zq::cc::add<true>(a, b),
                referenceCodes(int64_t(a) + b, asSigned(a, 8) + asSigned(b, 8), 8)) << a << " " << b;
      ASSERT_EQ(zq::cc::subtract<true>(a, b),
                referenceCodes(int64_t(a) - b, asSigned(a, 8) - asSigned(b, 8), 8)) << a << " " << b;
    }
  const uint32_t words[] = {0, 1, 2, 077776, 077777, 0100000, 0100001, 0177776, 0177777, 052525,
                            0125252, 040000, 0140000, 0377, 0400};
  for (uint32_t a : words)
    for (uint32_t b : words) {
      EXPECT_EQ(zq::cc::add<false>(a, b),
                referenceCodes(int64_t(a) + b, asSigned(a, 16) + asSigned(b, 16), 16)) << a << " " << b;
      EXPECT_EQ(zq::cc::subtract<false>(a, b),
                referenceCodes(int64_t(a) - b, asSigned(a, 16) - asSigned(b, 16), 16)) << a << " " << b;
    }
}

}  // namespace
