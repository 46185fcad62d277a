// The processor against an independent PDP-11: SIMH's, set up as the LSI-11 (11/03) with EIS
// and FIS, the nearest model. Thousands of generated sequences run on both; registers, PSW
// and every word of the case's windows must agree.
//
// Left out because the 11/03 differs from this processor's rules (the generator never
// makes these, or the case states the masked bits with their reason):
//   - operands in the I/O page: the 11/03 has no PSW at 177776 and other device registers;
//   - priorities below 6: the 11/03's line clock cannot be disabled and would interrupt;
//   - PSW high bytes: the 11/03's PSW has eight bits;
//   - odd pointer addresses of modes 3, 5 and 7: the 11/03 rounds them down, this processor
//     reads the two bytes at the odd address;
//   - JMP and JSR to odd addresses: the 11/03 has no odd-address trap;
//   - DIV with an odd register: the 11/03 does not trap;
//   - SPL: not an 11/03 instruction (it traps through 010 there);
//   - 075040-075777 with R in the I/O page: SIMH reads the floating operands before the
//     reserved-instruction trap (and so traps through 004);
//   - MTPS, floating instructions and traps while T is set, and vector PSWs with T: the
//     11/03 keeps T through MTPS and the floating instructions, and tests T at the end of
//     an instruction with the PSW it began with, where this processor tests it at the top of
//     the next cycle (the same for ordinary instructions, RTI and RTT, not for traps);
//   - MARK outside its calling sequence: this processor takes the new SP from SP, the 11/03
//     from PC (the two agree when MARK runs from the stack where the sequence put it);
//   - DIV by zero: the 11/03 also sets Z (N and Z are not compared);
//   - floating operands or results with exponent 0 or 255, underflows, exact halfway
//     results (the 11/03 rounds them away from zero) and 0/0; the result words after a
//     floating error;
//   - WAIT, RESET, HALT inside a sequence and the emulator instructions 000010 and 000011.
// SIMH 3.8's FIS takes a negative operand at R+4 as zero; such cases run on SIMH with the
// operands negated and its result negated back (sequence_generator.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "processor.h"
#include "sequence_generator.h"
#include "shared_folder.h"
#include "simh_driver.h"

