// Unmodified RT-11 volumes booted on DEC's controllers in zq, in a tmux pane: the V4.00C
// RK05 distribution as it is, write-locked, and an RL02 that RT-11 makes on it.
#include "rt11_session.h"

#include <sys/stat.h>

namespace {

using dectest::kRt11Fixtures;
namespace fs = std::filesystem;

class Rt11OnDec : public dectest::Rt11Session {};

const std::vector<std::string> kHello = {
    "        .MCALL  .PRINT,.EXIT", "START:  .PRINT  #MSG", "        .EXIT",
    "MSG:    .ASCIZ  /HELLO FROM THE RK05/", "        .END    START"};

TEST_F(Rt11OnDec, TheV4Rk05BootsAsItIsAndBuildsAProgram) {
  KIT_NEED_SHARED(kRt11Fixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(zstdPresent(), "zstd is not installed");
  unpackV4Rk05("rk05.dsk");
  ASSERT_TRUE(startZq({"--clock", "60", "--rk0", "rk05.dsk"})) << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("RT-11SJ  V04.00C", 60000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  command("DIR/BRIEF RK*.SYS");
  EXPECT_NE(after("DIR/BRIEF RK*.SYS").find("RK    .SYS"), std::string::npos) << tmux->capture();
  typeFile("HELLO.MAC", kHello);
  command("MACRO HELLO");
  EXPECT_NE(after("MACRO HELLO").find("ERRORS DETECTED:  0"), std::string::npos) << tmux->capture();
  command("LINK HELLO");
  command("RUN HELLO");
  EXPECT_NE(after("RUN HELLO").find("HELLO FROM THE RK05"), std::string::npos) << tmux->capture();
  command("DIR/BRIEF HELLO.*");
  EXPECT_NE(after("DIR/BRIEF HELLO.*").find("HELLO .SAV"), std::string::npos) << tmux->capture();
  quit();
  EXPECT_EQ(fs::file_size(dir_ / "rk05.dsk"), 4872u * 512);
}

// Given as a ZQ unit, the untouched volume says how it boots instead of halting silently.
TEST_F(Rt11OnDec, TheV4Rk05AsAZqUnitSaysHowToBootIt) {
  KIT_NEED_SHARED(kRt11Fixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(zstdPresent(), "zstd is not installed");
  unpackV4Rk05("rk05.dsk");
  ASSERT_TRUE(startZq({"rk05.dsk"})) << tmux->lastError();
  EXPECT_TRUE(tmux->waitForText(
      "RK05 volume: zq --rk0 rk05.dsk boots it; zqsys rk05.dsk makes it a ZQ volume", 10000))
      << tmux->capture();
  quit();
}

// An image its owner may not write is a write-locked drive: RT-11 gets its own error for the
// write and not a byte of the image changes.
TEST_F(Rt11OnDec, AWriteLockedRk05RefusesWrites) {
  KIT_NEED_SHARED(kRt11Fixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(zstdPresent(), "zstd is not installed");
  const fs::path image = unpackV4Rk05("locked.dsk");
  fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::vector<uint8_t> before = kittest::readBytes(image);
  ASSERT_TRUE(startZq({"--clock", "60", "--rk0", "locked.dsk"})) << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("read-only locked.dsk", 10000)) << tmux->capture();
  ASSERT_TRUE(tmux->waitForText("RT-11SJ  V04.00C", 60000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  command("COPY V4USER.TXT COPY.TXT");
  EXPECT_NE(after("COPY V4USER.TXT COPY.TXT").find("?MON-F-Directory I/O error"), std::string::npos)
      << tmux->capture();
  quit();
  EXPECT_EQ(kittest::readBytes(image), before);
}

// RT-11 makes a system RL02 on the RK05 (the bad-sector file of its last track written here,
// as a formatter leaves it), and the RL02 then boots with --dl0 and reads its own files.
TEST_F(Rt11OnDec, AnRl02MadeByRt11BootsWithDl0) {
  KIT_NEED_SHARED(kRt11Fixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(zstdPresent(), "zstd is not installed");
  unpackV4Rk05("rk05.dsk");
  // An empty RL02 whose last track holds the bad-sector file: a serial number and no bad
  // sectors, in each of its sectors.
  std::vector<uint8_t> rl02(10485760, 0);
  for (size_t sector = rl02.size() - 40 * 256; sector < rl02.size(); sector += 256) {
    rl02[sector] = 0345;
    rl02[sector + 1] = 012;
    std::fill(rl02.begin() + long(sector + 8), rl02.begin() + long(sector + 256), 0377);
  }
  kittest::writeBytes(dir_ / "rl02.dsk", rl02);
  ASSERT_TRUE(startZq({"--clock", "60", "--rk0", "rk05.dsk", "--dl0", "rl02.dsk"}))
      << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("RT-11SJ  V04.00C", 60000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  command("INITIALIZE/NOQUERY DL0:");
  command("COPY/SYS *.SYS DL0:");
  command("COPY PIP.SAV,DIR.SAV,DUP.SAV DL0:");
  command("COPY/BOOT DL0:RT11SJ.SYS DL0:");
  command("DIR/BRIEF DL0:");
  EXPECT_NE(after("DIR/BRIEF DL0:").find("DL    .SYS"), std::string::npos) << tmux->capture();
  quit();
  EXPECT_EQ(fs::file_size(dir_ / "rl02.dsk"), 10485760u);

  ASSERT_TRUE(startZq({"--clock", "60", "--dl0", "rl02.dsk", "--rk1", "rk05.dsk"}))
      << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("RT-11SJ  V04.00C", 60000)) << tmux->capture();
  // The RL02 has no start-up file: the monitor booted from it looks there.
  ASSERT_TRUE(tmux->waitForText("?KMON-F-File not found DK:STARTS.COM", 20000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  command("COPY RK1:V4USER.TXT DL0:");
  command("DIR/BRIEF DL0:");
  const std::string listing = after("DIR/BRIEF DL0:");
  EXPECT_NE(listing.find("V4USER.TXT"), std::string::npos) << tmux->capture();
  EXPECT_NE(listing.find("RT11SJ.SYS"), std::string::npos) << tmux->capture();
  quit();
}

}  // namespace
