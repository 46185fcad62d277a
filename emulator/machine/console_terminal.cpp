#include "console_terminal.h"

#include <algorithm>
#include <optional>

#include "host_console.h"
#include "processor.h"
#include "register_display.h"
#include "start_up.h"
#include "terminal_keys.h"

namespace zq {

ConsoleState consoleState;

void resetConsoleState() { consoleState = ConsoleState{}; }

void resetConsoleTerminal() {
  if (consoleState.ansiMode) consoleState.cyrillicShift = consoleState.ansi.shiftedOut();
  consoleState.ansiMode = false;
  consoleState.ansi.reset();
}

namespace {

constexpr uint8_t kFullBlock = 0xDB;
constexpr int kWindowColumns = 80;
constexpr int kWindowRows = 24;

// The terminal's own keys among the extended keys: PF1-PF4 and the cursor keys.
std::optional<TerminalKey> terminalKey(uint8_t scan) {
  switch (scan) {
    case 0x3B: return TerminalKey::kPf1;  // F1
    case 0x3C: return TerminalKey::kPf2;  // F2
    case 0x3D: return TerminalKey::kPf3;  // F3
    case 0x3E: return TerminalKey::kPf4;  // F4
    case 0x48: return TerminalKey::kUp;
    case 0x50: return TerminalKey::kDown;
    case 0x4D: return TerminalKey::kRight;
    case 0x4B: return TerminalKey::kLeft;
    default: return std::nullopt;
  }
}

// Extended keys with a code of their own after ESC (zq's, in both modes); every other scan
// code reaches the guest as is.
uint8_t translateScan(uint8_t scan) {
  switch (scan) {
    case 0x47: return 0143;  // Home -> c
    case 0x49: return 0147;  // PgUp -> g
    case 0x4F: return 0146;  // End  -> f
    case 0x51: return 0150;  // PgDn -> h
    case 0x52: return 0144;  // Ins  -> d
    case 0x53: return 0145;  // Del  -> e
    default: return scan;
  }
}

void cursorLeft() {
  term::Screen& s = hostScreen();
  if (s.whereX() > 1) s.gotoXY(s.whereX() - 1, s.whereY());
}

void lineFeed() {
  term::Screen& s = hostScreen();
  s.putChar('\n');  // one row down, scrolling the window at row 24
  if (s.whereY() == kWindowRows) s.clearToEndOfRow();
}

// Writes `ch` at the cursor (step "display"): CR, LF, BS and BEL move or ring, everything
// else is a glyph of code page 866.
void display(uint8_t ch) {
  term::Screen& s = hostScreen();
  if (consoleState.graphicsMode && ch >= 0137 && ch <= 0176) {
    s.putGlyph(graphicsTable[ch - 0137]);
    return;
  }
  if (consoleState.cyrillicShift && ch >= 0100 && ch <= 0176) ch = cyrillicTable[ch - 0100];
  switch (ch) {
    case 015: s.putChar('\r'); break;
    case 012: lineFeed(); break;
    case 010: cursorLeft(); break;
    case 007: s.bell(); break;
    default: s.putGlyph(ch); break;
  }
}

// Erases from the cursor to the end of the window; the cursor stays.
void eraseToEndOfWindow() {
  term::Screen& s = hostScreen();
  const int x = s.whereX(), y = s.whereY();
  s.clearToEndOfRow();
  for (int row = y + 1; row <= kWindowRows; ++row) {
    s.gotoXY(1, row);
    s.clearToEndOfRow();
  }
  s.gotoXY(x, y);
}

// The keypad mode, on the host's keypad as well.
void setKeypad(bool alternate) {
  consoleState.alternateKeypad = alternate;
  hostConsole().setApplicationKeypad(alternate);
}

void escapeCommand(uint8_t ch) {
  term::Screen& s = hostScreen();
  const int x = s.whereX(), y = s.whereY();
  switch (ch) {
    case 'A': if (y > 1) s.gotoXY(x, y - 1); break;
    case 'B': if (y < kWindowRows) s.gotoXY(x, y + 1); break;
    case 'C': if (x < kWindowColumns) s.gotoXY(x + 1, y); break;
    case 'D': cursorLeft(); break;
    case 'E': s.clearWindow(); break;
    case 'F': consoleState.graphicsMode = true; break;
    case 'G': consoleState.graphicsMode = false; break;
    case 'H': s.gotoXY(1, 1); break;
    case 'I':
      if (y > 1) {
        s.gotoXY(x, y - 1);
      } else {
        s.scrollDown();
        s.gotoXY(x, y);
      }
      break;
    case 'J': eraseToEndOfWindow(); break;
    case 'K': s.clearToEndOfRow(); break;
    case 'Y': consoleState.cursorAddressPending = true; break;
    // The keypad modes: the keypad's keys send ESC ? and a letter in alternate mode (RT-11's
    // screen editors ask for it when they start), their digits in numeric mode; the host's
    // keypad is switched along so that its keys come as keypad keys.
    case '=':
    case '>':
      setKeypad(ch == '=');
      break;
    // Hold-screen mode (ESC [ on, ESC \ off): the window never holds, so there is nothing to
    // change. ESC Z asks the terminal to identify itself: this one gives no answer, so the
    // guest finds no terminal type (RT-11 V5 asks at every boot and waits a moment for one).
    case '[': case '\\': case 'Z': break;
    // ANSI mode, as a VT100 in VT52 mode enters it: its Cyrillic shift goes on as it stands.
    case '<':
      consoleState.ansiMode = true;
      consoleState.ansi.setShiftedOut(consoleState.cyrillicShift);
      break;
    default: display(ch); break;  // not a command: shown, with the shift, 0177 as is
  }
}

}  // namespace

namespace {

// The PC keypad's keys (with NumLock, or in the terminal's application mode): the character
// with the scan code of the keypad's place.
std::optional<TerminalKey> pcKeypadKey(uint8_t code, uint8_t scan) {
  static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                             0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (code >= '0' && code <= '9' && scan == kDigitScan[code - '0'])
    return TerminalKey(int(TerminalKey::kKeypad0) + code - '0');
  if (code == '.' && scan == 0x53) return TerminalKey::kKeypadPoint;
  if (code == '-' && scan == 0x4A) return TerminalKey::kKeypadMinus;
  if (code == '+' && scan == 0x4E) return TerminalKey::kKeypadComma;
  if (code == 015 && scan == 0xE0) return TerminalKey::kKeypadEnter;
  return std::nullopt;
}

// The keypad for keyboards without one: Alt with the digits, the point, the minus, the comma
// and Enter (extended keys, by their scan codes).
std::optional<TerminalKey> altKeypadKey(uint8_t scan) {
  if (scan >= 0x78 && scan <= 0x80) return TerminalKey(int(TerminalKey::kKeypad1) + scan - 0x78);
  switch (scan) {
    case 0x81: return TerminalKey::kKeypad0;      // Alt-0
    case 0x34: return TerminalKey::kKeypadPoint;  // Alt-.
    case 0x82: return TerminalKey::kKeypadMinus;  // Alt--
    case 0x33: return TerminalKey::kKeypadComma;  // Alt-,
    case 0x1C: return TerminalKey::kKeypadEnter;  // Alt-Enter
    default: return std::nullopt;
  }
}

TerminalModes currentModes() {
  TerminalModes modes;
  modes.ansi = consoleState.ansiMode;
  modes.cursorKeysApplication = consoleState.ansi.cursorKeysApplication();
  modes.keypadApplication = consoleState.alternateKeypad;
  modes.newLine = consoleState.ansi.newLineMode();
  return modes;
}

// The first code of `codes` now, the rest at the next calls.
uint8_t send(const std::string& codes) {
  consoleState.pendingCodes += codes.substr(1);
  return uint8_t(codes[0]);
}

uint8_t sendKey(TerminalKey key) { return send(terminalKeyCodes(key, currentModes())); }

// One code of the waiting key; the rest of it stays in pendingCodes.
uint8_t sendWithEscape(uint8_t code) { return send(std::string{char(033), char(code)}); }

// A character in ANSI mode, and what it asks of the console beside the screen.
void ansiPutChar(uint8_t ch) {
  AnsiDisplay& ansi = consoleState.ansi;
  const AnsiDisplay::Effect effect = ansi.put(ch, hostScreen());
  consoleState.pendingCodes += ansi.takeAnswers();
  switch (effect) {
    case AnsiDisplay::Effect::kNone: break;
    case AnsiDisplay::Effect::kVt52Mode:
      consoleState.ansiMode = false;
      consoleState.cyrillicShift = ansi.shiftedOut();
      break;
    case AnsiDisplay::Effect::kReset:  // the screen is cleared; VT52 mode as at power-up
      consoleState.ansiMode = false;
      consoleState.cyrillicShift = false;
      consoleState.graphicsMode = false;
      setKeypad(false);
      break;
    case AnsiDisplay::Effect::kKeypadApplication: setKeypad(true); break;
    case AnsiDisplay::Effect::kKeypadNumeric: setKeypad(false); break;
  }
}

}  // namespace

bool consoleKeyPending() { return !consoleState.pendingCodes.empty(); }

uint8_t consoleGetKey() {
  if (!consoleState.pendingCodes.empty()) {
    const uint8_t code = uint8_t(consoleState.pendingCodes.front());
    consoleState.pendingCodes.erase(0, 1);
    return code;
  }
  const uint8_t code = hostReadKeyCode();
  if (code != 0) {
    if (const auto keypad = pcKeypadKey(code, hostLastScan())) return sendKey(*keypad);
    switch (code) {
      case 015:
        if (consoleState.ansiMode && consoleState.ansi.newLineMode()) return send("\r\n");
        return 015;
      case 010: return 0177;
      case 022: showRegisters(); return 0177;
      case 030: requestStop(0); return 0;
      default: return code;
    }
  }
  // An extended key: ESC now, its code at the next call.
  const uint8_t scan = hostReadKeyCode();
  switch (scan) {
    case 0x43: showRegisters(); return sendWithEscape(0177);  // F9
    case 0x44: requestStop(0); return 0;                       // F10
    default: break;
  }
  if (const auto keypad = altKeypadKey(scan)) return sendKey(*keypad);
  if (const auto key = terminalKey(scan)) return sendKey(*key);
  return sendWithEscape(translateScan(scan));
}

void consolePutChar(uint8_t ch) {
  ch &= 0177;
  if (consoleState.ansiMode) {
    ansiPutChar(ch);
    return;
  }
  if (ch == 0) return;  // fill
  if (consoleState.cursorAddressPending) {
    if (consoleState.pendingRow < 0) {
      consoleState.pendingRow = ch;
      return;
    }
    // As on a VT52: a row off the screen leaves the cursor on its row (RT-11's K52 moves
    // along the line with row 25 so), a column past 80 is column 80; a code below the first
    // row or column leaves that coordinate alone.
    term::Screen& s = hostScreen();
    const int row = consoleState.pendingRow - 037, column = ch - 037;
    const int y = row >= 1 && row <= kWindowRows ? row : s.whereY();
    const int x = column < 1 ? s.whereX() : std::min(column, kWindowColumns);
    s.gotoXY(x, y);
    consoleState.pendingRow = -1;
    consoleState.cursorAddressPending = false;
    consoleState.escapePending = false;
    return;
  }
  if (consoleState.escapePending) {
    consoleState.escapePending = false;
    escapeCommand(ch);
    return;
  }
  switch (ch) {
    case 003: return;
    case 007: hostScreen().bell(); return;
    case 033: consoleState.escapePending = true; return;
    case 010: cursorLeft(); return;
    case 016: consoleState.cyrillicShift = true; return;
    case 017: consoleState.cyrillicShift = false; return;
    case 0177:
      if (!consoleState.cyrillicShift) {
        hostScreen().putGlyph(kFullBlock);
        return;
      }
      break;
    default: break;
  }
  display(ch);
}

}  // namespace zq
