// The VT100's reading of what it receives in ANSI mode, one character at a time: text,
// control codes, escape sequences (ESC, intermediates 040-057, a final 060-0176) and control
// sequences (ESC [, a private marker 074-077, numeric parameters separated by ";",
// intermediates, a final 0100-0176). It only tells what arrived; AnsiDisplay and BatchText
// decide what it means.
//
// As on a VT100: a control code inside a sequence takes effect at once and the sequence goes
// on (CAN and SUB end it, ESC starts a new one); DEL and NUL are ignored everywhere; a
// sequence that breaks the syntax (a marker after a digit, ":") is read to its final
// character and reported as malformed, so that none of it is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zq {

struct AnsiEvent {
  enum class Kind {
    kNone,             // nothing complete yet (or an ignored character)
    kText,             // `final` is a character to show (040-0176)
    kControl,          // `final` is a control code (001-037 but ESC, NUL)
    kEscape,           // ESC, `intermediates`, `final`
    kControlSequence,  // ESC [, `marker`, the parameters, `intermediates`, `final`
  };
  static constexpr int kMaxParameters = 16;

  Kind kind = Kind::kNone;
  uint8_t final = 0;
  char marker = 0;            // the private marker ("?" for DEC's modes), 0 for none
  std::string intermediates;  // 040-057, in order
  bool malformed = false;     // a control sequence that broke the syntax: to be ignored
  int count = 0;              // parameters given (an empty one counts: "1;" is two)
  std::array<int, kMaxParameters> parameters{};  // missing or empty ones are 0

  // Parameter `i`, or `fallback` when it is missing or 0 (a VT100 takes 0 as the default).
  int parameter(int i, int fallback) const {
    const int value = i < count ? parameters[size_t(i)] : 0;
    return value == 0 ? fallback : value;
  }
};

class AnsiParser {
 public:
  // One character (0-0177) from the guest.
  AnsiEvent put(uint8_t ch);
  // Back to text (a sequence half read is forgotten).
  void reset() { state_ = State::kText; }
  bool inSequence() const { return state_ != State::kText; }

 private:
  enum class State { kText, kEscape, kControlSequence };
  void begin(State state);

  State state_ = State::kText;
  AnsiEvent building_;
  bool digitSeen_ = false;  // a parameter character was read (a marker is then malformed)
  int index_ = -1;          // the parameter being read, -1 before the first
};

}  // namespace zq
