// Real RT-11 systems made bootable by zqsys and run in zq, in a tmux pane as a user runs
// them: a V5.04 SJ volume and the V4.00C distribution, with the line clock.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shared_folder.h"
#include "host_files.h"
#include "scratch_folder.h"
#include "tmux_driver.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = kittest::sharedFolder() / "fixtures" / "rt11";

class Rt11InZq : public ::testing::Test {
 protected:
  void SetUp() override {
    KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  }

  // A writable copy of a fixture in the test's directory.
  fs::path copyOf(const fs::path& fixture, const std::string& name) {
    const fs::path copy = dir_ / name;
    fs::copy_file(fixture, copy);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    return copy;
  }
  // An empty unit of `blocks` blocks.
  fs::path emptyUnit(const std::string& name, int blocks) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << std::string(size_t(blocks) * 512, '\0');
    return path;
  }
  int zqsys(const std::string& arguments) {
    return std::system((std::string(ZQSYS_PATH) + " " + arguments + " >/dev/null").c_str());
  }
  bool startZq(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ZQ_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tmux.start(argv, 80, 25, {"LANG=C.UTF-8"}, "tmux-256color", dir_.path().string());
  }

  // Waits until the monitor's prompt stands alone on the last line written.
  bool waitForPrompt(int timeoutMs = 60000) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      std::string screen = tmux.capture();
      while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
      if (screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n.") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  static int count(const std::string& screen, const std::string& text) {
    int n = 0;
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
      ++n;
    return n;
  }
  // Types a command line, waits for its echo and then for the prompt to come back.
  void command(const std::string& line) {
    // With the lines scrolled off the top: a long output can carry the echo away at once.
    const int before = count(tmux.capture(true), "." + line);
    tmux.sendText(line);
    tmux.sendKeys({"Enter"});
    for (int waited = 0; count(tmux.capture(true), "." + line) == before; waited += 50) {
      ASSERT_LT(waited, 20000) << line << "\n" << tmux.capture();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(waitForPrompt()) << line << "\n" << tmux.capture();
  }
  // The screen after the last occurrence of `line` typed at the prompt.
  std::string after(const std::string& line) {
    const std::string screen = tmux.capture();
    const size_t at = screen.rfind("." + line);
    return at == std::string::npos ? std::string() : screen.substr(at + line.size() + 1);
  }
  void bootV4With(const std::string& name, const std::string& text);
  bool waitForStar();
  std::string fileFromVolume(const std::string& name);
  std::string rt11() const {
    return std::string("cd '") + dir_.path().string() + "' && '" + RT11_PATH + "'";
  }
  // Leaves zq with Ctrl-X and waits for it to end.
  void quit() {
    tmux.sendKeys({"C-x"});
    EXPECT_EQ(tmux.waitForExit(10000), 0);
  }

  tmuxtest::TmuxSession tmux;
  kittest::ScratchFolder dir_{"rt11-in-zq"};
};

