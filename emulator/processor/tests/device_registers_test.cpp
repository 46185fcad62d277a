// The eight device registers, the bus errors around them, RESET and the printer file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "guest.h"

using namespace zqtest;

namespace {

// R1 holds the register address, so one program serves every case. 177514 and 177564 read back
// with bit 7 set whatever was written: 0100 to 177564 gives 0300. For 177776 the second MOV
// fetches 0345 before it sets its own condition codes.
TEST(DeviceRegisters, WritesAndReadBacks) {
  struct Case {
    uint16_t address, written, readBack;
  } cases[] = {
      {0177134, 0123456, 0123456}, {0177514, 0, 0200},     {0177560, 0177777, 0177777},
      {0177562, 0, 0200},          {0177564, 0, 0200},     {0177564, 0100, 0300},
      {0177776, 0345, 0345},
  };
  for (const Case& c : cases) {
    freshMachine();
    load(". = 2000\nMOV R0,(R1)\nMOV (R1),R2\nHALT\n");
    zq::cpu.registers[0] = c.written;
    zq::cpu.registers[1] = c.address;
    zq::runProcessor(10);
    EXPECT_EQ(octal(reg(2)), octal(c.readBack)) << octal(c.address);
    // Two one-word MOVs and the HALT end at 2006; a bus error on either access would leave the PC
    // elsewhere.
    EXPECT_EQ(reg(7), 02006) << octal(c.address);
  }
}

TEST(DeviceRegisters, ScreenDataGoesToTheConsoleAndIsNotStored) {
  freshMachine();
  std::string shown;
  zq::consoleHooks().putChar = [&](uint8_t ch) { shown += char(ch); };
  run(R"(
. = 2000
        MOV   #101,@#177566
        MOV   #377,@#177566     ; only the low seven bits: 177
        MOVB  #102,@#177566
        MOV   @#177566,R0       ; the word that stood there before
        HALT
)");
  EXPECT_EQ(shown, std::string("A\177B"));
  EXPECT_EQ(reg(0), 0);
}

TEST(DeviceRegisters, BusErrors) {
  const char* cases[] = {
      "TST @#177546", "MOV R0,@#177570", "MOV @#160000,R0", "CLR @#177772", "TSTB @#177547",
  };
  for (const char* instruction : cases) {
    freshMachine();
    load(std::string(". = 2000\n") + instruction + "\nHALT\n");
    zq::runProcessor(10);
    EXPECT_EQ(reg(7), caughtBy(4)) << instruction;
  }
}

// The high byte of a register is a byte of that register, as on the bus of the hardware: a
// read gives the register's read (with its side effect), a write hands the register its own
// low byte and the new high byte.
TEST(DeviceRegisters, HighBytesOfRegisters) {
  freshMachine();
  zq::writeWordRaw(0177560, 0200);
  zq::writeWordRaw(0177562, 0101);
  run(R"(
. = 2000
        MOV   #52525,@#177134
        MOVB  #7,@#177135       ; the high byte only
        TSTB  @#177565          ; no side effect, no trap
        MOVB  @#177563,R0       ; the data register's high byte, and DONE is cleared
        MOV   #100,@#177564
        BISB  #200,@#177565     ; the status register keeps its low byte (ready, enable)
        HALT
)");
  EXPECT_EQ(reg(7), 02042);
  EXPECT_EQ(octal(word(0177134)), octal(003525));
  EXPECT_EQ(reg(0), 0);
  EXPECT_EQ(octal(word(0177560)), octal(0));
  EXPECT_EQ(octal(word(0177564)), octal(0100300));
}

TEST(DeviceRegisters, ByteWritesToRegisters) {
  freshMachine();
  run(R"(
. = 2000
        MOV   #177400,R0
        MOVB  R0,@#177134       ; MOVB hands over the whole source word
        MOV   #52525,@#177564
        BISB  #1,@#177564       ; a byte write-back changes the low byte only
        HALT
)");
  EXPECT_EQ(octal(word(0177134)), octal(0177400));
  // The MOV leaves 052525 | 0200 = 052725. Bit 0 is already set, so BISB changes nothing, and the
  // check shows that the high byte survives the write-back.
  EXPECT_EQ(octal(word(0177564)), octal(052725));
}

TEST(DeviceRegisters, ResetDevices) {
  freshMachine();
  // Raw writes plant bits directly in the words, so what differs afterwards comes from RESET: at
  // 177514, 01100 loses bit 6, gains bit 7 and keeps bit 9, giving 01200.
  zq::writeWordRaw(0177560, 0300);
  zq::writeWordRaw(0177564, 0300);
  zq::writeWordRaw(0177514, 01100);
  zq::writeWordRaw(0177134, 7);
  load(". = 2000\nMOV #1234,R0\nRESET\nHALT\n");
  zq::setPsw(0345);
  zq::runProcessor(10);
  EXPECT_EQ(octal(word(0177560)), octal(0));
  EXPECT_EQ(octal(word(0177564)), octal(0200));
  EXPECT_EQ(octal(word(0177514)), octal(01200));
  EXPECT_EQ(word(0177134), 7);
  EXPECT_EQ(reg(0), 01234);
  // The step from 0345 to 0341 is the MOV clearing Z; C stays.
  EXPECT_EQ(octal(zq::psw()), octal(0341));   // RESET changes no register and no PSW bit
}

class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs off each other's file.
    path_ = std::filesystem::temp_directory_path() /
            ("zq_printer_" + std::to_string(::getpid()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".prn");
    std::filesystem::remove(path_);
    freshMachine();
    zq::setPrinterPath(path_.string());
  }
  void TearDown() override {
    // Close before removing the file, and restore the path so later tests do not print here.
    zq::closePrinter();
    zq::setPrinterPath("zq.prn");
    std::filesystem::remove(path_);
  }
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path path_;
};

TEST_F(Printer, BytesAreAppendedAndFlushedAtOnce) {
  {
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // printer appends.
    std::ofstream(path_, std::ios::binary) << "old";
  }
  load(R"(
. = 2000
        MOV   #15101,@#177516   ; the low byte only: 101
        MOVB  #315,@#177516     ; all eight bits, untranslated
        MOV   @#177516,R0       ; the data register keeps its word
        HALT
)");
  zq::runProcessor(4);
  EXPECT_EQ(contents(), "oldA\315");   // visible before the program ends: flushed per byte
  EXPECT_EQ(reg(0), 0);
  EXPECT_EQ(zq::readWordRaw(0177514), 0200);
}

TEST_F(Printer, AFileThatCannotBeOpenedLosesTheBytesQuietly) {
  // SetUp removed path_, so these parent directories do not exist and the open fails.
  zq::setPrinterPath((path_ / "no" / "such" / "directory").string());
  load(". = 2000\nMOV #101,@#177516\nMOV #1,R0\nHALT\n");
  zq::runProcessor(10);
  EXPECT_EQ(reg(0), 1);
  EXPECT_EQ(reg(7), 02014);
}

}  // namespace
