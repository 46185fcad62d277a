// The SIMH side on its own: the parser on output as SIMH 3.8 prints it, and one small
// program on the real simulator, so that a change in the simulator's output shows up here
// and not as thousands of differences in the comparison.
#include <gtest/gtest.h>

#include "shared_folder.h"
#include "simh_driver.h"

namespace simhcheck {
namespace {

TEST(SimhDriver, ParsesCasesRegistersWordsAndStops) {
  const char* output =
      "\nPDP-11 simulator V3.8-1\nDisabling CR\n"
      "@@case 0\n"
      "\nHALT instruction, PC: 001006 (HALT)\n"
      "R0:\t012345\nSP:\t002400\nPC:\t001006\nPSW:\t000350\n"
      "2000:\t000001\n2002:\t177777\n"
      "@@case 1\n"
      "\nStep expired, PC: 001000 (BR 1000)\n"
      "h.ini> e R9\nNon-existent register\n"
      "177776:\t000340\n"
      "Goodbye\n";
  auto cases = parseBatchOutput(output);
  ASSERT_EQ(cases.size(), 2u);
  const CaseOutput& first = cases.at(0);
  EXPECT_EQ(first.stop, "HALT instruction, PC: 001006 (HALT)");
  EXPECT_EQ(first.registers.at("R0"), 012345);
  EXPECT_EQ(first.registers.at("SP"), 02400);
  EXPECT_EQ(first.registers.at("PSW"), 0350);
  EXPECT_EQ(first.words.at(02000), 1);
  EXPECT_EQ(first.words.at(02002), 0177777);
  EXPECT_TRUE(first.unexpected.empty());

  const CaseOutput& second = cases.at(1);
  EXPECT_EQ(second.stop, "Step expired, PC: 001000 (BR 1000)");
  EXPECT_EQ(second.words.at(0177776), 0340);
  EXPECT_EQ(second.unexpected.size(), 2u) << "a refused command and its error are reported";
}

TEST(SimhDriver, RunsAProgramOnTheSimulator) {
  auto simulator = findSimulator();
  KIT_NEED_TOOL(simulator, "pdp11 (SIMH, Debian package simh) is not on PATH");
  // MOV #12345,R0 ; MOV R0,@#2000 ; INC R0 ; HALT
  std::vector<std::string> script = {
      "set cpu 11/03", "set cpu eis", "set cpu fis",
      "deposit 1000 012700", "deposit 1002 012345", "deposit 1004 010037", "deposit 1006 2000",
      "deposit 1010 005200", "deposit 1012 0", "deposit PSW 340", "deposit PC 1000",
      "echo " + caseMarker(7), "step 100", "examine R0", "examine PC", "examine PSW", "examine 2000-2003"};
  ScriptRun run = runScript(*simulator, script);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitStatus, 0);
  auto cases = parseBatchOutput(run.output);
  ASSERT_EQ(cases.count(7), 1u) << run.output;
  const CaseOutput& c = cases.at(7);
  EXPECT_TRUE(c.stop.starts_with("HALT instruction")) << c.stop;
  EXPECT_EQ(c.registers.at("R0"), 012346);
  EXPECT_EQ(c.registers.at("PC"), 01014);
  EXPECT_EQ(c.registers.at("PSW"), 0340);
  EXPECT_EQ(c.words.at(02000), 012345);
  EXPECT_EQ(c.words.size(), 2u);
  EXPECT_TRUE(c.unexpected.empty()) << c.unexpected.front();
}

}  // namespace
}  // namespace simhcheck
