// The renderer and the key decoder on a real terminal: termdemo in a tmux pane.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/wait.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "host_files.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "tmux_driver.h"

namespace {

// termdemo, then its exit status and the terminal's settings, in the same pane.
std::vector<std::string> demoThenStty(const std::vector<std::string>& args = {}) {
  // The shell shares the terminal's process group: it must outlive a Ctrl-C as SIGINT.
  std::string command = "trap : INT; \"$0\"";
  for (const auto& a : args) command += " " + a;
  command += "; echo \"status=$?\"; stty -a";
  return {"sh", "-c", command, TERMDEMO_PATH};
}

// After termdemo: the shell's screen is back (the demo's alternate screen is gone) and the
// terminal is in its ordinary line mode again.
void expectTerminalRestored(tmuxtest::TmuxSession& tmux) {
  ASSERT_TRUE(tmux.waitForText("werase", 20000)) << tmux.capture(true);
  const std::string after = tmux.capture(true);
  EXPECT_EQ(after.find("Кириллица"), std::string::npos) << after;
  EXPECT_NE(after.find(" icanon"), std::string::npos) << after;
  EXPECT_EQ(after.find("-icanon"), std::string::npos) << after;
  EXPECT_EQ(after.find("-echo "), std::string::npos) << after;
  EXPECT_EQ(after.find("-isig"), std::string::npos) << after;
}

// With no terminal at all (a new session, so no /dev/tty either) the program is refused with
// one line on the standard error.
TEST(Termdemo, WithoutATerminalSaysSoAndEnds) {
  KIT_NEED_TOOL(std::system("command -v setsid > /dev/null") == 0, "setsid is not installed");
  const kittest::ScratchFolder dir("termdemo");
  const std::string err = (dir / "err.txt").string();
  const std::string command = std::string("setsid -w '") + TERMDEMO_PATH +
                              "' < /dev/null > /dev/null 2> '" + err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(kittest::readFile(err), "termdemo: needs a terminal\n");
}

#define SKIP_WITHOUT_TMUX() \
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed")

TEST(TermdemoInTmux, DrawsTheScreenShowsKeysAndRestoresTheTerminal) {
  SKIP_WITHOUT_TMUX();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(demoThenStty(), 80, 25)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Нажмите клавишу")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_NE(screen.find("Кириллица: АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╔══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("═╗"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╚══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("═╝"), std::string::npos) << screen;
  EXPECT_NE(screen.find("║ Рамки"), std::string::npos) << screen;
  EXPECT_NE(screen.find("☺☻♥♦"), std::string::npos) << screen;

  ASSERT_TRUE(tmux.sendText("й"));
  EXPECT_TRUE(tmux.waitForText("код 10A9  скан 10  символ A9  сдвиги 00")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"M-q"}));
  EXPECT_TRUE(tmux.waitForText("код 1000  скан 10  символ 00  сдвиги 08")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"C-Up"}));
  EXPECT_TRUE(tmux.waitForText("код 8D00  скан 8D  символ 00  сдвиги 04")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"C-c"}));  // a key in raw mode
  EXPECT_TRUE(tmux.waitForText("код 2E03  скан 2E  символ 03  сдвиги 04")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"F10"}));
  ASSERT_TRUE(tmux.waitForText("status=0")) << tmux.capture(true);
  EXPECT_NE(tmux.capture(true).find("termdemo: 5 keys, the terminal is back"), std::string::npos);
  expectTerminalRestored(tmux);
}

TEST(TermdemoInTmux, EscAloneQuits) {
  SKIP_WITHOUT_TMUX();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start({TERMDEMO_PATH}, 80, 25)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Нажмите клавишу")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"Escape"}));
  EXPECT_EQ(tmux.waitForExit(), 0) << tmux.capture(true);
}

// The same screen on terminals of 16, 8 and no colours.
struct Depth {
  const char* term;
  const char* label;    // what termdemo reports
  const char* shown;    // an SGR sequence that must be in the pane
  const char* absent;   // one that must not
};

class TermdemoColours : public ::testing::TestWithParam<Depth> {};

