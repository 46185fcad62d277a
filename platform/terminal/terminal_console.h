// The Console on a real terminal: the Screen shown through ncursesw in the terminal's
// top-left corner, and the terminal's input decoded into PC key codes.
//
//   std::string error;
//   auto console = term::TerminalConsole::open({.program = "kova", .rows = 0}, error);
//   if (!console) { fprintf(stderr, "%s\n", error.c_str()); return 1; }
//   ... draw on console->screen(), read keys with console->readKey() ...
//   console->close();  // the terminal is back; the program may print to stdout now
//
// Only one TerminalConsole is open at a time. The terminal is restored by close(), by the
// destructor, at exit(), and when the program is ended by any signal whose default action
// ends it (SIGTERM, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, the real-time signals, a crash, ...)
// unless the program ignores or handles that signal itself (SIGTERM, SIGHUP, SIGQUIT and
// SIGABRT and the faults restore it even then). While it is open SIGXFSZ is ignored: a
// write past the file-size limit fails with EFBIG instead of ending the program. Opening
// sets the LC_CTYPE locale (the environment's if it is UTF-8, else C.UTF-8); nothing else
// of the locale changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console.h"
#include "key_decoder.h"
#include "palette.h"

namespace term {

enum class InputMode {
  kRaw,          // every key arrives, Ctrl-C and Ctrl-Z included (kova)
  kBreakSignal,  // Ctrl-C raises SIGINT, the break key; every other key arrives (zq)
};

struct TerminalOptions {
  const char* program = "";  // named at the start of error messages
  int rows = 25;             // rows of the Screen; 0: the terminal's height
  int minRows = 24;          // with rows 0, the fewest rows the program works with
  InputMode input = InputMode::kRaw;
};

// Registers `hook` to run when a signal ends the program while a TerminalConsole is open,
// before the terminal is put back (to remove a half-written file, say). It runs inside a
// signal handler: only async-signal-safe calls. Up to 8 hooks; false when full.
bool atFatalSignal(void (*hook)());

// Sets the work to do before a request to end the program (a signal sent to it: SIGTERM,
// SIGHUP, SIGINT, ...) or the loss of its terminal takes effect, when it comes while
// readKey waits for a key: the work runs as ordinary code, outside the signal handler,
// then the program ends as it would have (the fatal-signal hooks too). At any other moment
// such a signal ends the program at once, as before.
void atEndingRequest(void (*work)());

class TerminalConsole : public Console {
 public:
  static constexpr int kRefreshIntervalMs = 20;  // refreshIfDue: at most 50 a second
  static constexpr int kPollIntervalMs = 4;      // keyWaiting asks the terminal this often

  // Opens the terminal of the standard input and output (or /dev/tty when they are
  // redirected). When there is none, when it is narrower than 80 columns or has too few
  // rows, or when its type or a UTF-8 locale is missing, returns null and a one-line
  // `error` ("program: ..."), and the terminal has not been touched.
  static std::unique_ptr<TerminalConsole> open(const TerminalOptions& options,
                                               std::string& error);
  // open(), or the error on the standard error and exit status 1.
  static std::unique_ptr<TerminalConsole> openOrExit(const TerminalOptions& options);

  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  Screen& screen() override { return screen_; }
  // No system call on most calls: the terminal is polled at most every kPollIntervalMs.
  bool keyWaiting() override;
  // Refreshes, then blocks until a key comes.
  Key readKey() override;
  // Refreshes, then blocks at most `ms` for a key; true if one is waiting. Returns early,
  // false, when a signal arrives (the break key), so the caller can look at it at once.
  bool waitForKey(int ms) override;
  uint8_t shiftState() override { return shifts_; }
  // Sends DECKPAM (ESC =) or DECKPNM (ESC >); close() leaves the keypad numeric again.
  void setApplicationKeypad(bool on) override;
  // Shows what changed on the Screen, places or hides the cursor, rings pending bells.
  void refresh() override;
  // refresh() if the last one was kRefreshIntervalMs ago or more; true if it refreshed.
  // Costs no system call when it is not yet due.
  bool refreshIfDue();

  ColourDepth colourDepth() const { return depth_; }
  bool hasColours() const { return depth_ != ColourDepth::kMonochrome; }

  // Puts the terminal back as it was. Afterwards nothing is drawn or read any more; the
  // program may write to its standard output. Safe to call more than once.
  void close();
  bool isOpen() const { return open_; }

 private:
  struct Terminal;  // the ncurses screen and the file descriptors
  TerminalConsole(int rows, std::unique_ptr<Terminal> terminal, ColourDepth depth);

  // Reads what the terminal has sent, waiting at most timeoutMs (-1: no limit). False if
  // the wait was cut short by a signal.
  bool pollInput(int timeoutMs);
  void handleSignals();
  [[noreturn]] void hangUp();

  Screen screen_;
  std::unique_ptr<Terminal> terminal_;
  ColourDepth depth_;
  KeyDecoder decoder_;
  std::vector<Cell> shown_;  // what the terminal shows, to send only what changed
  uint64_t shownRevision_ = ~uint64_t(0);
  int shownCursorColumn_ = 0, shownCursorRow_ = 0;
  int shownCursorVisible_ = -1;
  int64_t lastPollMs_ = -1000;
  int64_t lastRefreshMs_ = -1000;
  uint8_t shifts_ = 0;
  bool open_ = true;
  bool applicationKeypad_ = false;
};

}  // namespace term
