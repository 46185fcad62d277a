// Drives a program in a detached tmux pane, for end-to-end tests of full-screen programs:
// start it at a given size, type at it, read the pane back as text and collect its exit
// status. Each TmuxSession runs its own tmux server on a private socket, so tests may run
// in parallel and never touch a user's tmux; the destructor kills that server.
//
//   tmuxtest::TmuxSession tmux;
//   KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
//   ASSERT_TRUE(tmux.start({KOVA_PATH, "a.dsk"}, 80, 25)) << tmux.lastError();
//   ASSERT_TRUE(tmux.waitForText("KOVA")) << tmux.capture();
//   tmux.sendKeys({"Tab", "F10"});      // tmux key names: Enter Escape Tab BSpace F1..F12
//   tmux.sendText("Привет");            // Up Down Left Right Home End PPage NPage IC DC
//   auto status = tmux.waitForExit();   // C-x (Ctrl-X), M-q (Alt-Q), S-F1 ...
//
// In CMake, link the library `tmux_driver` (it is defined in platform/terminal/tests, which
// is added before the other folders):
//   if(TARGET tmux_driver)
//     kit_add_tests(my_e2e_tests SOURCES my_e2e_test.cpp LIBS tmux_driver)
//     target_compile_definitions(my_e2e_tests PRIVATE MY_PROGRAM="$<TARGET_FILE:my_program>")
//     add_dependencies(my_e2e_tests my_program)
//   endif()
// and skip when available() is false (KIT_NEED_TOOL of testing/shared_folder.h: under CI
// it fails instead).
//
// Timing: a terminal cannot tell Esc followed at once by a key from Alt with that key, and
// the programs read ESC + q within 75 ms as Alt-Q. Send Escape on its own and wait for its
// effect (waitForText) before the next key.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tmuxtest {

class TmuxSession {
 public:
  // Is a tmux program on the PATH?
  static bool available();

  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts argv (run directly, no shell: pass {"sh", "-c", "..."} for one) in a pane of
  // cols x rows. `env` holds NAME=value settings for the program; `term` is the TERM it
  // sees (tmux-256color has 16 colours and more, screen has 8); `dir` is its working
  // directory (empty: the test's own). The pane stays after the program ends, so its last
  // screen and its exit status can still be read. False (see lastError) if tmux failed.
  bool start(const std::vector<std::string>& argv, int cols = 80, int rows = 25,
             const std::vector<std::string>& env = {"LANG=C.UTF-8"},
             const std::string& term = "tmux-256color", const std::string& dir = "");

  // Sends keys by their tmux names ("Escape", "F10", "C-x", "M-q", "Up", "a").
  bool sendKeys(const std::vector<std::string>& keys);
  // Types a text literally (UTF-8).
  bool sendText(const std::string& utf8);

  // The visible pane as UTF-8 text, one line per row, trailing blanks removed. With
  // `withHistory` the lines scrolled off the top come first (tmux scrolls the pane by one
  // line when it notes a program's end, so read a finished program's screen that way).
  std::string capture(bool withHistory = false);
  // The visible pane with SGR escape sequences for colours and attributes.
  std::string captureWithAttributes();

  // Polls the pane until `text` appears in it; false after timeoutMs.
  bool waitForText(const std::string& text, int timeoutMs = 5000);
  // Sends one key (as sendKeys) and waits until the pane, attributes included, has changed
  // and then stopped changing for a moment: a program that drops keys typed while a
  // command runs gets the next key only when it waits for one again, and a command that
  // draws in steps (an emptied panel, then the list) has finished drawing. False if the
  // key could not be sent; a key that changes nothing costs three seconds.
  bool pressAndSettle(const std::string& key);
  // Polls until the program has ended; its exit status, or 128 + the signal that ended it.
  // Nothing if it still runs after timeoutMs.
  std::optional<int> waitForExit(int timeoutMs = 5000);
  // The exit status if the program has ended (as waitForExit), nothing while it runs.
  std::optional<int> exitStatus();
  // The process id of the program in the pane (0 if unknown).
  int panePid();

  const std::string& socketName() const { return socket_; }
  const std::string& lastError() const { return error_; }

 private:
  // Runs tmux with the private socket and `args`; its standard output in `out`.
  bool tmux(const std::vector<std::string>& args, std::string* out = nullptr);

  std::string socket_;
  std::string error_;
  bool started_ = false;
};

}  // namespace tmuxtest
