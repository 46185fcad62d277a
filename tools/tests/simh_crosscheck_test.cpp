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
#include "disassembler.h"
#include "instructions.h"
#include "shared_folder.h"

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

// SIMH's disassembly ("examine -m") of each of `addresses`, memory holding `image`.
std::map<unsigned, std::string> simhDisassembly(const std::map<unsigned, unsigned>& image,
                                                const std::vector<unsigned>& addresses) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pdp11asm-simh-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::string dir = pattern;
  const std::string script = dir + "/check.ini";
  {
    std::ofstream out(script);
    out << "set cpu 11/03\nset cpu eis\nset cpu fis\n";
    for (auto [address, word] : image) out << "deposit " << std::oct << address << " " << word << "\n";
    for (unsigned address : addresses) out << "examine -m " << std::oct << address << "\n";
    out << "quit\n";  // without it SIMH reads its prompt for ever
  }
  FILE* pipe = popen(("timeout 60 pdp11 " + script + " </dev/null 2>&1").c_str(), "r");
  std::string output;
  if (pipe != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  std::filesystem::remove_all(dir);

  std::map<unsigned, std::string> shown;
  const std::regex line(R"(([0-7]+):\t([^\r\n]*))");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    shown[static_cast<unsigned>(std::stoul((*it)[1].str(), nullptr, 8))] = (*it)[2].str();
  }
  return shown;
}

std::map<unsigned, unsigned> wordsOf(const pdp11asm::Assembly& a) {
  std::map<unsigned, unsigned> words;
  for (uint32_t address = a.low; address < a.high; address += 2)
    words[address] = a.image[address] | a.image[address + 1] << 8;
  return words;
}

pdp11asm::Assembly assembleStatements() {
  std::string source = ". = 1000\n";
  for (size_t i = 0; i < kStatements.size(); ++i) {
    source += label(i);
    source += ": ";
    source += kStatements[i];
    source += "\n";
  }
  return pdp11asm::assembleOrThrow(source);
}

pdp11asm::Disassembly ourDisassembly(const std::map<unsigned, unsigned>& image, unsigned address) {
  auto at = [&image](unsigned a) {
    auto it = image.find(a & 0177777);
    return uint16_t(it == image.end() ? 0 : it->second);
  };
  const uint16_t words[3] = {at(address), at(address + 2), at(address + 4)};
  return pdp11asm::disassemble(uint16_t(address), words);
}

TEST(SimhCrossCheck, DisassemblesOurWordsToTheSameText) {
  KIT_NEED_TOOL(onPath("pdp11") && onPath("timeout"),
                "SIMH\'s pdp11 (Debian package simh) or timeout is not on PATH");
  const pdp11asm::Assembly a = assembleStatements();
  std::vector<unsigned> addresses;
  for (size_t i = 0; i < kStatements.size(); ++i) addresses.push_back(a.symbols.at(label(i)));
  std::map<unsigned, std::string> shown = simhDisassembly(wordsOf(a), addresses);
  ASSERT_FALSE(shown.empty()) << "SIMH printed no disassembly";
  for (size_t i = 0; i < kStatements.size(); ++i) {
    const unsigned address = a.symbols.at(label(i));
    EXPECT_EQ(shown[address], kStatements[i]) << "at " << std::oct << address;
  }
}

// The disassembler gives every statement back, and says how many words it took.
TEST(Disassembler, GivesTheStatementsBack) {
  const pdp11asm::Assembly a = assembleStatements();
  const std::map<unsigned, unsigned> image = wordsOf(a);
  for (size_t i = 0; i < kStatements.size(); ++i) {
    const unsigned address = a.symbols.at(label(i));
    const unsigned next = i + 1 < kStatements.size() ? a.symbols.at(label(i + 1)) : a.high;
    const pdp11asm::Disassembly d = ourDisassembly(image, address);
    EXPECT_EQ(d.text, kStatements[i]) << "at " << std::oct << address;
    EXPECT_EQ(d.words, (next - address) / 2) << kStatements[i];
  }
}

