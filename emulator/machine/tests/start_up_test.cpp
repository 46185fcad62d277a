// Start-up: the status line, the boot image, the unit table and the state the processor
// starts in.
#include "machine_test_support.h"

#include <sys/stat.h>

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
  kittest::writeBytes("zqboot.sav", {0001, 0002, 0003, 0004, 0005, 0006});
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
  kittest::writeBytes(beside / "zqboot.sav", far);
  zq::setProgramDirectory(beside.string());
  zq::memory[01000] = 0;
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0111);
  EXPECT_EQ(zq::memory[0777], 0);
  EXPECT_EQ(row(1), "");

  kittest::writeBytes("zqboot.sav", {0222, 0});
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0222);
  // A zqboot.sav that is a directory cannot be opened: the one beside the program serves,
  // and without that one both messages of a missing boot image appear.
  fs::remove("zqboot.sav");
  fs::create_directory("zqboot.sav");
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0111);
  EXPECT_EQ(row(1), "");
  zq::setProgramDirectory("");
  zq::loadBootImage();
  EXPECT_EQ(row(1), "not found zqboot.sav");
  EXPECT_EQ(row(2), "error reading zqboot.sav");
}

TEST_F(StartUpTest, InstalledBootImageIsFoundInShareBesideTheProgramsFolder) {
  // PREFIX/bin/zq and PREFIX/share/pdp11kit/zqboot.sav, as cmake --install lays them out.
  const fs::path bin = directory_ / "usr" / "bin";
  const fs::path share = directory_ / "usr" / "share" / "pdp11kit";
  fs::create_directories(bin);
  fs::create_directories(share);
  kittest::writeBytes(share / "zqboot.sav", {0333, 0});
  zq::setProgramDirectory(bin.string());
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0333);
  EXPECT_EQ(row(1), "");
  // A copy beside the program comes first.
  kittest::writeBytes(bin / "zqboot.sav", {0111, 0});
  zq::loadBootImage();
  EXPECT_EQ(zq::memory[0], 0111);
  zq::setProgramDirectory("");
}

TEST_F(StartUpTest, UnitTableTakesDriveLettersAndFilesInOrder) {
  kittest::writeBytes("good.dsk", std::vector<uint8_t>(512, 0));
  zq::buildUnitTable({"A:", "a:", "missing.dsk", "1:", "good.dsk", "ab:"});
  EXPECT_EQ(zq::unitTable[0], -65);
  EXPECT_EQ(zq::unitTable[1], -65);
  EXPECT_EQ(zq::unitTable[2], 0) << "an empty unit that keeps its number";
  EXPECT_EQ(zq::unitTable[3], -17);
  EXPECT_GT(zq::unitTable[4], 0);
  EXPECT_EQ(zq::unitTable[5], 0);
  EXPECT_EQ(row(1), "not found missing.dsk");
  EXPECT_EQ(row(2), "not found ab:");
}

// What cannot be opened is an empty unit with the reason; nothing blocks on a FIFO; an image
// its owner may not write is read-only, for root too, and a guest's write to it fails.
TEST_F(StartUpTest, UnitsThatCannotBeOpenedStayEmptyAndSayWhy) {
  fs::create_directory("folder.dsk");
  ASSERT_EQ(mkfifo("pipe.dsk", 0644), 0);
  kittest::writeBytes("locked.dsk", std::vector<uint8_t>(1024, 7));
  fs::permissions("locked.dsk", fs::perms::owner_read | fs::perms::group_read);
  kittest::writeBytes("data.dsk", std::vector<uint8_t>(1024, 0));
  zq::buildUnitTable({"folder.dsk", "pipe.dsk", "locked.dsk", "gone.dsk", "data.dsk"});
  EXPECT_EQ(row(1), "not a regular file folder.dsk");
  EXPECT_EQ(row(2), "not a regular file pipe.dsk");
  EXPECT_EQ(row(3), "read-only locked.dsk");
  EXPECT_EQ(row(4), "not found gone.dsk");
  EXPECT_EQ(zq::unitTable[0], 0);
  EXPECT_EQ(zq::unitTable[1], 0);
  EXPECT_GT(zq::unitTable[2], 0);
  EXPECT_EQ(zq::unitTable[3], 0);
  EXPECT_GT(zq::unitTable[4], 0) << "data.dsk is unit 4, as it was given";

  // Unit 2 reads but does not write; unit 4 writes.
  for (int unit : {2, 4}) {
    zq::writeWordRaw(zq::kUnitRegister, uint16_t(unit));
    zq::cpu.registers[0] = 1;
    zq::cpu.registers[1] = 256;
    zq::cpu.registers[2] = 02000;
    zq::hostDiskRead();
    EXPECT_EQ(zq::psw() & zq::kPswC, 0) << unit;
    std::fill(zq::memory + 02000, zq::memory + 03000, uint8_t(055));
    zq::hostDiskWrite();
    EXPECT_EQ(zq::psw() & zq::kPswC, unit == 2 ? zq::kPswC : 0) << unit;
  }
  EXPECT_EQ(kittest::readBytes("locked.dsk"), std::vector<uint8_t>(1024, 7));
  EXPECT_EQ(kittest::readBytes("data.dsk")[512], 055);
}

// Mode 000: refused with the reason; root, who may read it, gets it read-only.
TEST_F(StartUpTest, AnImageOfModeZero) {
  kittest::writeBytes("secret.dsk", std::vector<uint8_t>(512, 0));
  fs::permissions("secret.dsk", fs::perms::none);
  zq::buildUnitTable({"secret.dsk"});
  if (geteuid() == 0) {
    EXPECT_EQ(row(1), "read-only secret.dsk");
    EXPECT_GT(zq::unitTable[0], 0);
    EXPECT_TRUE(zq::unitReadOnly[0]);
  } else {
    EXPECT_EQ(row(1), "permission denied secret.dsk");
    EXPECT_EQ(zq::unitTable[0], 0);
  }
}

// A FIFO as zqboot.sav is a boot image that cannot be opened; it does not block.
TEST_F(StartUpTest, BootImageThatIsAFifoIsNotFound) {
  ASSERT_EQ(mkfifo("zqboot.sav", 0644), 0);
  zq::loadBootImage();
  EXPECT_EQ(row(1), "not found zqboot.sav");
  EXPECT_EQ(row(2), "error reading zqboot.sav");
  EXPECT_EQ(zq::readWordRaw(0), 012700) << "the test program stays";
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
