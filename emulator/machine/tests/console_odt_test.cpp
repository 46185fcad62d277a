// The console ODT at the halt prompt: examine and deposit memory, the registers and the PSW,
// start with G and continue with P; and the quit keys there.
#include "machine_test_support.h"

#include "console_odt.h"

namespace zqtest {
namespace {

// Memory of a few words and the registers, for the ODT alone.
class FakeMachine : public zq::OdtMachine {
 public:
  std::optional<uint16_t> readWord(uint16_t address) override {
    if (address >= 01000 && address < 01010) return words[(address - 01000) / 2];
    return std::nullopt;
  }
  bool writeWord(uint16_t address, uint16_t value) override {
    if (address < 01000 || address >= 01010) return false;
    words[(address - 01000) / 2] = value;
    return true;
  }
  uint16_t registerValue(int number) override { return registers[number]; }
  void setRegister(int number, uint16_t value) override { registers[number] = value; }
  void start(uint16_t address) override { started = address; }

  uint16_t words[4] = {012700, 000001, 000000, 000000};
  uint16_t registers[9] = {0, 1, 2, 3, 4, 5, 0776, 01006, 0340};
  int started = -1;
};

TEST(ConsoleOdt, TypedLinesAnswerAsTheLsi11Does) {
  struct Case {
    std::string typed;
    std::string shown;   // after the first prompt, CR LF written as "|"
    std::string effect;  // words and registers afterwards, or where G started
    bool runs = false;
  } cases[] = {
      {"1000/\r", "1000/012700 |@", "", false},
      {"1002/7\r", "1002/000001 7|@", "1002=000007", false},
      {"1000/\n\n^\r", "1000/012700 |001002/000001 |001004/000000 ^|001002/000001 |@", "", false},
      {"1004/1234567\n\r", "1004/000000 1234567|001006/000000 |@", "1004=034567", false},
      {"R3/\r", "R3/000003 |@", "", false},
      {"$7/1000\r", "$7/001006 1000|@", "R7=001000", false},
      {"RS/0\n\r", "RS/000340 0|R0/000000 |@", "RS=000000", false},
      {"R7/\n", "R7/001006 |RS/000340 ", "", false},
      {"1000/5\r/\r", "1000/012700 5|@/000005 |@", "1000=000005", false},
      {"1001/", "1001/?|@", "", false},
      {"2000/", "2000/?|@", "", false},
      {"1006/\n", "1006/000000 |001010/?|@", "", false},
      {"R8", "R8?|@", "", false},
      {"R1X", "R1X?|@", "", false},
      {"\r\n", "|@?|@", "", false},
      {"1000G", "1000G|", "G 001000", true},
      {"G", "G|", "G 000000", true},
      {"1001G", "1001G?|@", "", false},
      {"P", "P|", "", true},
      {"5P", "5P?|@", "", false},
      {"1000/P", "1000/012700 P?|@", "", false},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    zq::ConsoleOdt odt(machine);
    EXPECT_EQ(odt.begin(), "\r\n@");
    std::string shown;
    bool ran = false;
    for (char ch : c.typed)
      if (odt.key(uint8_t(ch), shown) == zq::ConsoleOdt::Outcome::run) ran = true;
    for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "|");
    EXPECT_EQ(shown, c.shown) << c.typed;
    EXPECT_EQ(ran, c.runs) << c.typed;
    FakeMachine before;
    std::string effect;
    char text[32];
    for (int i = 0; i < 4; ++i)
      if (machine.words[i] != before.words[i]) {
        std::snprintf(text, sizeof text, "%o=%06o", 01000 + 2 * i, unsigned(machine.words[i]));
        effect += text;
      }
    for (int r = 0; r < 9; ++r)
      if (machine.registers[r] != before.registers[r]) {
        std::snprintf(text, sizeof text, "R%c=%06o", r == 8 ? 'S' : char('0' + r),
                      unsigned(machine.registers[r]));
        effect += text;
      }
    if (machine.started >= 0) {
      std::snprintf(text, sizeof text, "G %06o", unsigned(machine.started));
      effect += text;
    }
    EXPECT_EQ(effect, c.effect) << c.typed;
  }
}

using HaltPromptTest = MachineTest;

constexpr char kProgram[] = R"(
        .=1000
START:  MOV     #1,R0
        HALT
        ADD     R0,R1
        MOV     R1,@#2000
        HALT
        .=1100
        MOV     #77,R2
        HALT
)";

void type(term::HeadlessConsole& console, std::string_view keys) {
  for (char c : keys) console.push(plain(0x1E, uint8_t(c)));
}

// Examine and deposit at the first HALT, proceed, then start another part with G and leave
// with F10.
TEST_F(HaltPromptTest, OdtExaminesDepositsStartsAndProceeds) {
  load(kProgram);
  type(console, "@R0/5\rR1/3\r2000/\r177700/RS/\r1100/\n\rP");
  type(console, "@1100G");
  console.push(extended(0x44));  // F10
  const zq::RunResult result = zq::runProcessor(1000);
  EXPECT_EQ(result.reason, zq::StopReason::stopRequested);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(zq::readWordRaw(02000), 010);  // 5 + 3, the deposits held
  EXPECT_EQ(zq::cpu.registers[2], 077);     // G ran the part at 1100
  EXPECT_EQ(zq::psw(), 0);                   // G cleared the PSW
  EXPECT_EQ(window(),
            "Halt at PC 001006\n"
            "press any key to continue\n"
            "@R0/000001 5\n"
            "@R1/000000 3\n"
            "@2000/000000\n"
            "@177700/?\n"
            "@RS/000340\n"
            "@1100/012702\n"
            "001102/000077\n"
            "@P\n"
            "Halt at PC 001016\n"
            "press any key to continue\n"
            "@1100G\n"
            "Halt at PC 001106\n"
            "press any key to continue\n" + std::string(9, '\n'));
}

// Ctrl-X and F10 end zq at the halt prompt and in ODT; another extended key ends it with
// status 1; an ordinary key continues.
TEST_F(HaltPromptTest, QuitKeysEndTheRunThere) {
  struct Case {
    std::vector<term::Key> keys;
    int status;
    uint16_t pc;  // where the run stopped
  } cases[] = {
      {{plain(0x2D, 030)}, 0, 01006},
      {{extended(0x44)}, 0, 01006},
      {{plain(0x39, ' '), extended(0x44)}, 0, 01016},  // continued, then F10 at the next HALT
      {{plain(0x03, '@'), plain(0x13, 'R'), plain(0x2D, 030)}, 0, 01006},
      {{plain(0x03, '@'), extended(0x48), extended(0x44)}, 0, 01006},  // Up means nothing in ODT
      {{extended(0x3B)}, 1, 01006},
  };
  for (const Case& c : cases) {
    zq::writeWordRaw(02000, 0);
    load(kProgram);
    for (const term::Key& key : c.keys) console.push(key);
    const zq::RunResult result = zq::runProcessor(1000);
    EXPECT_EQ(result.reason, zq::StopReason::stopRequested);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(console.pending(), 0u);
    EXPECT_EQ(zq::cpu.registers[zq::kPC], c.pc);
    EXPECT_EQ(zq::readWordRaw(02000), c.pc == 01016 ? 1 : 0);  // nothing ran after the stop
  }
}

}  // namespace
}  // namespace zqtest
