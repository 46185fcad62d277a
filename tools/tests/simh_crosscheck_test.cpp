// SIMH's PDP-11 disassembles what the assembler produced: each statement, written in the
// form SIMH prints, must come back as the same text. An independent decoder catches faults
// that a hand-made table of encodings would share with the assembler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "assembler.h"

namespace {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The label of statement i. (Appending, not "L" + std::to_string(i): gcc 12 warns falsely
// about that form in optimised builds.)
std::string label(size_t i) {
  std::string name = "L";
  name += std::to_string(i);
  return name;
}

// Branches first, so that they all reach 001000.
const std::vector<std::string> kStatements = {
    "BR 1000", "BNE 1000", "BEQ 1000", "BGE 1000", "BLT 1000", "BGT 1000", "BLE 1000",
    "BPL 1000", "BMI 1000", "BHI 1000", "BLOS 1000", "BVC 1000", "BVS 1000", "BCC 1000",
    "BCS 1000", "SOB R0,1000", "BR 1100",
    "HALT", "WAIT", "RTI", "BPT", "IOT", "RESET", "RTT", "NOP", "CCC", "SCC", "SEC", "CLV",
    "SPL 7", "MARK 3", "EMT 0", "EMT 377", "TRAP 0", "TRAP 377",
    "MOV (R1),-(R2)", "MOV (R1)+,@(R2)+", "MOV @-(R1),R2", "MOV 10(R1),@20(R2)",
    "MOV 177776(R5),@0(R4)", "MOV #12345,R0", "MOV @#100,@#200", "MOV 1000,1000",
    "MOV @1000,R0", "MOVB #177777,R0", "CMP R1,R2", "CMPB (R1)+,(R2)+", "BIT #1,R0",
    "BITB R1,R2", "BIC R1,R2", "BICB R1,R2", "BIS R1,R2", "BISB R1,R2", "ADD R1,R2",
    "SUB R1,R2", "MOV R5,-(SP)", "MOV (SP)+,PC",
    "CLR @#177560", "CLR @1000", "CLRB (R0)+", "COM R0", "COMB R0", "INC R0", "INCB R0",
    "DEC R0", "DECB R0", "NEG R0", "NEGB R0", "ADC R0", "ADCB R0", "SBC R0", "SBCB R0",
    "TST R0", "TSTB R0", "ROR R0", "RORB R0", "ROL R0", "ROLB R0", "ASR R0", "ASRB R0",
    "ASL R0", "ASLB R0", "SWAB (R3)", "SXT R3", "MFPS R0", "MTPS #340",
    "JMP (R0)", "JMP 1000", "JSR PC,@(SP)+", "JSR R5,1000", "RTS PC", "RTS R5",
    "XOR R1,(R2)", "MUL R3,R2", "DIV #10,R0", "ASH #177775,R1", "ASHC R2,R4",
    "FADD R0", "FSUB R1", "FMUL R2", "FDIV R5",
};

TEST(SimhCrossCheck, DisassemblesOurWordsToTheSameText) {
  if (!onPath("pdp11") || !onPath("timeout")) {
    GTEST_SKIP() << "SIMH's pdp11 (Debian package simh) or timeout is not on PATH";
  }
  std::string source = ". = 1000\n";
  for (size_t i = 0; i < kStatements.size(); ++i) {
    source += label(i);
    source += ": ";
    source += kStatements[i];
    source += "\n";
  }
  const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(source);

  std::string pattern = (std::filesystem::temp_directory_path() / "pdp11asm-simh-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const std::string script = dir + "/check.ini";
  {
    std::ofstream out(script);
    out << "set cpu 11/03\nset cpu eis\nset cpu fis\n";
    for (uint32_t address = a.low; address < a.high; address += 2) {
      const unsigned word = a.image[address] | a.image[address + 1] << 8;
      out << "deposit " << std::oct << address << " " << word << "\n";
    }
    for (size_t i = 0; i < kStatements.size(); ++i) {
      out << "examine -m " << std::oct << a.symbols.at(label(i)) << "\n";
    }
    out << "quit\n";  // without it SIMH reads its prompt for ever
  }
  FILE* pipe = popen(("timeout 60 pdp11 " + script + " </dev/null 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  std::filesystem::remove_all(dir);

  std::map<unsigned, std::string> shown;
  const std::regex line(R"(([0-7]+):\t([^\r\n]*))");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    shown[static_cast<unsigned>(std::stoul((*it)[1].str(), nullptr, 8))] = (*it)[2].str();
  }
  ASSERT_FALSE(shown.empty()) << "SIMH printed no disassembly:\n" << output;
  for (size_t i = 0; i < kStatements.size(); ++i) {
    const unsigned address = a.symbols.at(label(i));
    EXPECT_EQ(shown[address], kStatements[i]) << "at " << std::oct << address;
  }
}

}  // namespace
