// zq's instruction trace: the line of an instruction, and a traced run of a short program
// whose file holds exactly the instructions it ran.
#include "instruction_trace.h"

#include <sstream>

#include "machine_test_support.h"

namespace zqtest {
namespace {

TEST(TraceLine, AddressWordTextRegistersAndPsw) {
  // Indexed by register number, so 6 prints as SP and 7 as PC. PC is 01004 because the MOV at
  // 01000 takes two words.
  const uint16_t registers[8] = {5, 1, 2, 3, 4, 0177777, 01000, 01004};
  EXPECT_EQ(zq::traceLine({01000, {012700, 5, 0}}, registers, 0344),
            "001000  012700  MOV #5,R0                R0 000005 R1 000001 R2 000002 R3 000003 "
            "R4 000004 R5 177777 SP 001000 PC 001004 PSW 000344\n");
  // A word that is no instruction shows its own octal value as text. The 44 characters cover
  // address, word, the 25-wide text column and "R0 ".
  EXPECT_EQ(zq::traceLine({01006, {0000010, 0, 0}}, registers, 0).substr(0, 44),
            "001006  000010  000010                   R0 ");
  // PC-relative operands print as resolved addresses, each counted from the PC just past its own
  // extension word: 01014 + 0177770 wraps to 01004, and 01016 + 4 is 01022.
  EXPECT_EQ(zq::traceLine({01010, {0016767, 0177770, 4}}, registers, 0).substr(0, 44),
            "001010  016767  MOV 1004,1022            R0 ");
}

class TraceRun : public MachineTest {
 protected:
  // Runs the program at 1000 to its HALT with the trace on; the file's lines.
  std::vector<std::string> traced(std::optional<uint16_t> from) {
    load(R"(
        . = 1000
START:  MOV #2,R0
1$:     DEC R0
        BNE 1$
        CLR R1
        HALT
)");
    // With no halt hook the HALT ends the run instead of prompting for a key.
    zq::machineHooks().halt = {};
    std::string error;
    EXPECT_TRUE(zq::openInstructionTrace("trace.txt", from, error)) << error;
    const zq::RunResult r = zq::runMachine();
    EXPECT_EQ(r.reason, zq::StopReason::halted);
    EXPECT_EQ(zq::instructionTraceError(), "");
    // Read with no closing call, so the lines must have reached the file once runMachine returns.
    const std::vector<uint8_t> bytes = kittest::readBytes("trace.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(TraceRun, OneLinePerInstructionExecuted) {
  const std::vector<std::string> lines = traced(std::nullopt);
  // R0 goes 2, 1, 0, so DEC and BNE each appear twice; HALT gets a line too.
  const std::vector<std::string> expected = {
      "001000  012700  MOV #2,R0",  "001004  005300  DEC R0", "001006  001376  BNE 1004",
      "001004  005300  DEC R0",     "001006  001376  BNE 1004", "001010  005001  CLR R1",
      "001012  000000  HALT"};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  // The state after each: R0 counts down, PC is the next instruction's address.
  EXPECT_NE(lines[0].find(" R0 000002 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[3].find(" R0 000000 "), std::string::npos) << lines[3];
  // The second BNE falls through, leaving PC at 01010.
  EXPECT_NE(lines[4].find(" PC 001010 "), std::string::npos) << lines[4];
  // CLR sets Z (4) on top of the starting PSW 0340.
  EXPECT_NE(lines[5].find(" PSW 000344"), std::string::npos) << lines[5];
}

TEST_F(TraceRun, FromAnAddressBeginsAtItsFirstArrival) {
  const std::vector<std::string> lines = traced(01006);
  // Seven lines less the MOV and the first DEC. Once begun, the trace also keeps addresses below
  // the starting one, such as 01004.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("001006  001376  BNE 1004", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("001004  005300  DEC R0", 0), 0u) << lines[1];
}

TEST_F(TraceRun, AFileThatCannotBeWrittenIsRefused) {
  std::string error;
  EXPECT_FALSE(zq::openInstructionTrace("no/such/directory/trace.txt", std::nullopt, error));
  // Only the prefix is compared; the reason follows it.
  EXPECT_EQ(error.rfind("zq: cannot write the trace file no/such/directory/trace.txt: ", 0), 0u)
      << error;
}

}  // namespace
}  // namespace zqtest