TEST_P(TermdemoColours, MapsPcColoursToTheTerminals) {
  SKIP_WITHOUT_TMUX();
  const Depth& d = GetParam();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start({TERMDEMO_PATH}, 80, 25, {"LANG=C.UTF-8"}, d.term)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText(d.label)) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Кириллица: АБВГД"), std::string::npos) << tmux.capture();
  const std::string colours = tmux.captureWithAttributes();
  EXPECT_NE(colours.find(d.shown), std::string::npos) << colours;
  EXPECT_EQ(colours.find(d.absent), std::string::npos) << colours;
  ASSERT_TRUE(tmux.sendKeys({"F10"}));
  EXPECT_EQ(tmux.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TermdemoColours,
    ::testing::Values(
        // 16 colours: PC light blue (9) is bright blue, white on blue the panels' colours.
        Depth{"tmux-256color", "цвета: 16", "\x1b[94m\x1b[40m 9 ", "\x1b[1m"},
        // 8 colours: bright foregrounds in bold, no bright colour codes.
        Depth{"screen", "цвета: 8", "\x1b[1m", "\x1b[94m"},
        // none: light backgrounds in reverse video, no colours at all.
        Depth{"vt100", "цвета: нет", "\x1b[7m", "\x1b[44m"}),
    [](const auto& info) {
      std::string n = info.param.term;
      for (char& ch : n)
        if (!std::isalnum(uint8_t(ch))) ch = '_';
      return n;
    });

// A locale that names no UTF-8 character set: the output is UTF-8 all the same.
TEST(TermdemoInTmux, NonUtf8LocaleStillGetsUtf8) {
  SKIP_WITHOUT_TMUX();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start({TERMDEMO_PATH}, 80, 25, {"LANG=C", "LC_ALL=C"})) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Кириллица: АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")) << tmux.capture();
  ASSERT_TRUE(tmux.sendText("Ж"));
  EXPECT_TRUE(tmux.waitForText("код 2786")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"Escape"}));
  EXPECT_EQ(tmux.waitForExit(), 0);
}

// Terminals the programs cannot use: one line on the standard error, exit status 1, and
// the terminal as it was.
struct Refusal {
  const char* name;
  int cols, rows;
  std::vector<std::string> args;
  const char* term;
  const char* message;  // its start (a narrow pane wraps it)
};

class TermdemoRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(TermdemoRefused, BeforeAnythingIsDrawn) {
  SKIP_WITHOUT_TMUX();
  const Refusal& r = GetParam();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(demoThenStty(r.args), r.cols, r.rows, {"LANG=C.UTF-8"}, r.term))
      << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("status=1")) << tmux.capture(true);
  const std::string text = tmux.capture(true);
  EXPECT_EQ(text.find("termdemo: "), 0u) << text;  // nothing was drawn before it
  EXPECT_NE(text.find(r.message), std::string::npos) << text;
  expectTerminalRestored(tmux);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TermdemoRefused,
    ::testing::Values(
        Refusal{"narrow", 79, 25, {}, "tmux-256color",
                "termdemo: the terminal has 79 columns and 25 rows; it needs at least 80"},
        Refusal{"too_few_rows_for_25", 80, 24, {}, "tmux-256color",
                "termdemo: the terminal has 80 columns and 24 rows; it needs at least 80 "
                "columns\nand 25 rows"},
        Refusal{"too_few_rows_for_its_height", 100, 23, {"--rows", "0"}, "tmux-256color",
                "it needs at least 80 columns and 24 rows"},
        Refusal{"unknown_type", 80, 25, {}, "nosuchterm", "termdemo: unknown terminal type nosuchterm"},
        Refusal{"no_cursor_addressing", 80, 25, {}, "dumb",
                "termdemo: the terminal dumb cannot place its cursor"}),
    [](const auto& info) { return std::string(info.param.name); });

