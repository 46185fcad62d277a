// The codes the console's cursor keys, PF keys and keypad send, by the terminal's modes, as
// a VT100 sends them (in VT52 mode as a VT52 does):
//
//                      VT52 mode             ANSI mode
//   cursor keys        ESC A ... ESC D       ESC [ A ... ESC [ D; ESC O A ... after ESC [ ? 1 h
//   PF1-PF4            ESC P ... ESC S       ESC O P ... ESC O S
//   keypad, numeric    0-9 . - , and CR (CR LF in ANSI new-line mode)
//   keypad, alternate  ESC ? p ... ESC ? y,  ESC O p ... ESC O y, ESC O n, ESC O m, ESC O l,
//                      ESC ? n, m, l, M      ESC O M (after ESC =, until ESC >)
#pragma once

#include <string>

namespace zq {

enum class TerminalKey {
  kUp, kDown, kRight, kLeft,
  kPf1, kPf2, kPf3, kPf4,
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4,
  kKeypad5, kKeypad6, kKeypad7, kKeypad8, kKeypad9,
  kKeypadPoint, kKeypadMinus, kKeypadComma, kKeypadEnter,
};

struct TerminalModes {
  bool ansi = false;                   // ANSI mode (ESC <), else VT52 mode
  bool cursorKeysApplication = false;  // ANSI mode's ESC [ ? 1 h
  bool keypadApplication = false;      // ESC =
  bool newLine = false;                // ANSI mode's ESC [ 20 h: Return sends CR LF
};

std::string terminalKeyCodes(TerminalKey key, const TerminalModes& modes);

}  // namespace zq
