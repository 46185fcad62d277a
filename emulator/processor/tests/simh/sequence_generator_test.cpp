// The generator's own promises: the compared cases reach every instruction the comparison is
// meant to cover, in all eight addressing modes, and the same seed gives the same cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "processor.h"
#include "sequence_generator.h"

namespace simhcheck {
namespace {

// The instruction word and mnemonic text of every listing line that holds an instruction.
std::vector<uint16_t> instructionWords(const TestCase& tc) {
  std::vector<uint16_t> out;
  for (const std::string& line : tc.listing) {
    unsigned address = 0, word = 0;
    // The two octal fields are the address and the first word of the instruction, so "001000
    // 012700 000005  MOV #5,R0" yields 012700. The operand word 000005 is never read, and so is
    // not mistaken for an instruction.
    if (std::sscanf(line.c_str(), "%o %o", &address, &word) != 2) continue;   // comment lines
    // Data lines also begin with two octal numbers and would pass the scan above, so they are
    // dropped by their text. Decoding them would credit the generator with instructions it never
    // emitted.
    if (line.find(".WORD") != std::string::npos) continue;
    out.push_back(uint16_t(word));
  }
  return out;
}

// Gathers instruction kinds and addressing modes over the whole comparison run, then checks the
// totals. It uses the same seed and count as the comparison, so the result holds for exactly the
// programs that are compared.
TEST(SequenceGenerator, CoversEveryInstructionGroupAndAddressingMode) {
  std::vector<TestCase> cases = generateCases(kComparisonSeed, kComparisonCases);
  using zq::InstructionKind;
  std::set<InstructionKind> kinds;
  std::set<unsigned> doubleSourceModes, doubleDestinationModes, singleModes;
  int leftOut = 0;
  for (const TestCase& tc : cases) {
    // A case whose group starts with this prefix adds nothing to coverage: an instruction that
    // appears only in such cases still counts as missing.
    if (tc.group.starts_with("left out")) {
      ++leftOut;
      continue;
    }
    // MARK runs from the stack, where the calling sequence pushes it as an immediate.
    for (const std::string& line : tc.listing)
      if (line.find("#MARK+") != std::string::npos) kinds.insert(InstructionKind::mark);
    for (uint16_t word : instructionWords(tc)) {
      InstructionKind kind = zq::instructionKind(word);
      kinds.insert(kind);
      // Bits 14-12 from 1 to 6 mark the two-operand format, word or byte. The value 7 is excluded
      // because that group (MUL, XOR, SOB and others) has no source mode in bits 11-9. For 012700
      // the field is 1, the source mode is 2 and the destination mode is 0.
      bool isDouble = (word & 0070000) != 0 && (word & 0070000) != 0070000;
      bool isSingle = (word & 0177000) == 0005000 || (word & 0177000) == 0006000 ||
                      (word & 0177000) == 0105000 || (word & 0177000) == 0106000 ||
                      (word & 0177700) == 0000300;
      if (isDouble) {
        doubleSourceModes.insert((word >> 9) & 7);
        doubleDestinationModes.insert((word >> 3) & 7);
      } else if (isSingle && kind != InstructionKind::mark && kind != InstructionKind::mtps) {
        singleModes.insert((word >> 3) & 7);
      }
    }
  }
  const InstructionKind required[] = {
      InstructionKind::mov,  InstructionKind::cmp,  InstructionKind::bit,  InstructionKind::bic,
      InstructionKind::bis,  InstructionKind::add,  InstructionKind::sub,  InstructionKind::movb,
      InstructionKind::cmpb, InstructionKind::bitb, InstructionKind::bicb, InstructionKind::bisb,
      InstructionKind::xor_, InstructionKind::clr,  InstructionKind::com,  InstructionKind::inc,
      InstructionKind::dec,  InstructionKind::neg,  InstructionKind::adc,  InstructionKind::sbc,
      InstructionKind::tst,  InstructionKind::ror,  InstructionKind::rol,  InstructionKind::asr,
      InstructionKind::asl,  InstructionKind::swab, InstructionKind::sxt,  InstructionKind::clrb,
      InstructionKind::comb, InstructionKind::incb, InstructionKind::decb, InstructionKind::negb,
      InstructionKind::adcb, InstructionKind::sbcb, InstructionKind::tstb, InstructionKind::rorb,
      InstructionKind::rolb, InstructionKind::asrb, InstructionKind::aslb, InstructionKind::mtps,
      InstructionKind::mfps, InstructionKind::mul,  InstructionKind::div,  InstructionKind::ash,
      InstructionKind::ashc, InstructionKind::fadd, InstructionKind::fsub, InstructionKind::fmul,
      InstructionKind::fdiv, InstructionKind::sob,  InstructionKind::br,   InstructionKind::bne,
      InstructionKind::beq,  InstructionKind::bge,  InstructionKind::blt,  InstructionKind::bgt,
      InstructionKind::ble,  InstructionKind::bpl,  InstructionKind::bmi,  InstructionKind::bhi,
      InstructionKind::blos, InstructionKind::bvc,  InstructionKind::bvs,  InstructionKind::bcc,
      InstructionKind::bcs,  InstructionKind::jmp,  InstructionKind::jsr,  InstructionKind::rts,
      InstructionKind::mark, InstructionKind::emt,  InstructionKind::trap, InstructionKind::bpt,
      InstructionKind::iot,  InstructionKind::rti,  InstructionKind::rtt,
      InstructionKind::conditionCodes, InstructionKind::reserved, InstructionKind::halt};
  // EXPECT rather than ASSERT lets the loop go on, so one run names every missing kind.
  for (InstructionKind k : required)
    EXPECT_TRUE(kinds.count(k)) << zq::instructionName(k) << " is never generated";
  // Each set holds values masked to 0-7, so size 8 means every mode occurred. Modes are pooled
  // over all instructions of a format, not tracked for each one.
  EXPECT_EQ(doubleSourceModes.size(), 8u);
  EXPECT_EQ(doubleDestinationModes.size(), 8u);
  EXPECT_EQ(singleModes.size(), 8u);
  EXPECT_LT(leftOut, 200) << "most cases must be compared, not left out";
}

TEST(SequenceGenerator, SameSeedSameCases) {
  auto a = generateCases(42, 50), b = generateCases(42, 50), c = generateCases(43, 50);
  // A fatal check, since with no cases the loop would not run and allSame would stay true.
  ASSERT_EQ(a.size(), 50u);
  bool allSame = true, anyDifferent = false;
  for (size_t i = 0; i < a.size(); ++i) {
    allSame = allSame && a[i].words == b[i].words && a[i].registers == b[i].registers &&
              a[i].psw == b[i].psw;
    // A single case with different memory is enough, as two seeds may agree on some cases by
    // chance.
    anyDifferent = anyDifferent || a[i].words != c[i].words;
  }
  EXPECT_TRUE(allSame);
  EXPECT_TRUE(anyDifferent);
}

}  // namespace
}  // namespace simhcheck