int termdemoPid(tmuxtest::TmuxSession& tmux) {
  std::smatch m;
  const std::string screen = tmux.capture();
  return std::regex_search(screen, m, std::regex("pid ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

bool fileExists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

// However the program ends, the terminal comes back: any signal whose default action ends
// it, or exit() called with the console still open (a fatal error). A signal also runs the
// program's own clean-up (termdemo's removes its scratch file).
struct Ending {
  const char* name;
  int signal;         // sent to termdemo, or 0
  const char* key;    // typed, when no signal is sent
};

class TermdemoEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TermdemoEnding, RestoresTheTerminal) {
  SKIP_WITHOUT_TMUX();
  const Ending& e = GetParam();
  const kittest::ScratchFolder dir("termdemo");
  const std::string scratch = (dir / "scratch").string();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(demoThenStty({"--scratch", scratch}), 80, 25)) << tmux.lastError();
  // Generous waits: thirteen of these run side by side with the rest of the suite.
  ASSERT_TRUE(tmux.waitForText("Нажмите клавишу", 20000)) << tmux.capture();
  ASSERT_TRUE(fileExists(scratch));
  if (e.signal) {
    const int pid = termdemoPid(tmux);
    ASSERT_GT(pid, 0) << tmux.capture();
    ASSERT_EQ(kill(pid, e.signal), 0);
  } else {
    ASSERT_TRUE(tmux.sendKeys({e.key}));
  }
  const std::string status = "status=" + std::to_string(e.signal ? 128 + e.signal : 3);
  ASSERT_TRUE(tmux.waitForText(status, 20000)) << tmux.capture(true);
  expectTerminalRestored(tmux);
  if (e.signal) {
    EXPECT_FALSE(fileExists(scratch));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TermdemoEnding,
    ::testing::Values(Ending{"sigterm", SIGTERM, nullptr}, Ending{"sighup", SIGHUP, nullptr},
                      Ending{"sigabrt", SIGABRT, nullptr}, Ending{"sigpipe", SIGPIPE, nullptr},
                      Ending{"sigalrm", SIGALRM, nullptr}, Ending{"sigusr1", SIGUSR1, nullptr},
                      Ending{"sigusr2", SIGUSR2, nullptr}, Ending{"sigxcpu", SIGXCPU, nullptr},
                      Ending{"sigvtalrm", SIGVTALRM, nullptr},
                      Ending{"sigprof", SIGPROF, nullptr}, Ending{"sigsys", SIGSYS, nullptr},
                      Ending{"sigrtmin", SIGRTMIN, nullptr}, Ending{"exit", 0, "F9"}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGXFSZ does not end it: a write past the file-size limit is to fail as a write, so the
// program can say so and go on.
TEST(TermdemoInTmux, IgnoresTheFileSizeSignal) {
  SKIP_WITHOUT_TMUX();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(demoThenStty(), 80, 25)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Нажмите клавишу")) << tmux.capture();
  const int pid = termdemoPid(tmux);
  ASSERT_GT(pid, 0) << tmux.capture();
  ASSERT_EQ(kill(pid, SIGXFSZ), 0);
  ASSERT_TRUE(tmux.sendText("й"));
  EXPECT_TRUE(tmux.waitForText("код 10A9")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"F10"}));
  ASSERT_TRUE(tmux.waitForText("status=0")) << tmux.capture(true);
  expectTerminalRestored(tmux);
}

TEST(TermdemoInTmux, BreakModeTurnsCtrlCIntoSigintAndKeepsCtrlZAsAKey) {
  SKIP_WITHOUT_TMUX();
  tmuxtest::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(demoThenStty({"--break"}), 80, 25)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("Ctrl-C: SIGINT")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"C-c"}));
  EXPECT_TRUE(tmux.waitForText("SIGINT: 1")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"C-z"}));
  EXPECT_TRUE(tmux.waitForText("код 2C1A  скан 2C  символ 1A  сдвиги 04")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"C-\\"}));
  EXPECT_TRUE(tmux.waitForText("код 2B1C")) << tmux.capture();
  ASSERT_TRUE(tmux.sendKeys({"Escape"}));
  ASSERT_TRUE(tmux.waitForText("status=0")) << tmux.capture(true);
  expectTerminalRestored(tmux);
}

}  // namespace