// Words the table does not hold come out in octal; combined condition-code operators as
// their parts.
TEST(Disassembler, OtherWordsAndCombinedOperators) {
  const std::map<unsigned, unsigned> image = {
      {01000, 0000243}, {01002, 0000010}, {01004, 0000227}, {01006, 0075040}, {01010, 0000275},
      {01012, 0000256}, {01014, 0000276}, {01016, 0000260}};
  EXPECT_EQ(ourDisassembly(image, 01000).text, "CLV CLC");
  EXPECT_EQ(ourDisassembly(image, 01002).text, "000010");
  EXPECT_EQ(ourDisassembly(image, 01004).text, "000227");
  EXPECT_EQ(ourDisassembly(image, 01006).text, "075040");
  EXPECT_EQ(ourDisassembly(image, 01010).text, "SEN SEZ SEC");
  EXPECT_EQ(ourDisassembly(image, 01012).text, "CLN CLZ CLV");
  EXPECT_EQ(ourDisassembly(image, 01014).text, "SEN SEZ SEV");
  EXPECT_EQ(ourDisassembly(image, 01016).text, "NOP");
}

// Every instruction of the table with operand fields of every mode, register fields from
// R0 to PC and numbers at their edges, against SIMH's decoder.
TEST(SimhCrossCheck, DisassemblerAgreesOnEveryForm) {
  KIT_NEED_TOOL(onPath("pdp11") && onPath("timeout"),
                "SIMH\'s pdp11 (Debian package simh) or timeout is not on PATH");
  static constexpr unsigned kFields[] = {000, 011, 022, 027, 033, 037, 044, 055,
                                         066, 067, 075, 077, 016, 026, 046, 007};
  std::vector<unsigned> words;
  pdp11asm::forEachInstruction([&words](const pdp11asm::Instruction& i) {
    using F = pdp11asm::OperandForm;
    switch (i.form) {
      case F::None: words.push_back(i.opcode); break;
      case F::Single:
        for (unsigned f : kFields) words.push_back(i.opcode | f);
        break;
      case F::Double:
        for (unsigned s : kFields)
          for (unsigned d : {000u, 027u, 037u, 067u, 077u, 016u, 055u})
            words.push_back(i.opcode | s << 6 | d);
        break;
      case F::RegisterDst:
      case F::SourceReg:
        for (unsigned r = 0; r < 8; ++r)
          for (unsigned f : kFields) words.push_back(i.opcode | r << 6 | f);
        break;
      case F::Register:
      case F::Number3:
        for (unsigned r = 0; r < 8; ++r) words.push_back(i.opcode | r);
        break;
      case F::Branch:
      case F::Number8:
        for (unsigned n : {0u, 1u, 0177u, 0200u, 0377u}) words.push_back(i.opcode | n);
        break;
      case F::Sob:
        for (unsigned r : {0u, 5u, 7u})
          for (unsigned n : {0u, 1u, 077u}) words.push_back(i.opcode | r << 6 | n);
        break;
      case F::Number6:
        for (unsigned n : {0u, 1u, 077u}) words.push_back(i.opcode | n);
        break;
    }
  });
  // SIMH 3.8 names 000256 "CLN CLZ CLC" and 000276 "SEN SEZ SEC": its table swaps V and C
  // in those two; they are left out (the table test above checks them).
  for (unsigned w = 0000241; w <= 0000277; ++w)
    if (w != 0000256 && w != 0000276) words.push_back(w);
  // Each word at its own six bytes, with index words that reach across the address space.
  std::map<unsigned, unsigned> image;
  std::vector<unsigned> addresses;
  unsigned address = 01000;
  for (unsigned w : words) {
    image[address] = w;
    image[address + 2] = 0177770;
    image[address + 4] = 000123;
    addresses.push_back(address);
    address += 6;
  }
  std::map<unsigned, std::string> shown = simhDisassembly(image, addresses);
  ASSERT_FALSE(shown.empty()) << "SIMH printed no disassembly";
  int differences = 0;
  for (unsigned a : addresses) {
    const std::string ours = ourDisassembly(image, a).text;
    if (shown[a] != ours && ++differences <= 20)
      ADD_FAILURE() << std::oct << image[a] << ": SIMH " << shown[a] << ", here " << ours;
  }
  EXPECT_EQ(differences, 0) << "of " << addresses.size() << " words";
}

}  // namespace
