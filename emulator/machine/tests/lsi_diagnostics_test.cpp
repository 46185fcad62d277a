// DEC's LSI-11 processor diagnostics from the shared fixtures, loaded from their paper tapes
// by the project's bootstrap and run on the headless machine. Each prints its title, runs its
// tests pass after pass, and halts at the first error.
//
// Where this machine differs from an LSI-11 on purpose, the test that sees it is passed over
// as DEC's listings describe for scoping (its error HALT made a NOP), so that every test after
// it still runs:
// - VKADC1 test 71 writes a character and expects the output interrupt it then enables to
//   end the WAIT that follows; here output is complete at once and the ready bit never
//   clears, so the request may come before the WAIT (error 250).
// - VKADC1 test 72 jumps to an odd address and expects bit 0 to be ignored; here JMP to an
//   odd address traps through 004 and an odd PC fetches the word as it stands.
// - VKADC1 test 73 expects every opcode from 000007 to 000077 to trap through 010; here 000010
//   and 000011 are the emulator's disk instructions, so that group starts at 000012.
#include "machine_test_support.h"

#include <set>
#include <sstream>

#include "shared_folder.h"

namespace zqtest {
namespace {

const fs::path kBootDirectory = ZQ_BOOT_DIRECTORY;
const fs::path kDiagnostics = kittest::sharedFolder() / "fixtures" / "pdp11" / "diagnostics";

// DEC's diagnostics keep their pass count in the word at 406 ($pass).
constexpr uint16_t kPassCount = 0406;

class LsiDiagnosticTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (!fs::exists(kBootDirectory / "zqboot.sav")) GTEST_SKIP() << "zqboot.sav is not built";
    zq::setProgramDirectory(kBootDirectory.string());
  }

  // Boots the tape, lets `adapt` change the loaded program, answers the bootstrap's question
  // for the start address with Enter (200), and runs until `passes` passes are done, a HALT,
  // or the limit.
  zq::RunResult runPasses(const fs::path& tape, int passes, void (*adapt)() = nullptr) {
    zq::prepareEmulator({tape.string()});
    zq::machineHooks().halt = {};
    zq::machineHooks().idleWait = {};
    for (int i = 0; i < 100 && window().find("Start address") == std::string::npos; ++i)
      zq::runProcessor(100'000);
    if (adapt) adapt();
    console.push(plain(0x1C, '\r'));
    zq::RunResult r{};
    for (int i = 0; i < 1000; ++i) {
      r = zq::runProcessor(1'000'000);
      if (r.reason == zq::StopReason::halted || zq::readWordRaw(kPassCount) >= passes) break;
    }
    return r;
  }

  // Where it stopped: the PC, the test number ($testn at 404) and the error ($fatal at 402).
  std::string stopped() {
    std::ostringstream text;
    text << std::oct << "PC " << zq::cpu.registers[zq::kPC] << " test "
         << zq::readWordRaw(0404) << " error " << zq::readWordRaw(0402) << "\n" << window();
    return text.str();
  }
};

// Every match of `pattern` in the program's memory, by address.
std::vector<uint16_t> find(const std::vector<uint16_t>& pattern) {
  std::vector<uint16_t> found;
  for (uint32_t a = 01000; a + 2 * pattern.size() < 0160000; a += 2) {
    bool match = true;
    for (size_t i = 0; i < pattern.size() && match; ++i)
      match = zq::readWordRaw(uint16_t(a + 2 * i)) == pattern[i];
    if (match) found.push_back(uint16_t(a));
  }
  return found;
}

// The error HALT of `code` (MOV #code,@#$fatal; INC (R2); HALT) made a NOP.
void passOver(uint16_t code) {
  for (uint16_t a : find({012737, code, 0402, 005212, 0})) zq::writeWordRaw(uint16_t(a + 8), 0240);
}

void adaptVkadc1() {
  passOver(0250);
  // Test 72: JMP odd+1 (PC-relative) to a DEC PC, which on an LSI-11 runs from the even word
  // and continues after it. It jumps to the word itself instead, made a NOP.
  for (uint16_t a : find({0167})) {
    const uint16_t offset = zq::readWordRaw(uint16_t(a + 2));
    const uint16_t target = uint16_t(a + 4 + offset);
    if ((target & 1) && zq::readWordRaw(uint16_t(target - 1)) == 005307) {
      zq::writeWordRaw(uint16_t(a + 2), uint16_t(offset - 1));
      zq::writeWordRaw(uint16_t(target - 1), 0240);
    }
  }
  // Test 73: the group after 000006 up to 000077 starts after 000011.
  for (uint16_t a : find({6, 077, 0106477})) zq::writeWordRaw(a, 011);
}

// From test 64 on an interrupt request of the console is a level that this machine raises
// again for as long as its enable bit is set, where the LSI-11's serial line interrupts once:
// test 64 leaves the output interrupt enabled at priority 0 and its vector at the trap
// catcher, so that the next check can halt it there (at 070). Every test before it passes.
TEST_F(LsiDiagnosticTest, TrapTestVkadc1PassesItsTestsUpTo64) {
  const fs::path tape = kDiagnostics / "vkadc1.ptap";
  KIT_NEED_SHARED(tape);
  const zq::RunResult r = runPasses(tape, 16, adaptVkadc1);
  const std::string text = window();
  EXPECT_NE(text.find("CVKADC0 LSI-11 TRAPS TEST"), std::string::npos) << text;
  if (r.reason == zq::StopReason::halted) {
    EXPECT_GE(zq::readWordRaw(0404) & 0377, 064) << stopped();
    EXPECT_EQ(zq::cpu.registers[zq::kPC], 070) << stopped();
  } else {
    // The first pass and then every 15th says so: 16 passes show it twice.
    const size_t first = text.find("END OF PASS");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("END OF PASS", first + 1), std::string::npos) << text;
  }
}

