// What a program needs of the terminal: a Screen to draw on and the PC keyboard service.
// TerminalConsole (terminal_console.h) shows the Screen through ncursesw and decodes the
// terminal's input; HeadlessConsole drives the same programs from a queue of keys in tests.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>

#include "keys.h"
#include "screen.h"

namespace term {

class Console {
 public:
  virtual ~Console() = default;
  virtual Screen& screen() = 0;

  // Is a key waiting? Cheap enough to call very often (no system call on most calls).
  virtual bool keyWaiting() = 0;
  // Shows the screen, then waits for and takes the next key.
  virtual Key readKey() = 0;
  // Waits at most `ms` milliseconds for a key to be waiting (showing the screen first);
  // true if one is. Lets a program that idles block instead of spinning.
  virtual bool waitForKey(int ms) = 0;
  // Shift state of the last key taken (ShiftBits).
  virtual uint8_t shiftState() = 0;
  // Shows what changed on the screen since the last refresh (and rings pending bells).
  virtual void refresh() = 0;
  // The keypad's application mode on the terminal (its keys then send their own codes, which
  // the key decoder gives as keypad keys) or its numeric mode (the default).
  virtual void setApplicationKeypad(bool) {}
};

// Thrown by HeadlessConsole::readKey when the script has no keys left: a test that reads
// more keys than it scripted ends instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("headless console: no scripted keys left") {}
};

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(int rows = 25) : screen_(rows) {}
  Screen& screen() override { return screen_; }
  bool keyWaiting() override { return !keys_.empty(); }
  Key readKey() override;
  bool waitForKey(int) override { return !keys_.empty(); }
  uint8_t shiftState() override { return shifts_; }
  void refresh() override { ++refreshes_; }
  void setApplicationKeypad(bool on) override { applicationKeypad_ = on; }

  void push(Key k) { keys_.push_back(k); }
  void push(uint16_t code, uint8_t shifts = 0) { keys_.push_back(Key{code, shifts}); }
  size_t pending() const { return keys_.size(); }
  int refreshes() const { return refreshes_; }
  bool applicationKeypad() const { return applicationKeypad_; }

 private:
  Screen screen_;
  std::deque<Key> keys_;
  uint8_t shifts_ = 0;
  int refreshes_ = 0;
  bool applicationKeypad_ = false;
};

}  // namespace term
