// RT-11's keyboard monitor in zq in a tmux pane, as a user types at it: wait for the prompt,
// type a command and wait for the prompt to come back, answer a question, read what a
// command printed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tmux_driver.h"

namespace dectest {

class Rt11Prompt {
 public:
  explicit Rt11Prompt(tmuxtest::TmuxSession& tmux) : tmux_(tmux) {}

  // True once the monitor's prompt stands alone on the last line written.
  bool waitForPrompt(int timeoutMs = 60000) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      std::string screen = tmux_.capture();
      while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
      if (screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n.") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // A question a command asks, and the answer typed to it.
  struct Answer {
    std::string question;
    std::string answer;
  };

  // Types `line`, waits for its echo, answers its questions in turn, and waits for the prompt.
  void command(const std::string& line, const std::vector<Answer>& answers = {}) {
    const int before = count(tmux_.capture(), "." + line);
    tmux_.sendText(line);
    tmux_.sendKeys({"Enter"});
    for (int waited = 0; count(tmux_.capture(), "." + line) == before; waited += 50) {
      ASSERT_LT(waited, 20000) << line << "\n" << tmux_.capture();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const Answer& a : answers) {
      const std::string asked = a.question + " " + a.answer;
      const int answered = count(tmux_.capture(), asked);
      for (int waited = 0; !endsWith(tmux_.capture(), a.question); waited += 50) {
        ASSERT_LT(waited, 30000) << line << "\n" << tmux_.capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      tmux_.sendText(a.answer);
      tmux_.sendKeys({"Enter"});
      for (int waited = 0; count(tmux_.capture(), asked) == answered; waited += 50) {
        ASSERT_LT(waited, 20000) << line << "\n" << tmux_.capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    ASSERT_TRUE(waitForPrompt()) << line << "\n" << tmux_.capture();
  }

  // The screen after the last time `line` was typed at the prompt.
  std::string after(const std::string& line) {
    const std::string screen = tmux_.capture();
    const size_t at = screen.rfind("." + line);
    return at == std::string::npos ? std::string() : screen.substr(at + line.size() + 1);
  }

  // True when the last text on the screen is `text`.
  static bool endsWith(std::string screen, const std::string& text) {
    while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) screen.pop_back();
    return screen.size() >= text.size() && screen.compare(screen.size() - text.size(), text.size(), text) == 0;
  }

  static int count(const std::string& screen, const std::string& text) {
    int n = 0;
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
      ++n;
    return n;
  }

 private:
  tmuxtest::TmuxSession& tmux_;
};

}  // namespace dectest
