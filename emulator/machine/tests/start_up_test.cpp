// Start-up: the status line, the boot image, the unit table and the state the processor
// starts in.
#include "machine_test_support.h"

namespace zqtest {
namespace {

using StartUpTest = MachineTest;

TEST_F(StartUpTest, StatusLineIsRedOnBlueAndTheWindowWhiteOnBlack) {
  zq::prepareEmulator({"A:"});
  const std::string status = screen().rowText(1);
  EXPECT_EQ(status.substr(0, 36), "DEC PDP11 (R) Software emulator v2.1");
  EXPECT_EQ(status.substr(36, 27), std::string(27, ' '));
  EXPECT_EQ(status.substr(63), "^R reg.  ^X  quit");
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen().cell(col, 1).attr, 0x14) << col;
  EXPECT_EQ(screen().cell(1, 2).attr, 0x07);
  EXPECT_EQ(screen().cell(80, 25).attr, 0x07);
  EXPECT_EQ(screen().currentWindow(), zq::kOutputWindow);
  EXPECT_EQ(screen().attribute(), 0x07);
}

TEST_F(StartUpTest, ProcessorStartsAtZeroWithDevicesReset) {
  zq::memory[0177560] = 0300;
  zq::memory[0177564] = 0100;
  zq::prepareEmulator({"A:"});
  EXPECT_EQ(zq::cpu.registers[zq::kPC], 0);
  EXPECT_EQ(zq::psw(), 0340);
  EXPECT_EQ(zq::memory[0177514], 0200);
  EXPECT_EQ(zq::memory[0177564], 0200);
  EXPECT_EQ(zq::memory[0177560], 0);
}

TEST_F(StartUpTest, WithoutBootImageTheTestProgramRunsToItsHalt) {
  zq::prepareEmulator({"A:"});
  EXPECT_EQ(row(1), "not found zqboot.sav");
  EXPECT_EQ(row(2), "error reading zqboot.sav");
  console.push(plain(0x39, ' '));  // continue after the first HALT
  console.push(extended(0x3B));    // F1 answers the second one: end with status 1
  const zq::RunResult result = zq::runProcessor(1000);
  EXPECT_EQ(result.reason, zq::StopReason::stopRequested);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(row(3), "Halt at PC 000014");
  EXPECT_EQ(row(4), "press any key to continueHalt at PC 000016");
  EXPECT_EQ(row(5), "press any key to continue");
  EXPECT_EQ(zq::cpu.registers[0], 012345);
  EXPECT_EQ(zq::cpu.registers[1], 012345);
  EXPECT_EQ(zq::readWordRaw(0100), 012345);
}

TEST_F(StartUpTest, ShortBootImageReplacesOnlyItsBytes) {
  writeFile("zqboot.sav", {0001, 0002, 0003, 0004, 0005, 0006});
  uint8_t testProgram[12];
  zq::initialiseProcessor();
  std::copy(zq::memory, zq::memory + 12, testProgram);
  zq::loadBootImage();
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(zq::readWordRaw(0), 01001);
  EXPECT_EQ(zq::readWordRaw(4), 03005);
  EXPECT_TRUE(std::equal(testProgram + 6, testProgram + 12, zq::memory + 6));
}

TEST_F(StartUpTest, BootImageIsLookedUpHereFirstThenBesideTheProgram) {
  const fs::path beside = directory_ / "bin";
  fs::create_directories(beside);
  std::vector<uint8_t> far(600, 0);
  far[0] = 0111;
  writeFile(beside / "zqboot.sav", far);
  zq::setProgramDirectory(beside.string());
  zq::memory[01000] = 0;
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0111);
  EXPECT_EQ(zq::memory[0777], 0);
  EXPECT_EQ(row(1), "");

  writeFile("zqboot.sav", {0222, 0});
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0222);
  // A boot image that is a directory cannot be read.
  fs::remove("zqboot.sav");
  fs::create_directory("zqboot.sav");
  zq::loadBootImage();
  EXPECT_EQ(row(1), "error reading zqboot.sav");
}

TEST_F(StartUpTest, UnitTableTakesDriveLettersAndFilesInOrder) {
  writeFile("good.dsk", std::vector<uint8_t>(512, 0));
  zq::buildUnitTable({"A:", "a:", "missing.dsk", "1:", "good.dsk", "ab:"});
  EXPECT_EQ(zq::unitTable[0], -65);
  EXPECT_EQ(zq::unitTable[1], -65);
  EXPECT_EQ(zq::unitTable[2], -17);
  EXPECT_GT(zq::unitTable[3], 0);
  EXPECT_EQ(zq::unitTable[4], 0);
  EXPECT_EQ(row(1), "not found missing.dsk");
  EXPECT_EQ(row(2), "not found ab:");
}

TEST_F(StartUpTest, AnImageThatCannotBeOpenedForWritingTakesNoUnit) {
  fs::create_directory("folder.dsk");
  writeFile("locked.dsk", std::vector<uint8_t>(512, 0));
  fs::permissions("locked.dsk", fs::perms::owner_read);
  zq::buildUnitTable({"folder.dsk", "locked.dsk"});
  EXPECT_EQ(row(1), "not found folder.dsk");
  if (geteuid() == 0) return;  // root may write any file
  EXPECT_EQ(zq::unitTable[0], 0);
  EXPECT_EQ(row(2), "not found locked.dsk");
}

TEST_F(StartUpTest, DevicesPast128AreRefused) {
  std::vector<std::string> arguments(128, "B:");
  arguments.push_back("C:");
  arguments.push_back("D:");
  zq::buildUnitTable(arguments);
  EXPECT_EQ(zq::unitTable[127], -66);
  EXPECT_EQ(row(1), "too many devices: C:");
  EXPECT_EQ(row(2), "too many devices: D:");
}

TEST_F(StartUpTest, MessagesShowUtf8NamesInCodePage866) {
  zq::buildUnitTable({"том.dsk"});
  EXPECT_EQ(row(1), "not found том.dsk");
}

TEST_F(StartUpTest, ScreenTextDropsTrailingBlanksAndEmptyRows) {
  zq::prepareEmulator({"A:"});
  const std::string text = zq::screenText(screen());
  EXPECT_EQ(text, "DEC PDP11 (R) Software emulator v2.1" + std::string(27, ' ') +
                      "^R reg.  ^X  quit\nnot found zqboot.sav\nerror reading zqboot.sav\n");
}

}  // namespace
}  // namespace zqtest
