// zq --batch on the V4.00C distribution made bootable by zqsys: RT-11's commands driven from
// standard input, their output on standard output, and the exit statuses of the three ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host_files.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "tmux_driver.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = kittest::sharedFolder() / "fixtures" / "rt11";
const fs::path kZq = ZQ_PATH;
const fs::path kRt11 = RT11_PATH;

const char kHelloSource[] =
    "        .MCALL  .PRINT,.EXIT\n"
    "START:  .PRINT  #MSG\n"
    "        .EXIT\n"
    "MSG:    .ASCIZ  /HELLO, WORLD/\n"
    "        .END    START\n";

struct Outcome {
  int status = -1;
  std::string out, err;
};

class Rt11Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    KIT_NEED_SHARED(kFixtures / "rt11v4.rk05.zst");
    KIT_NEED_TOOL(std::system("zstd --version >/dev/null 2>&1") == 0, "zstd is not installed");
    ASSERT_EQ(shell("zstd -dcq '" + (kFixtures / "rt11v4.rk05.zst").string() + "' > sys.dsk"), 0);
    ASSERT_EQ(shell(std::string("'") + ZQSYS_PATH + "' sys.dsk >/dev/null"), 0);
    ASSERT_EQ(shell("'" + kRt11.string() + "' init work.dsk --blocks 1600 >/dev/null"), 0);
  }

  // Runs a shell command in the test's directory; its exit status.
  int shell(const std::string& command) {
    const int status = std::system(("cd '" + dir_.path().string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  // zq --batch with `arguments` on a fresh copy of the system volume, `input` its standard
  // input.
  Outcome batch(const std::string& input, const std::string& arguments) {
    kittest::writeFile(dir_ / "in.txt", input);
    Outcome o;
    o.status = shell("cp sys.dsk run.dsk && '" + kZq.string() + "' --batch " + arguments +
                     " < in.txt > out.txt 2> err.txt");
    o.out = kittest::readFile(dir_ / "out.txt");
    o.err = kittest::readFile(dir_ / "err.txt");
    return o;
  }

  kittest::ScratchFolder dir_{"rt11-headless"};
};

TEST_F(Rt11Headless, RunsEndAsTheGuestDoes) {
  // PRINT.TXT holds Cyrillic in KOI-7 as RT-11 keeps it: SO, the codes, SI.
  kittest::writeFile(dir_ / "print.txt", "\016pRIWET, mIR\017 OK\r\n");
  ASSERT_EQ(shell("'" + kRt11.string() + "' put sys.dsk print.txt"), 0);
  struct Case {
    const char* what;
    std::string input;
    std::string arguments;
    int status;
    std::string inOutput;  // a line of the standard output
    std::string error;     // the whole standard error
  } cases[] = {
      {"a command's listing", "DIR *.COM\n", "--clock 60 run.dsk", 0,
       "\nSTARTS.COM     1  01-Feb-82      STARTF.COM     1  01-Feb-82\n", ""},
      {"without the clock, CR as Return", "DIR PIP.SAV\r", "run.dsk", 0,
       "\nPIP   .SAV    23  01-Feb-82", ""},
      {"Cyrillic out", "TYPE PRINT.TXT\n", "--clock 60 run.dsk", 0, "Привет, Мир OK\n", ""},
      {"a HALT", "D 1000=0\nSTART 1000\n", "--clock 60 run.dsk", 3, "\n.D 56=0\n",
       "Halt at PC 001002\n"},
      {"a guest that never waits", "D 1000=5200\nD 1002=776\nSTART 1000\n",
       "--timeout 2 --clock 60 run.dsk", 124, "\n.D 56=0\n", "zq: timed out after 2 s\n"},
      {"a shorter idle end", "DIR PIP.SAV\n", "--idle-exit 0.3 run.dsk", 0, "\n 1 Files, 23 Blocks\n",
       ""},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const Outcome o = batch(c.input, c.arguments);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.out << o.err;
    EXPECT_NE(o.out.find(c.inOutput), std::string::npos) << c.what << "\n" << o.out;
    EXPECT_EQ(o.err, c.error) << c.what;
    // Lines end in LF alone; no escape sequence or fill reaches the text.
    EXPECT_EQ(o.out.find_first_of(std::string("\r\033\0\016\017", 5)), std::string::npos) << c.what;
    // The run ends soon after its end condition, not at some far limit.
    EXPECT_LT(took, std::chrono::seconds(20)) << c.what;
  }
}

// The typed letters reach the file as KOI-7 after SO (lower-case Cyrillic: RT-11's terminal
// input turns the codes of lower-case Latin letters, the Cyrillic capitals, into upper case).
TEST_F(Rt11Headless, CyrillicTypedIntoAFile) {
  const Outcome o = batch("COPY TT: RU.TXT\nпривет, мир\n\032", "--clock 60 run.dsk");
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  ASSERT_EQ(shell("'" + kRt11.string() + "' get run.dsk RU.TXT"), 0);
  const std::string text = kittest::readFile(dir_ / "RU.TXT");
  EXPECT_EQ(text.substr(0, 14), "\016PRIWET, MIR\r\n") << text;
}

// The README's example, run as written by a fresh shell that has zq and rt11 on its PATH,
// makes the same HELLO.SAV as the same two commands typed at zq in a terminal.
TEST_F(Rt11Headless, ReadmeBuildExample) {
  std::ifstream readme(fs::path(PROJECT_SOURCE_DIR) / "README.md");
  std::string line, example;
  while (std::getline(readme, line))
    if (line.find("printf 'MACRO") != std::string::npos) example = line;
  ASSERT_NE(example, "") << "the README has no build example";
  kittest::writeFile(dir_ / "hello.mac", kHelloSource);
  fs::copy_file(dir_ / "work.dsk", dir_ / "work0.dsk");
  const std::string path = kZq.parent_path().string() + ":" + kRt11.parent_path().string() + ":/usr/bin:/bin";
  kittest::writeFile(dir_ / "example.sh", example + "\n");
  ASSERT_EQ(shell("env -i PATH='" + path + "' sh example.sh"), 0)
      << kittest::readFile(dir_ / "build.log");
  const std::string log = kittest::readFile(dir_ / "build.log");
  EXPECT_NE(log.find("ERRORS DETECTED:  0\n"), std::string::npos) << log;
  const std::string built = kittest::readFile(dir_ / "HELLO.SAV");
  ASSERT_GT(built.size(), 512u);

  // The same at the keyboard, on a fresh work volume.
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  fs::rename(dir_ / "HELLO.SAV", dir_ / "BATCH.SAV");
  fs::rename(dir_ / "work0.dsk", dir_ / "work.dsk");
  ASSERT_EQ(shell("'" + kRt11.string() + "' put work.dsk hello.mac"), 0);
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start({kZq.string(), "--clock", "60", "sys.dsk", "work.dsk"}, 80, 25,
                         {"LANG=C.UTF-8"}, "tmux-256color", dir_.path().string()))
      << tmux.lastError();
  // Each command once the monitor's prompt stands alone on the last line written.
  const auto waitForPrompt = [&tmux] {
    for (int waited = 0; waited < 60000; waited += 100) {
      std::string screen = tmux.capture();
      while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
      if (screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n.") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  ASSERT_TRUE(tmux.waitForText(".D 56=0", 60000)) << tmux.capture();  // the start-up file's end
  for (const char* command : {"MACRO ZQ1:HELLO/OBJ:ZQ1:", "LINK ZQ1:HELLO/EXE:ZQ1:"}) {
    ASSERT_TRUE(waitForPrompt()) << tmux.capture();
    tmux.sendText(command);
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(std::string(".") + command, 20000)) << tmux.capture();
  }
  ASSERT_TRUE(waitForPrompt()) << tmux.capture();
  tmux.sendText("DIR ZQ1:HELLO.SAV");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText(" 1 Files, 2 Blocks", 20000)) << tmux.capture();
  tmux.sendKeys({"C-x"});
  ASSERT_EQ(tmux.waitForExit(10000), 0);
  ASSERT_EQ(shell("'" + kRt11.string() + "' get work.dsk HELLO.SAV"), 0);
  EXPECT_EQ(kittest::readFile(dir_ / "HELLO.SAV"), built);
}

}  // namespace
