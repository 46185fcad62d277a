// The codes of the terminal's cursor keys, PF keys and keypad in each of its modes.
#include <gtest/gtest.h>

#include "terminal_keys.h"

namespace {

using zq::TerminalKey;

TEST(TerminalKeys, CodesInEveryMode) {
  struct Case {
    TerminalKey key;
    // VT52 numeric, VT52 alternate, ANSI numeric with cursor keys ESC [, ANSI alternate with
    // cursor keys ESC O
    const char* vt52;
    const char* vt52Alternate;
    const char* ansi;
    const char* ansiApplication;
  } cases[] = {
      {TerminalKey::kUp, "\033A", "\033A", "\033[A", "\033OA"},
      {TerminalKey::kDown, "\033B", "\033B", "\033[B", "\033OB"},
      {TerminalKey::kRight, "\033C", "\033C", "\033[C", "\033OC"},
      {TerminalKey::kLeft, "\033D", "\033D", "\033[D", "\033OD"},
      {TerminalKey::kPf1, "\033P", "\033P", "\033OP", "\033OP"},
      {TerminalKey::kPf2, "\033Q", "\033Q", "\033OQ", "\033OQ"},
      {TerminalKey::kPf3, "\033R", "\033R", "\033OR", "\033OR"},
      {TerminalKey::kPf4, "\033S", "\033S", "\033OS", "\033OS"},
      {TerminalKey::kKeypad0, "0", "\033?p", "0", "\033Op"},
      {TerminalKey::kKeypad1, "1", "\033?q", "1", "\033Oq"},
      {TerminalKey::kKeypad5, "5", "\033?u", "5", "\033Ou"},
      {TerminalKey::kKeypad7, "7", "\033?w", "7", "\033Ow"},
      {TerminalKey::kKeypad9, "9", "\033?y", "9", "\033Oy"},
      {TerminalKey::kKeypadPoint, ".", "\033?n", ".", "\033On"},
      {TerminalKey::kKeypadMinus, "-", "\033?m", "-", "\033Om"},
      {TerminalKey::kKeypadComma, ",", "\033?l", ",", "\033Ol"},
      {TerminalKey::kKeypadEnter, "\r", "\033?M", "\r", "\033OM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vt52Alternate);
    EXPECT_EQ(zq::terminalKeyCodes(c.key, {}), c.vt52);
    EXPECT_EQ(zq::terminalKeyCodes(c.key, {.keypadApplication = true}), c.vt52Alternate);
    // The cursor-key mode belongs to ANSI mode: VT52 mode ignores it.
    EXPECT_EQ(zq::terminalKeyCodes(c.key, {.cursorKeysApplication = true}), c.vt52);
    EXPECT_EQ(zq::terminalKeyCodes(c.key, {.ansi = true}), c.ansi);
    EXPECT_EQ(zq::terminalKeyCodes(
                  c.key, {.ansi = true, .cursorKeysApplication = true, .keypadApplication = true}),
              c.ansiApplication);
  }
  // The keypad and the cursor keys follow their own modes.
  EXPECT_EQ(zq::terminalKeyCodes(TerminalKey::kUp, {.ansi = true, .keypadApplication = true}),
            "\033[A");
  EXPECT_EQ(zq::terminalKeyCodes(TerminalKey::kKeypad7, {.ansi = true, .cursorKeysApplication = true}),
            "7");
  // New-line mode: ENTER in numeric mode sends CR LF, as Return does; alternate mode keeps
  // its code; VT52 mode has no new-line mode.
  EXPECT_EQ(zq::terminalKeyCodes(TerminalKey::kKeypadEnter, {.ansi = true, .newLine = true}), "\r\n");
  EXPECT_EQ(zq::terminalKeyCodes(TerminalKey::kKeypadEnter,
                                 {.ansi = true, .keypadApplication = true, .newLine = true}),
            "\033OM");
  EXPECT_EQ(zq::terminalKeyCodes(TerminalKey::kKeypadEnter, {.newLine = true}), "\r");
}

}  // namespace
