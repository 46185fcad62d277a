// The tmux driver itself, on a plain shell script: what other folders' end-to-end tests
// rely on (text read back, keys typed, exit status and signal collected).
#include "tmux_driver.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "shared_folder.h"

namespace {

TEST(TmuxDriver, TypesReadsBackAndCollectsTheExitStatus) {
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  tmuxtest::TmuxSession tmux;
  // The script prints its size and LANG, so one line of text checks the 72 by 20 pane and the
  // default environment of start().
  ASSERT_TRUE(tmux.start({"sh", "-c", "echo \"ready $(tput cols)x$(tput lines) $LANG\"; read a; "
                                      "echo \"got [$a]\"; exit 7"},
                         72, 20))
      << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("ready 72x20 C.UTF-8")) << tmux.capture();
  // The script is still blocked in `read a` here, so there can be no status yet.
  EXPECT_FALSE(tmux.exitStatus().has_value());
  ASSERT_TRUE(tmux.sendText("ёж"));
  ASSERT_TRUE(tmux.sendKeys({"Enter"}));
  // The brackets tell the script's answer from the terminal's own echo of the typed letters.
  ASSERT_TRUE(tmux.waitForText("got [ёж]")) << tmux.capture();
  EXPECT_EQ(tmux.waitForExit(), 7);
  EXPECT_NE(tmux.capture(true).find("ready 72x20"), std::string::npos);
}

// pressAndSettle returns with the key's effect on the screen, in both of its steps.
TEST(TmuxDriver, PressAndSettleWaitsForWhatTheKeyDraws) {
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  tmuxtest::TmuxSession tmux;
  // The final sleep keeps the program alive, so its end cannot alter the pane while
  // pressAndSettle() watches it.
  ASSERT_TRUE(tmux.start({"sh", "-c", "echo ready; read a; echo \"got [$a]\"; echo second; "
                                      "sleep 30"}))
      << tmux.lastError();
  ASSERT_TRUE(tmux.waitForText("ready")) << tmux.capture();
  ASSERT_TRUE(tmux.sendText("x"));
  ASSERT_TRUE(tmux.pressAndSettle("Enter"));
  const std::string screen = tmux.capture();
  // Finding both lines together shows that the wait did not stop after the first echo.
  EXPECT_NE(screen.find("got [x]\nsecond"), std::string::npos) << screen;
}

TEST(TmuxDriver, ReportsAProgramEndedByASignal) {
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  tmuxtest::TmuxSession tmux;
  // Run without a shell, so the pane's process id is that of sleep itself and the signal below
  // reaches it directly.
  ASSERT_TRUE(tmux.start({"sleep", "30"})) << tmux.lastError();
  const int pid = tmux.panePid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // SIGTERM is 15, so the expected value is 143.
  EXPECT_EQ(tmux.waitForExit(), 128 + SIGTERM);
}

TEST(TmuxDriver, WaitForTextGivesUpAfterItsTimeout) {
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  tmuxtest::TmuxSession tmux;
  // The program outlasts both short waits below, so each can end only by its timeout; the
  // destructor then kills the server without waiting out the 30 seconds.
  ASSERT_TRUE(tmux.start({"sh", "-c", "echo nothing here; sleep 30"})) << tmux.lastError();
  EXPECT_FALSE(tmux.waitForText("never shown", 300));
  EXPECT_FALSE(tmux.waitForExit(100).has_value());
}

}  // namespace
