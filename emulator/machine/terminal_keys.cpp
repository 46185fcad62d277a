#include "terminal_keys.h"

namespace zq {

std::string terminalKeyCodes(TerminalKey key, const TerminalModes& modes) {
  const int k = int(key);
  if (key <= TerminalKey::kLeft) {
    const char letter = "ABCD"[k - int(TerminalKey::kUp)];
    if (!modes.ansi) return std::string("\033") + letter;
    return std::string(modes.cursorKeysApplication ? "\033O" : "\033[") + letter;
  }
  if (key <= TerminalKey::kPf4) {
    const char letter = "PQRS"[k - int(TerminalKey::kPf1)];
    return std::string(modes.ansi ? "\033O" : "\033") + letter;
  }
  // The keypad: its character in numeric mode, a letter after ESC ? or ESC O in alternate.
  static constexpr char kNumeric[] = "0123456789.-,";
  static constexpr char kAlternate[] = "pqrstuvwxynmlM";
  const int place = k - int(TerminalKey::kKeypad0);
  if (!modes.keypadApplication) {
    if (key == TerminalKey::kKeypadEnter) return modes.ansi && modes.newLine ? "\r\n" : "\r";
    return std::string(1, kNumeric[place]);
  }
  return std::string(modes.ansi ? "\033O" : "\033?") + kAlternate[place];
}

}  // namespace zq