namespace simhcheck {
namespace {

constexpr uint64_t kStepLimit = 400000;

std::string octal(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06o", value & 0177777);
  return buffer;
}

const char* const kRegisterNames[8] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC"};

struct Observed {
  bool halted = false;
  std::string stop;
  uint16_t registers[8]{};
  uint16_t psw = 0;
  std::map<uint16_t, uint16_t> words;
  std::vector<std::string> problems;   // writes outside the windows, refused commands
};

bool inCompared(const TestCase& tc, uint16_t address) {
  for (const WordRange& r : tc.compared)
    if (address >= r.from && address < r.to) return true;
  return false;
}

Observed runOnProcessor(const TestCase& tc, const std::map<uint16_t, uint16_t>& fixed) {
  zq::initialiseProcessor();
  std::memset(zq::memory, 0, sizeof zq::memory);
  for (auto [address, word] : fixed) zq::writeWordRaw(address, word);
  for (auto [address, word] : tc.words) zq::writeWordRaw(address, word);
  static uint8_t before[zq::kMemorySize];
  std::memcpy(before, zq::memory, sizeof before);

  zq::startProcessor();
  for (int r = 0; r < 7; ++r) zq::cpu.registers[r] = tc.registers[size_t(r)];
  zq::cpu.registers[zq::kPC] = kCodeStart;
  zq::setPsw(tc.psw);
  zq::RunResult result = zq::runProcessor(kStepLimit);

  Observed o;
  o.halted = result.reason == zq::StopReason::halted;
  o.stop = o.halted ? "HALT" : "stopped for another reason after " + std::to_string(result.instructions) +
                                   " instructions";
  for (int r = 0; r < 8; ++r) o.registers[r] = zq::cpu.registers[r];
  o.psw = zq::psw();
  for (const WordRange& r : tc.compared)
    for (uint32_t a = r.from; a < r.to; a += 2) o.words[uint16_t(a)] = zq::readWordRaw(uint16_t(a));
  // Nothing outside the windows may change (below the I/O page, where the PSW and the
  // device registers live). The windows are put back first so that one memcmp tells.
  for (const WordRange& r : tc.compared) std::memcpy(zq::memory + r.from, before + r.from, r.to - r.from);
  if (std::memcmp(zq::memory, before, zq::kIoPageBase) != 0) {
    for (uint32_t a = 0; a < zq::kIoPageBase; a += 2) {
      uint16_t was = uint16_t(before[a] | before[a + 1] << 8);
      uint16_t now = zq::readWordRaw(uint16_t(a));
      if (was != now && !inCompared(tc, uint16_t(a)))
        o.problems.push_back("wrote " + octal(now) + " at " + octal(a) + " (was " + octal(was) + ")");
    }
  }
  return o;
}

// The script of one batch: the model, the fixed memory, then per case its memory (with the
// code the previous case left beyond this one's cleared), registers, PSW, the run and the
// examination.
std::vector<std::string> batchScript(const std::vector<const TestCase*>& cases,
                                     const std::map<uint16_t, uint16_t>& fixed) {
  std::vector<std::string> s = {"set cpu 11/03", "set cpu eis", "set cpu fis"};
  auto deposit = [&s](uint16_t address, uint16_t word) {
    s.push_back("d " + octal(address) + " " + octal(word));
  };
  for (auto [address, word] : fixed) deposit(address, word);
  std::set<uint16_t> previousCode;
  for (const TestCase* tc : cases) {
    s.push_back("echo " + caseMarker(tc->number));
    s.push_back("reset cpu");
    std::set<uint16_t> code;
    for (auto [address, word] : tc->words) {
      auto mirrored = tc->mirror.simhWords.find(address);
      deposit(address, mirrored != tc->mirror.simhWords.end() ? mirrored->second : word);
      if (address >= kCodeStart && address < kCodeEnd) code.insert(address);
    }
    for (uint16_t address : previousCode)
      if (!code.count(address)) deposit(address, 0);
    previousCode = code;
    for (int r = 0; r < 7; ++r)
      s.push_back(std::string("d ") + kRegisterNames[r] + " " + octal(tc->registers[size_t(r)]));
    s.push_back("d PSW " + octal(tc->psw));
    s.push_back("d PC " + octal(kCodeStart));
    s.push_back("step " + std::to_string(kStepLimit));
    for (const char* r : kRegisterNames) s.push_back(std::string("e ") + r);
    s.push_back("e PSW");
    for (const WordRange& r : tc->compared) s.push_back("e " + octal(r.from) + "-" + octal(r.to - 1u));
  }
  return s;
}

Observed fromSimh(const TestCase& tc, const CaseOutput& out) {
  Observed o;
  o.stop = out.stop;
  o.halted = out.stop.starts_with("HALT instruction");
  for (int r = 0; r < 8; ++r) {
    auto it = out.registers.find(kRegisterNames[r]);
    if (it != out.registers.end()) o.registers[r] = it->second;
    else o.problems.push_back(std::string("no value for ") + kRegisterNames[r]);
  }
  auto psw = out.registers.find("PSW");
  if (psw != out.registers.end()) o.psw = psw->second;
  else o.problems.push_back("no value for PSW");
  o.words = out.words;
  for (const std::string& line : out.unexpected) o.problems.push_back("simulator said: " + line);

  if (tc.mirror.active) {
    // Undo the negation of the operands (sequence_generator.h, FloatingMirror).
    const uint16_t resultAt = uint16_t(tc.mirror.operandB + 4);
    const bool trapped = o.registers[7] == kFloatingHalt;
    for (auto [address, word] : tc.mirror.simhWords) {
      if (address == resultAt && !trapped) continue;
      if (o.words.count(address) && o.words[address] == word) o.words[address] = tc.words.at(address);
    }
    if (!trapped) {
      uint16_t& high = o.words[resultAt];
      if (high != 0 || o.words[uint16_t(resultAt + 2)] != 0) {
        high ^= 0100000;
        o.psw ^= zq::kPswN;
      }
    }
  }
  return o;
}

// Empty when both agree; otherwise a report of the case and of every difference.
std::string compare(const TestCase& tc, const Observed& zq, const Observed& simh) {
  std::ostringstream diff;
  if (zq.halted != simh.halted || !zq.halted)
    diff << "  stop: zq " << zq.stop << "; simh " << simh.stop << "\n";
  for (int r = 0; r < 8; ++r)
    if (zq.registers[r] != simh.registers[r] && !(tc.ignoredRegisters & (1u << r)))
      diff << "  " << kRegisterNames[r] << ": zq " << octal(zq.registers[r]) << ", simh "
           << octal(simh.registers[r]) << "\n";
  if ((zq.psw & tc.pswMask) != (simh.psw & tc.pswMask))
    diff << "  PSW: zq " << octal(zq.psw) << ", simh " << octal(simh.psw)
         << (tc.pswMask != 0177777 ? " (compared bits " + octal(tc.pswMask) + ")" : "") << "\n";
  for (auto [address, word] : zq.words) {
    if (tc.ignoredWords.count(address)) continue;
    auto it = simh.words.find(address);
    if (it == simh.words.end()) {
      diff << "  " << octal(address) << ": zq " << octal(word) << ", simh did not report it\n";
    } else if (it->second != word) {
      auto initial = tc.words.find(address);
      diff << "  " << octal(address) << ": zq " << octal(word) << ", simh " << octal(it->second)
           << (initial != tc.words.end() ? " (was " + octal(initial->second) + ")" : "") << "\n";
    }
  }
  for (const std::string& p : zq.problems) diff << "  zq " << p << "\n";
  for (const std::string& p : simh.problems) diff << "  simh " << p << "\n";
  if (diff.str().empty()) return {};

  std::ostringstream report;
  report << "case " << tc.number << " (" << tc.group << ")\n";
  for (const std::string& line : tc.listing) report << "    " << line << "\n";
  report << "  start:";
  for (int r = 0; r < 7; ++r) report << " " << kRegisterNames[r] << "=" << octal(tc.registers[size_t(r)]);
  report << " PSW=" << octal(tc.psw) << "\n";
  if (!tc.pswMaskReason.empty()) report << "  PSW bits left out: " << tc.pswMaskReason << "\n";
  if (tc.mirror.active) report << "  (run on SIMH with negated operands)\n";
  report << diff.str();
  return report.str();
}

// Runs the cases that are not left out on both machines; a failure for every difference,
// all of them written to `differencesFile` in the working directory.
void compareWithSimh(const std::string& simulator, const std::vector<TestCase>& cases,
                     const char* differencesFile) {
  std::map<uint16_t, uint16_t> fixed = fixedMemory();
  std::vector<const TestCase*> compared;
  std::map<std::string, int> leftOut;
  for (const TestCase& tc : cases) {
    if (tc.group.starts_with("left out")) ++leftOut[tc.group];
    else compared.push_back(&tc);
  }
  // SIMH runs the whole batch in the background while this processor runs the cases.
  BackgroundScript simh(simulator, batchScript(compared, fixed));
  std::vector<Observed> here;
  here.reserve(compared.size());
  for (const TestCase* tc : compared) here.push_back(runOnProcessor(*tc, fixed));
  ScriptRun run = simh.finish();
  ASSERT_TRUE(run.started) << "could not start " << simulator;
  ASSERT_EQ(run.exitStatus, 0) << run.output.substr(0, 2000);
  std::map<int, CaseOutput> outputs = parseBatchOutput(run.output);

  std::map<std::string, std::pair<int, int>> byGroup;   // group -> (cases, differences)
  std::vector<std::string> reports;
  for (size_t i = 0; i < compared.size(); ++i) {
    const TestCase* tc = compared[i];
    std::string group = tc->group;
    ++byGroup[group].first;
    auto out = outputs.find(tc->number);
    std::string report;
    if (out == outputs.end()) {
      report = "case " + std::to_string(tc->number) + ": no output from the simulator\n";
    } else {
      report = compare(*tc, here[i], fromSimh(*tc, out->second));
    }
    if (!report.empty()) {
      ++byGroup[group].second;
      reports.push_back(report);
    }
  }

  std::ostringstream summary;
  summary << compared.size() << " cases compared; the SIMH run took " << run.seconds << " s\n";
  for (const auto& [group, counts] : byGroup)
    summary << "  " << group << ": " << counts.first << " cases, " << counts.second << " differ\n";
  for (const auto& [reason, count] : leftOut) summary << "  " << reason << ": " << count << "\n";
  std::printf("%s", summary.str().c_str());

  if (!reports.empty()) {
    std::ofstream all(differencesFile);
    for (const std::string& r : reports) all << r << "\n";
    std::string shown;
    for (size_t i = 0; i < reports.size() && i < 20; ++i) shown += reports[i] + "\n";
    ADD_FAILURE() << reports.size() << " of " << compared.size()
                  << " cases differ from SIMH (all of them in " << differencesFile
                  << " in the test's working directory); the first ones:\n"
                  << shown << summary.str();
  }
}

TEST(SimhComparison, GeneratedSequencesAgreeWithTheLsi11) {
  auto simulator = findSimulator();
  KIT_NEED_TOOL(simulator, "pdp11 (SIMH, Debian package simh) is not on PATH");
  compareWithSimh(*simulator, generateCases(kComparisonSeed, kComparisonCases),
                  "simh_differences.txt");
}

TEST(SimhComparison, ShiftsByEveryCountAgreeWithTheLsi11) {
  auto simulator = findSimulator();
  KIT_NEED_TOOL(simulator, "pdp11 (SIMH, Debian package simh) is not on PATH");
  compareWithSimh(*simulator, shiftTableCases(), "simh_shift_differences.txt");
}

}  // namespace
}  // namespace simhcheck
