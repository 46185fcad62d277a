// zq as a user runs it: in a tmux pane, typed at, read back from the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assembler.h"
#include "media.h"
#include "tmux_driver.h"
#include "shared_folder.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kZq = ZQ_PATH;
const fs::path kMedia = ZQ_MEDIA_DIRECTORY;
const fs::path kFixtures = kittest::sharedFolder() / "fixtures";

class ZqTerminalTest : public ::testing::Test {
 protected:
  // Starts zq with `arguments` in the test's directory, under a shell that reports its exit
  // status on the screen afterwards (and ignores the break key itself, which zq handles),
  // followed by the terminal's settings.
  bool startZq(const std::vector<std::string>& arguments, const fs::path& zq = kZq) {
    std::vector<std::string> argv = {
        "sh", "-c", "trap '' INT; \"$0\" \"$@\"; echo \"zq exit status $?\"; stty -a",
        zq.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tmux.start(argv, 80, 25, {"LANG=C.UTF-8"}, "tmux-256color", directory_.path().string());
  }
  // The exit status zq ended with, once the shell has shown it.
  std::optional<int> waitForExit() {
    if (!tmux.waitForText("zq exit status ", 10000)) return std::nullopt;
    const std::string screen = tmux.capture(true);
    return std::stoi(screen.substr(screen.rfind("zq exit status ") + 15));
  }

  void SetUp() override {
    KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  }

  // Starts zq on a copy of the demonstration volume and waits for its echo prompt.
  void startDemo() {
    if (!fs::exists(kMedia / "demo.dsk")) GTEST_SKIP() << "demo.dsk is not built";
    fs::copy_file(kMedia / "demo.dsk", directory_ / "demo.dsk");
    ASSERT_TRUE(startZq({"demo.dsk"})) << tmux.lastError();
    ASSERT_TRUE(tmux.waitForText("Ctrl-X or F10 quits.", 10000)) << tmux.capture();
  }

  tmuxtest::TmuxSession tmux;
  kittest::ScratchFolder directory_{"zq-terminal"};
};

TEST_F(ZqTerminalTest, NoArgumentGivesTheUsageOnly) {
  ASSERT_TRUE(startZq({})) << tmux.lastError();
  EXPECT_EQ(waitForExit(), 1);
  const std::string screen = tmux.capture(true);
  EXPECT_NE(screen.find("ZQ: Usage: ZQ [--clock 50|60] [--trace FILE [--trace-from ADDR]] RT11DEV [...]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DEC PDP11"), std::string::npos) << screen;
}

// --help is the usage on the standard output, not a unit; a bad clock rate and an unknown
// option are refused with the usage, before the terminal is touched.
TEST_F(ZqTerminalTest, HelpAndRefusedOptions) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* line;
  } cases[] = {
      {{"--help"}, 0, "ZQ: Usage: ZQ [--clock 50|60] [--trace FILE [--trace-from ADDR]] RT11DEV [...]"},
      {{"--clock", "45", "a.dsk"}, 1, "zq: --clock takes 50 or 60, not \"45\""},
      {{"--fast", "a.dsk"}, 1, "zq: unknown option --fast"},
  };
  for (const Case& c : cases) {
    tmuxtest::TmuxSession session;
    std::vector<std::string> argv = {"sh", "-c", "\"$0\" \"$@\"; echo \"zq exit status $?\"",
                                     kZq.string()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ASSERT_TRUE(session.start(argv, 100, 25, {"LANG=C.UTF-8"}, "tmux-256color",
                              directory_.path().string()))
        << session.lastError();
    ASSERT_TRUE(session.waitForText("zq exit status ", 10000)) << session.capture();
    const std::string screen = session.capture(true);
    EXPECT_NE(screen.find("zq exit status " + std::to_string(c.status)), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(c.line), std::string::npos) << screen;
    EXPECT_NE(screen.find("--clock HZ"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("not found"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("DEC PDP11"), std::string::npos) << screen;
  }
}

TEST_F(ZqTerminalTest, TerminalOf24RowsIsRefusedBeforeAnythingIsDrawn) {
  ASSERT_TRUE(tmux.start({"sh", "-c", "\"$0\" A:; echo \"zq exit status $?\"", kZq.string()}, 80,
                         24, {"LANG=C.UTF-8"}, "tmux-256color", directory_.path().string()))
      << tmux.lastError();
  EXPECT_EQ(waitForExit(), 1);
  const std::string screen = tmux.capture(true);
  EXPECT_NE(screen.find("zq: "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DEC PDP11"), std::string::npos) << screen;
}

// A zq without its bootstrap runs the built-in test program to its HALT.
TEST_F(ZqTerminalTest, WithoutBootstrapTheTestProgramHalts) {
  fs::create_directories(directory_ / "bin");
  fs::copy_file(kZq, directory_ / "bin" / "zq");
  ASSERT_TRUE(startZq({"A:"}, directory_ / "bin" / "zq")) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Halt at PC 000014")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_NE(screen.find("DEC PDP11 (R) Software emulator v2.1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("^R reg.  ^X  quit"), std::string::npos) << screen;
  EXPECT_NE(screen.find("not found zqboot.sav\nerror reading zqboot.sav\nHalt at PC 000014\n"
                        "press any key to continue"),
            std::string::npos)
      << screen;
  tmux.sendKeys({"Space"});
  ASSERT_TRUE(tmux.waitForText("continueHalt at PC 000016")) << tmux.capture();
  tmux.sendKeys({"F1"});
  EXPECT_EQ(waitForExit(), 1);
  // The last screen stays readable after the terminal is restored.
  screen = tmux.capture(true);
  EXPECT_NE(screen.find("Halt at PC 000016"), std::string::npos) << screen;
}

// At the halt prompt the console ODT shows a register and proceeds, and F10 ends zq.
TEST_F(ZqTerminalTest, HaltPromptOpensOdtAndF10Quits) {
  fs::create_directories(directory_ / "bin");
  fs::copy_file(kZq, directory_ / "bin" / "zq");
  ASSERT_TRUE(startZq({"A:"}, directory_ / "bin" / "zq")) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Halt at PC 000014")) << tmux.capture();
  tmux.sendText("@R1/");
  ASSERT_TRUE(tmux.waitForText("@R1/012345")) << tmux.capture();
  tmux.sendKeys({"Enter"});
  tmux.sendText("P");
  ASSERT_TRUE(tmux.waitForText("@P\nHalt at PC 000016")) << tmux.capture();
  tmux.sendKeys({"F10"});
  EXPECT_EQ(waitForExit(), 0);
}

TEST_F(ZqTerminalTest, DemoVolumeListsItsDirectoryAndEchoes) {
  startDemo();
  std::string screen = tmux.capture();
  EXPECT_NE(screen.find("README.TXT     1  23-Dec-26"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Free blocks"), std::string::npos) << screen;
  tmux.sendText("Hello, PDP-11");
  ASSERT_TRUE(tmux.waitForText("Hello, PDP-11")) << tmux.capture();
  tmux.sendKeys({"Enter", "C-n"});
  tmux.sendText("priwet");
  tmux.sendKeys({"C-o"});
  tmux.sendText(" and Мир");
  ASSERT_TRUE(tmux.waitForText("ПРИВЕТ and Мир")) << tmux.capture();
}

// The status line in red on blue, and Ctrl-R's nine registers in white on blue at columns
// 69-79 of screen lines 2-10, as the terminal shows them.
TEST_F(ZqTerminalTest, CtrlRShowsTheRegisters) {
  startDemo();
  tmux.sendKeys({"C-r"});
  ASSERT_TRUE(tmux.waitForText("PS = 000")) << tmux.capture();
  const std::string screen = tmux.capture();
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = screen.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(screen.substr(at, end - at));
  ASSERT_GE(lines.size(), 10u) << screen;
  const char* names[9] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC", "PS"};
  for (int i = 0; i < 9; ++i) {
    const std::string& line = lines[size_t(i) + 1];
    ASSERT_GE(line.size(), 79u) << line;
    EXPECT_EQ(line.substr(68, 5), std::string(names[i]) + " = ") << line;
    EXPECT_EQ(line.substr(73, 6).find_first_not_of("01234567"), std::string::npos) << line;
  }
  const std::string colours = tmux.captureWithAttributes();
  EXPECT_EQ(colours.find("\x1b[31m\x1b[44mDEC PDP11 (R) Software emulator v2.1"), 0u) << colours;
  for (const char* name : {"R0 = ", "PS = "})
    EXPECT_NE(colours.find(std::string("\x1b[44m") + name), std::string::npos) << colours;
}

TEST_F(ZqTerminalTest, CtrlCArrivesAs003) {
  startDemo();
  tmux.sendText("x");
  ASSERT_TRUE(tmux.waitForText("x")) << tmux.capture();
  tmux.sendKeys({"C-c"});
  ASSERT_TRUE(tmux.waitForText("x^C")) << tmux.capture();
  EXPECT_FALSE(tmux.exitStatus().has_value()) << "the break key must not end zq";
  tmux.sendKeys({"C-x"});
  EXPECT_EQ(waitForExit(), 0);
}

TEST_F(ZqTerminalTest, F10QuitsAndRestoresTheTerminal) {
  if (!fs::exists(kMedia / "demo.dsk")) GTEST_SKIP() << "demo.dsk is not built";
  fs::copy_file(kMedia / "demo.dsk", directory_ / "demo.dsk");
  ASSERT_TRUE(startZq({"demo.dsk"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Ctrl-X or F10 quits.", 10000)) << tmux.capture();
  tmux.sendKeys({"F10"});
  EXPECT_EQ(waitForExit(), 0);
  const std::string screen = tmux.capture(true);
  EXPECT_NE(screen.find("zq demonstration volume"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" echo "), std::string::npos) << screen;
}

// The guest never reads the keyboard: a one-byte image, and a boot block that loops for
// ever. Keys pile up behind the first one, and F10 or Ctrl-X still ends zq.
TEST_F(ZqTerminalTest, QuitKeysEndZqWhenTheGuestNeverReads) {
  std::ofstream(directory_ / "one.dsk", std::ios::binary).put('\0');
  {
    std::ofstream loop(directory_ / "loop.dsk", std::ios::binary);
    const char block[4] = {'\240', '\0', '\377', '\001'};  // NOP, BR .
    loop.write(block, 4);
    loop.write(std::string(508, '\0').data(), 508);
  }
  struct Case {
    const char* image;
    const char* quit;
  } cases[] = {{"one.dsk", "F10"}, {"loop.dsk", "F10"}, {"loop.dsk", "C-x"}};
  for (const Case& c : cases) {
    tmuxtest::TmuxSession session;
    ASSERT_TRUE(session.start({"sh", "-c", "\"$0\" \"$@\"; echo \"zq exit status $?\"",
                               kZq.string(), c.image},
                              80, 25, {"LANG=C.UTF-8"}, "tmux-256color", directory_.path().string()))
        << session.lastError();
    ASSERT_TRUE(session.waitForText("DEC PDP11", 10000)) << session.capture();
    usleep(300'000);
    session.sendText("ab");
    session.sendKeys({"Up", c.quit});
    ASSERT_TRUE(session.waitForText("zq exit status 0", 10000))
        << c.image << " " << c.quit << "\n" << session.capture();
  }
}

// A guest on a paper tape puts the console in ANSI mode and shows the VT100's renditions and
// line-drawing set; the host terminal draws them with its own attributes (bold, underline,
// blink; reverse as dark on light grey). It then asks for the cursor's place and shows the
// answer it reads from the keyboard, ESC as "$".
TEST_F(ZqTerminalTest, AnsiModeDrawsRenditionsAndAnswersTheCursorRequest) {
  const pdp11asm::Assembly program = pdp11asm::assembleOrThrow(R"(
        . = 1000
START:  MOV #1000,SP
        MOV #TEXT,R1
        JSR PC,PRINT
        MOV #BUF,R2
1$:     TSTB @#177560
        BPL 1$
        MOVB @#177562,R0
        CMPB R0,#33
        BNE 2$
        MOVB #'$,R0
2$:     MOVB R0,(R2)+
        CMPB R0,#'R
        BNE 1$
        CLRB (R2)
        MOV #BUF,R1
        JSR PC,PRINT
3$:     BR 3$
PRINT:  MOVB (R1)+,R0
        BEQ 2$
1$:     TSTB @#177564
        BPL 1$
        MOVB R0,@#177566
        BR PRINT
2$:     RTS PC
TEXT:   .ASCII <33><74><33>/[5;3H/<33>/[1mBOLD/<33>/[m /<33>/[4mUNDER/<33>/[m /
        .ASCII <33>/[5mBLINK/<33>/[m /<33>/[7mREVERSE/<33>/[m /
        .ASCII <33>/(0lqk/<33>/(B/<15><12><33>/[6n/<0>
BUF:    .BLKB 40
  )");
  const std::vector<uint8_t> image(program.image.begin() + 01000,
                                   program.image.begin() + program.high);
  const std::vector<uint8_t> tape = zqboot::buildTape(image, 01000, 01000);
  std::ofstream(directory_ / "ansi.ptap", std::ios::binary)
      .write(reinterpret_cast<const char*>(tape.data()), std::streamsize(tape.size()));
  ASSERT_TRUE(startZq({"ansi.ptap"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("BOLD", 10000)) << tmux.capture();
  ASSERT_TRUE(tmux.waitForText("$[6;1R", 10000)) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_NE(screen.find("\n\n\n\n\n  BOLD UNDER BLINK REVERSE ┌─┐\n$[6;1R"), std::string::npos)
      << screen;
  const std::string drawn = tmux.captureWithAttributes();
  // 16 colours: bold as bright white, reverse as black on light grey.
  for (const char* shown : {"\x1b[97mBOLD", "\x1b[4mUNDER", "\x1b[5mBLINK", "\x1b[30m\x1b[47mREVERSE"})
    EXPECT_NE(drawn.find(shown), std::string::npos) << ::testing::PrintToString(shown) << "\n" << drawn;
  tmux.sendKeys({"C-x"});
  EXPECT_EQ(waitForExit(), 0);
}

TEST_F(ZqTerminalTest, PaperTapeBasicPrintsFour) {
  const fs::path tape = kFixtures / "pdp11" / "basic.ptap";
  KIT_NEED_SHARED(tape);
  fs::copy_file(tape, directory_ / "basic.ptap");
  ASSERT_TRUE(startZq({"basic.ptap"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("\n*O", 10000)) << tmux.capture();
  EXPECT_NE(tmux.capture().find("PDP-11 BASIC, VERSION 007A"), std::string::npos);
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("READY", 10000)) << tmux.capture();
  tmux.sendText("PRINT 2+2");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("PRINT 2+2\n 4", 10000)) << tmux.capture();
  tmux.sendKeys({"C-x"});
  EXPECT_EQ(waitForExit(), 0);
}

// The trace file never takes the place of a file zq uses or of one it may not write: each
// refused before anything is truncated, and an odd start address is refused too.
TEST_F(ZqTerminalTest, TraceIsRefusedWhereItWouldDestroyAFile) {
  const fs::path dir = directory_.path();
  auto make = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  };
  make("d.dsk", "an image");
  make("zqboot.sav", "a bootstrap");
  make("zq.prn", "printed");
  chmod(make("ro.txt", "read-only").c_str(), 0444);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  struct Case {
    const char* trace;
    const char* extra;
    const char* why;
  } cases[] = {
      {"d.dsk", "", "one of zq's own files"},
      {"zqboot.sav", "", "one of zq's own files"},
      {"zq.prn", "", "one of zq's own files"},
      {"ro.txt", "", "write-protected"},
      {"fifo", "", "not a regular file"},
      {"dangling", "", "leads to no file"},
      {"new.txt", "--trace-from 1001", "even octal address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    const auto before = fs::symlink_status(dir / c.trace).type();
    const std::string size = fs::is_regular_file(dir / c.trace)
                                 ? std::to_string(fs::file_size(dir / c.trace)) : "";
    const std::string command = "cd '" + dir.string() + "' && '" + kZq.string() + "' --trace " +
                                c.trace + " " + c.extra + " d.dsk </dev/null >out.txt 2>err.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    std::ifstream err(dir / "err.txt");
    const std::string message((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    EXPECT_EQ(fs::symlink_status(dir / c.trace).type(), before);
    if (!size.empty()) {
      EXPECT_EQ(std::to_string(fs::file_size(dir / c.trace)), size);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_FALSE(fs::exists(dir / "new.txt"));
}

}  // namespace
