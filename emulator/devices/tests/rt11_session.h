// RT-11 on DEC devices in zq, in a tmux pane as a user runs it: start zq with options, wait
// for the prompt, type commands and read what came back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_files.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "tmux_driver.h"

namespace dectest {

namespace fs = std::filesystem;

inline const fs::path kRt11Fixtures = kittest::sharedFolder() / "fixtures" / "rt11";

class Rt11Session : public ::testing::Test {
 protected:
  void SetUp() override {
    KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  }

  // The V4.00C RK05 distribution unpacked as `name` in the test's folder; empty if absent
  // (the caller's KIT_NEED_SHARED has then skipped or failed the test).
  fs::path unpackV4Rk05(const std::string& name) {
    const fs::path packed = kRt11Fixtures / "rt11v4.rk05.zst";
    const fs::path image = dir_ / name;
    const std::string command = "zstd -dcq " + packed.string() + " > " + image.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    return image;
  }
  static bool zstdPresent() { return std::system("zstd --version >/dev/null 2>&1") == 0; }

  bool startZq(const std::vector<std::string>& arguments) {
    tmux = std::make_unique<tmuxtest::TmuxSession>();
    std::vector<std::string> argv = {ZQ_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tmux->start(argv, 80, 25, {"LANG=C.UTF-8"}, "tmux-256color", dir_.path().string());
  }

  // Whether the monitor's prompt stands alone on the last line written of `screen`.
  static bool showsPrompt(std::string screen) {
    while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
    return screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n.";
  }
  // Waits until the monitor's prompt stands alone on the last line written.
  bool waitForPrompt(int timeoutMs = 60000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      if (showsPrompt(tmux->capture())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  static int count(const std::string& screen, const std::string& text) {
    int n = 0;
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
      ++n;
    return n;
  }
  // Types a command line, waits for its echo and then for the prompt to come back. The echo
  // is looked for in the pane's history too: a command that lists many files scrolls it off.
  // zq's screen scrolls below its status line, so what scrolls off there reaches no history:
  // a command whose output takes its echo off the screen between two looks is seen done by
  // a changed screen that ends with the prompt again.
  void command(const std::string& line, int timeoutMs = 60000) {
    const int before = count(tmux->capture(true), "." + line);
    const std::string screenBefore = tmux->capture();
    tmux->sendText(line);
    tmux->sendKeys({"Enter"});
    for (int waited = 0; count(tmux->capture(true), "." + line) == before; waited += 50) {
      const std::string screen = tmux->capture();
      if (screen != screenBefore && showsPrompt(screen)) break;
      ASSERT_LT(waited, timeoutMs) << line << "\n" << tmux->capture();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(waitForPrompt(timeoutMs)) << line << "\n" << tmux->capture();
  }
  // Types lines into a file with COPY TT: (ended by Ctrl-Z).
  void typeFile(const std::string& name, const std::vector<std::string>& lines) {
    tmux->sendText("COPY TT: " + name);
    tmux->sendKeys({"Enter"});
    for (const std::string& line : lines) {
      tmux->sendText(line);
      tmux->sendKeys({"Enter"});
    }
    tmux->sendKeys({"C-z"});
    ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  }
  // The screen after the last occurrence of `line` typed at the prompt.
  std::string after(const std::string& line) {
    const std::string screen = tmux->capture();
    const size_t at = screen.rfind("." + line);
    return at == std::string::npos ? std::string() : screen.substr(at + line.size() + 1);
  }
  // Leaves zq with Ctrl-X and waits for it to end.
  void quit() {
    tmux->sendKeys({"C-x"});
    EXPECT_EQ(tmux->waitForExit(10000), 0);
  }

  kittest::ScratchFolder dir_{"rt11-on-dec"};
  // The pane of the run; startZq opens a new one for each run.
  std::unique_ptr<tmuxtest::TmuxSession> tmux;
};

}  // namespace dectest