// V5.04 SJ with the device time-out option: the SYSGEN word fitted, a second unit
// initialised to the size the handler reports, files copied to it, and the clock running.
TEST_F(Rt11InZq, V5SystemVolume) {
  KIT_NEED_SHARED(kFixtures / "jek.dsk");
  const fs::path system = copyOf(kFixtures / "jek.dsk", "jek.dsk");
  const fs::path unit1 = emptyUnit("unit1.dsk", 1600);
  ASSERT_EQ(zqsys(system.string()), 0);
  // This monitor was built for a 50-cycle clock (SHOW CONFIGURATION says so): the rate it needs.
  ASSERT_TRUE(startZq({"--clock", "50", "jek.dsk", "unit1.dsk"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("RT-11SJ (S) V05.04", 60000)) << tmux.capture();
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();

  command("DIR ZQ.SYS");
  EXPECT_NE(after("DIR ZQ.SYS").find("ZQ    .SYS     3"), std::string::npos) << tmux.capture();
  tmux.sendText("INITIALIZE ZQ1:");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Are you sure?", 20000)) << tmux.capture();
  tmux.sendKeys({"Y", "Enter"});
  ASSERT_TRUE(tmux.waitForText("Are you sure? Y", 20000)) << tmux.capture();
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  command("DIR ZQ1:");
  EXPECT_NE(after("DIR ZQ1:").find(" 1586 Free blocks"), std::string::npos) << tmux.capture();
  command("COPY STARTS.COM ZQ1:STARTS.COM");
  command("DIR ZQ1:");
  const std::string listing = after("DIR ZQ1:");
  EXPECT_NE(listing.find("STARTS.COM     1"), std::string::npos) << listing;
  EXPECT_NE(listing.find(" 1585 Free blocks"), std::string::npos) << listing;

  // The time of day moves with the host's.
  command("TIME");
  const std::string first = after("TIME").substr(1, 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  command("TIME");
  const std::string second = after("TIME").substr(1, 8);
  ASSERT_EQ(first.size(), 8u);
  ASSERT_EQ(second.size(), 8u);
  EXPECT_GT(second, first);
  quit();

  // The copy on unit 1 holds the file's bytes (its directory has one file from block 14).
  const std::string original = kittest::readFile(system);
  const std::string copy = kittest::readFile(unit1);
  const std::string starts = original.substr(size_t(original.find("SET TT QUIET")), 18);
  EXPECT_NE(copy.find(starts, 14 * 512), std::string::npos);
}

// The V4.00C distribution under its FB monitor: MACRO, LINK and RUN of a program that waits
// a second by the clock; then DUP's COPY/BOOT makes unit 1 a system volume that BOOT starts.
TEST_F(Rt11InZq, V4DistributionBuildsAndBoots) {
  KIT_NEED_SHARED(kFixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(std::system("zstd --version >/dev/null 2>&1") == 0, "zstd is not installed");
  const fs::path system = dir_ / "rk05.dsk";
  ASSERT_EQ(std::system(
                ("zstd -dcq " + (kFixtures / "rt11v4.rk05.zst").string() + " > " + system.string())
                    .c_str()),
            0);
  emptyUnit("unit1.dsk", 1600);
  ASSERT_EQ(zqsys(system.string() + " --monitor RT11FB.SYS"), 0);
  // DEC's V4.00C monitors count 60 ticks a second: the clock they need.
  ASSERT_TRUE(startZq({"--clock", "60", "rk05.dsk", "unit1.dsk"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("RT-11FB  V04.00", 60000)) << tmux.capture();
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();

  tmux.sendText("COPY TT: WAIT.MAC");
  tmux.sendKeys({"Enter"});
  for (const char* line :
       {"        .MCALL  .TWAIT,.PRINT,.EXIT", "START:  .TWAIT  #AREA,#TIME",
        "        .PRINT  #MSG", "        .EXIT", "AREA:   .BLKW   2", "TIME:   .WORD   0,60.",
        "MSG:    .ASCIZ  /WAITED A SECOND/", "        .END    START"}) {
    tmux.sendText(line);
    tmux.sendKeys({"Enter"});
  }
  tmux.sendKeys({"C-z"});
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  command("MACRO WAIT");
  EXPECT_NE(after("MACRO WAIT").find("ERRORS DETECTED:  0"), std::string::npos) << tmux.capture();
  command("LINK WAIT");
  // A wait that returned at once (as on a monitor without a clock) would be over in a
  // fraction of the second.
  const auto started = std::chrono::steady_clock::now();
  command("RUN WAIT");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_NE(after("RUN WAIT").find("WAITED A SECOND"), std::string::npos) << tmux.capture();

  command("INITIALIZE/NOQUERY ZQ1:");
  command("COPY/SYS RT11SJ.SYS,SWAP.SYS,TT.SYS,ZQ.SYS ZQ1:");
  command("COPY/BOOT ZQ1:RT11SJ.SYS ZQ1:");
  tmux.sendText("BOOT ZQ1:");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("RT-11SJ  V04.00C", 60000)) << tmux.capture();
  // Unit 1 has no start-up file: the monitor booted from it looks there.
  ASSERT_TRUE(tmux.waitForText("?KMON-F-File not found DK:STARTS.COM", 20000)) << tmux.capture();
  quit();
}

// A ZQ unit smaller than the size the handler gives RT-11: a copy that reaches past the
// image's end is RT-11's output error, and the image keeps its size (it used to grow).
TEST_F(Rt11InZq, AWritePastAZqUnitsEndIsAnErrorAndTheImageKeepsItsSize) {
  KIT_NEED_SHARED(kFixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(std::system("zstd --version >/dev/null 2>&1") == 0, "zstd is not installed");
  const fs::path system = dir_ / "rk05.dsk";
  ASSERT_EQ(std::system(
                ("zstd -dcq " + (kFixtures / "rt11v4.rk05.zst").string() + " > " + system.string())
                    .c_str()),
            0);
  emptyUnit("small.dsk", 100);
  ASSERT_EQ(zqsys(system.string() + " --monitor RT11SJ.SYS"), 0);
  ASSERT_TRUE(startZq({"--clock", "60", "rk05.dsk", "small.dsk"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("RT-11SJ  V04.00C", 60000)) << tmux.capture();
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  command("INITIALIZE/NOQUERY ZQ1:");  // with the unit 0 size the handler gives every unit
  command("COPY MACRO.SAV ZQ1:");
  EXPECT_EQ(after("COPY MACRO.SAV ZQ1:").find("?PIP-F-"), std::string::npos) << tmux.capture();
  command("COPY LINK.SAV ZQ1:");
  EXPECT_NE(after("COPY LINK.SAV ZQ1:").find("?PIP-F-Output error ZQ1:LINK.SAV"), std::string::npos)
      << tmux.capture();
  quit();
  EXPECT_EQ(fs::file_size(dir_ / "small.dsk"), 100u * 512);
}

// 64 KiB pasted at once through tmux's paste buffer into COPY TT: arrive whole and in order
// (each line ended by CR, which RT-11 stores as CR LF), and Ctrl-X still ends zq afterwards.
TEST_F(Rt11InZq, PasteArrivesWhole) {
  KIT_NEED_SHARED(kFixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(std::system("zstd --version >/dev/null 2>&1") == 0, "zstd is not installed");
  const fs::path system = dir_ / "rk05.dsk";
  ASSERT_EQ(std::system(
                ("zstd -dcq " + (kFixtures / "rt11v4.rk05.zst").string() + " > " + system.string())
                    .c_str()),
            0);
  ASSERT_EQ(zqsys(system.string()), 0);
  // Lines of 10 to 70 characters RT-11 takes as they are (upper case, digits, punctuation).
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:+-=()*/<>";
  std::string text;
  uint32_t seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
  for (int line = 0; text.size() < 65536; ++line) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d ", line);
    text += number;
    for (uint32_t n = 10 + next() % 61; n > 0; --n) text += alphabet[next() % alphabet.size()];
    text += '\n';
  }
  kittest::writeFile(dir_ / "paste.txt", text);
  ASSERT_TRUE(startZq({"--clock", "60", "rk05.dsk"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText(".D 56=0", 60000)) << tmux.capture();
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  tmux.sendText("COPY TT: PASTE.TXT");
  tmux.sendKeys({"Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string tmuxCommand = "tmux -L " + tmux.socketName();
  ASSERT_EQ(std::system((tmuxCommand + " load-buffer '" + (dir_ / "paste.txt").string() +
                         "' && " + tmuxCommand + " paste-buffer -t main")
                            .c_str()),
            0);
  ASSERT_TRUE(tmux.waitForText(text.substr(text.size() - 30, 29), 600000)) << tmux.capture();
  tmux.sendKeys({"C-z"});
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  quit();

  ASSERT_EQ(std::system(("cd '" + dir_.path().string() + "' && '" + RT11_PATH +
                         "' get rk05.dsk PASTE.TXT")
                            .c_str()),
            0);
  std::string copied = kittest::readFile(dir_ / "PASTE.TXT");
  while (!copied.empty() && copied.back() == '\0') copied.pop_back();  // the last block's rest
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_EQ(copied.size(), expected.size());
  EXPECT_TRUE(copied == expected);
}

// The V4.00C distribution made bootable, with `name` put on it holding `text`, booted in zq
// with the clock and at the monitor's prompt.
void Rt11InZq::bootV4With(const std::string& name, const std::string& text) {
  const fs::path system = dir_ / "rk05.dsk";
  ASSERT_EQ(std::system(
                ("zstd -dcq " + (kFixtures / "rt11v4.rk05.zst").string() + " > " + system.string())
                    .c_str()),
            0);
  ASSERT_EQ(zqsys(system.string()), 0);
  kittest::writeFile(dir_ / name, text);
  ASSERT_EQ(std::system((rt11() + " put rk05.dsk " + name).c_str()), 0);
  ASSERT_TRUE(startZq({"--clock", "60", "rk05.dsk"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText(".D 56=0", 60000)) << tmux.capture();
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
}

// The editors' own prompt, "*", alone on the last line written.
bool Rt11InZq::waitForStar() {
  for (int waited = 0; waited < 20000; waited += 100) {
    std::string screen = tmux.capture();
    while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
    if (screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n*") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A file of the volume as the host gets it, without the last block's zeros.
std::string Rt11InZq::fileFromVolume(const std::string& name) {
  EXPECT_EQ(std::system((rt11() + " get rk05.dsk " + name).c_str()), 0);
  std::string text = kittest::readFile(dir_ / name);
  return text.substr(0, text.find('\0'));
}

// K52, RT-11's keypad editor for the VT52, edits a file twice: with the keypad (F1 as PF1
// for GOLD, keypad 7 for COMMAND, keypad Enter for ENTER) and with the keys the README gives
// keyboards without a keypad (Alt-7, Alt-Enter); the file on the host has both changes.
TEST_F(Rt11InZq, K52EditsWithTheKeypadAndItsStandIns) {
  KIT_NEED_SHARED(kFixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(std::system("zstd --version >/dev/null 2>&1") == 0, "zstd is not installed");
  ASSERT_NO_FATAL_FAILURE(bootV4With("notes.txt", "FIRST LINE\r\nSECOND LINE\r\n"));
  tmux.sendText("R K52");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(waitForStar()) << tmux.capture();
  struct Edit {
    std::vector<std::string> move, command, enter;
    std::string text;
  } edits[] = {
      {{}, {"F1", "KP7"}, {"KPEnter"}, "NEW "},
      {{"Down"}, {"F1", "M-7"}, {"M-Enter"}, "2ND "},
  };
  for (const Edit& edit : edits) {
    tmux.sendText("NOTES.TXT");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText("SECOND LINE", 20000)) << tmux.capture();
    if (!edit.move.empty()) tmux.sendKeys(edit.move);
    tmux.sendText(edit.text);
    ASSERT_TRUE(tmux.waitForText(edit.text, 20000)) << tmux.capture();
    tmux.sendKeys(edit.command);  // GOLD COMMAND
    ASSERT_TRUE(tmux.waitForText("Command:", 20000)) << tmux.capture();
    tmux.sendText("EXIT");
    tmux.sendKeys(edit.enter);
    ASSERT_TRUE(waitForStar()) << tmux.capture();
  }
  tmux.sendKeys({"C-c"});
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  quit();
  EXPECT_EQ(fileFromVolume("NOTES.TXT"), "NEW FIRST LINE\r\n2ND SECOND LINE\r\n");
}

// KED, RT-11's keypad editor for the VT100, in the console's ANSI mode, edits a file twice:
// with the keypad (F1 as PF1 for GOLD, keypad 7 for COMMAND, keypad Enter for ENTER) and with
// the keys for keyboards without one (Alt-7, Alt-Enter). The first time the file, longer than
// the screen, is scrolled down and back up with the cursor keys (KED's scrolling region).
// The file on the host has both changes; K52 then shows its VT52 screen again (it returns
// the console to VT52 mode with ESC [ ? 2 l).
TEST_F(Rt11InZq, KedEditsWithTheKeypadAndItsStandIns) {
  KIT_NEED_SHARED(kFixtures / "rt11v4.rk05.zst");
  KIT_NEED_TOOL(std::system("zstd --version >/dev/null 2>&1") == 0, "zstd is not installed");
  const auto line = [](int i) { return std::string(i < 10 ? "LINE 0" : "LINE ") + std::to_string(i); };
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += line(i) + "\r\n";
  ASSERT_NO_FATAL_FAILURE(bootV4With("lines.txt", lines));
  // The pane's row of a text (the window's row: row 0 is zq's status line), -1 if not shown.
  const auto rowOf = [this](const std::string& text) {
    const std::string screen = tmux.capture();
    const size_t at = screen.find(text);
    return at == std::string::npos
               ? -1
               : int(std::count(screen.begin(), screen.begin() + ptrdiff_t(at), '\n'));
  };
  tmux.sendText("R KED");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(waitForStar()) << tmux.capture();
  struct Edit {
    std::vector<std::string> command, enter;
    std::string top;
    bool scroll;
  } edits[] = {
      {{"F1", "KP7"}, {"KPEnter"}, "TOP ", true},
      {{"F1", "M-7"}, {"M-Enter"}, "UP ", false},
  };
  for (const Edit& edit : edits) {
    tmux.sendText("LINES.TXT");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText("LINE 24", 20000)) << tmux.capture();
    EXPECT_EQ(rowOf("LINE 24"), 24) << tmux.capture();
    tmux.sendText(edit.top);
    ASSERT_TRUE(tmux.waitForText(edit.top + (edit.scroll ? "" : "TOP ") + "LINE 01", 20000))
        << tmux.capture();
    EXPECT_EQ(rowOf(edit.top), 1) << tmux.capture();
    if (edit.scroll) {
      // Down to line 31: KED keeps the cursor's line on row 16 and scrolls the text up; the
      // cursor keeps its column.
      for (int i = 0; i < 30; ++i) tmux.sendKeys({"Down"});
      tmux.sendText("END ");
      ASSERT_TRUE(tmux.waitForText("LINEEND  31", 20000)) << tmux.capture();
      EXPECT_EQ(rowOf("LINEEND  31"), 16) << tmux.capture();
      EXPECT_EQ(rowOf("LINE 16"), 1) << tmux.capture();
      EXPECT_EQ(rowOf("LINE 39"), 24) << tmux.capture();
      // Back up to line 1: the text scrolls down again.
      for (int i = 0; i < 30; ++i) tmux.sendKeys({"Up"});
      for (int waited = 0; rowOf("TOP LINE 01") != 1 && waited < 20000; waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(rowOf("TOP LINE 01"), 1) << tmux.capture();
      EXPECT_EQ(rowOf("LINE 02"), 2) << tmux.capture();
      EXPECT_EQ(rowOf("LINE 24"), 24) << tmux.capture();
    }
    tmux.sendKeys(edit.command);  // GOLD COMMAND
    ASSERT_TRUE(tmux.waitForText("Command:", 20000)) << tmux.capture();
    tmux.sendText("EXIT");
    tmux.sendKeys(edit.enter);
    ASSERT_TRUE(waitForStar()) << tmux.capture();
  }
  tmux.sendKeys({"C-c"});
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  tmux.sendText("R K52");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(waitForStar()) << tmux.capture();
  tmux.sendText("LINES.TXT");
  tmux.sendKeys({"Enter"});
  for (int waited = 0; rowOf("UP TOP LINE 01") != 1 && waited < 20000; waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rowOf("UP TOP LINE 01"), 1) << tmux.capture();
  EXPECT_EQ(rowOf("LINE 02"), 2) << tmux.capture();
  tmux.sendKeys({"C-c"});
  quit();

  std::string expected;
  for (int i = 1; i <= 40; ++i)
    expected += (i == 1 ? "UP TOP " + line(1) : i == 31 ? "LINEEND  31" : line(i)) + "\r\n";
  EXPECT_EQ(fileFromVolume("LINES.TXT"), expected);
}

}  // namespace