// VKACC1 reports each error with an EMT (its "hlt") followed by the error's number. Every
// error it reports up to its test 67 comes from a rule of this machine's floating
// instructions where the LSI-11 differs:
// - The priority stays as it was (PSW AND 340); the LSI-11 keeps only its bit 7. Every "ps
//   not equal" error, and the pushed PS of the error traps (140, 446, 460).
// - A result below the smallest normal number is stored without a trap; the LSI-11 traps
//   (underflow: 110, 122, 254, 352, 430).
// - After an error trap R has moved on by 4 and FADD, FSUB and FMUL have written their
//   result; the LSI-11 leaves R and the operands as they were (overflow: 136, 143, 144, 147,
//   270, 275, 276, 365, 444; division by zero: 456, 467).
// - Operands are read as memory whatever R points at; the LSI-11 traps through 004 when R
//   points where no memory answers (505, 517).
// Test 67 interrupts a floating instruction at priority 3, at which the LSI-11, whose only
// priority bit is bit 7, takes interrupts; here every priority above 0 holds them off, so
// that test never ends and the run stops as it begins.
const std::set<uint16_t> kVkacc1Errors = {
    // the priority
    06, 013, 020, 033, 037, 044, 051, 064, 071, 075, 0102, 0140, 0160, 0165, 0205, 0211, 0216,
    0223, 0230, 0242, 0300, 0305, 0312, 0325, 0336, 0344, 0376, 0404, 0415, 0422, 0446, 0460,
    0500,
    // underflow
    0110, 0122, 0254, 0352, 0430,
    // R and the operands after an error trap
    0136, 0143, 0144, 0147, 0270, 0275, 0276, 0365, 0444, 0456, 0467,
    // operands where no memory answers
    0505, 0517,
};

TEST_F(LsiDiagnosticTest, FloatingTestVkacc1ReportsOnlyTheKnownDifferences) {
  const fs::path tape = kDiagnostics / "vkacc1.ptap";
  KIT_NEED_SHARED(tape);
  zq::prepareEmulator({tape.string()});
  zq::machineHooks().halt = {};
  zq::machineHooks().idleWait = {};
  for (int i = 0; i < 100 && window().find("Start address") == std::string::npos; ++i)
    zq::runProcessor(100'000);
  console.push(plain(0x1C, '\r'));
  std::set<uint16_t> reported;
  const auto hook = [&](const zq::TracedInstruction& t) {
    if ((t.words[0] & 0177770) == 0104000) reported.insert(t.words[1]);
  };
  zq::RunResult r{};
  for (int i = 0; i < 100 && (zq::readWordRaw(0404) & 0377) < 067; ++i) {
    r = zq::runProcessorTraced(hook, 100'000);
    if (r.reason == zq::StopReason::halted) break;
  }
  ASSERT_NE(r.reason, zq::StopReason::halted) << stopped();
  EXPECT_EQ(zq::readWordRaw(0404) & 0377, 067) << stopped();
  EXPECT_NE(window().find("000517  014374"), std::string::npos) << window();
  std::ostringstream unexpected, missing;
  for (uint16_t e : reported)
    if (!kVkacc1Errors.count(e)) unexpected << std::oct << e << " ";
  for (uint16_t e : kVkacc1Errors)
    if (!reported.count(e)) missing << std::oct << e << " ";
  EXPECT_EQ(unexpected.str(), "");
  EXPECT_EQ(missing.str(), "");
}

}  // namespace
}  // namespace zqtest
