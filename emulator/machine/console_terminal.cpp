#include "console_terminal.h"

#include <algorithm>
#include <optional>

#include "host_console.h"
#include "processor.h"
#include "register_display.h"
#include "start_up.h"

namespace zq {

ConsoleState consoleState;

// KOI-7 N2 in the order of the upper half of KOI-8 from 0300, as code page 866 bytes.
// cp866: А-П 80h-8Fh, Р-Я 90h-9Fh, а-п A0h-AFh, р-я E0h-EFh.
const std::array<uint8_t, 077> cyrillicTable = {
    // 0100-0117: ю а б ц д е ф г х и й к л м н о
    0xEE, 0xA0, 0xA1, 0xE6, 0xA4, 0xA5, 0xE4, 0xA3, 0xE5, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
    // 0120-0137: п я р с т у ж в ь ы з ш э щ ч ъ
    0xAF, 0xEF, 0xE0, 0xE1, 0xE2, 0xE3, 0xA6, 0xA2, 0xEC, 0xEB, 0xA7, 0xE8, 0xED, 0xE9, 0xE7, 0xEA,
    // 0140-0157: Ю А Б Ц Д Е Ф Г Х И Й К Л М Н О
    0x9E, 0x80, 0x81, 0x96, 0x84, 0x85, 0x94, 0x83, 0x95, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
    // 0160-0176: П Я Р С Т У Ж В Ь Ы З Ш Э Щ Ч
    0x8F, 0x9F, 0x90, 0x91, 0x92, 0x93, 0x86, 0x82, 0x9C, 0x9B, 0x87, 0x98, 0x9D, 0x99, 0x97,
};

// The VT52's graphics characters and the code page 866 glyph nearest to each: fractions and
// subscripts become their digits, the eight scan-line bars the upper half block, the line
// across the middle or the underline, by height.
const std::array<uint8_t, 040> graphicsTable = {
    // 0137 blank, 0140 (reserved) blank, 0141 solid rectangle, 0142-0145 1/ 3/ 5/ 7/
    0x20, 0x20, 0xDB, '1', '3', '5', '7',
    // 0146 degree, 0147 plus or minus, 0150 right arrow, 0151 ellipsis, 0152 divide,
    // 0153 down arrow
    0xF8, '+', 0x1A, 0xFA, ':', 0x19,
    // 0154-0163 bars on scan lines 0-7, top to bottom
    0xDF, 0xDF, 0xC4, 0xC4, 0xC4, 0xC4, '_', '_',
    // 0164-0175 subscripts 0-9
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    // 0176 paragraph
    0x14,
};

void resetConsoleState() { consoleState = ConsoleState{}; }

namespace {

constexpr uint8_t kFullBlock = 0xDB;
constexpr int kWindowColumns = 80;
constexpr int kWindowRows = 24;

// Extended keys with a code of their own; every other scan code reaches the guest as is.
uint8_t translateScan(uint8_t scan) {
  switch (scan) {
    case 0x3B: return 0120;  // F1  -> P
    case 0x3C: return 0121;  // F2  -> Q
    case 0x3D: return 0122;  // F3  -> R
    case 0x3E: return 0123;  // F4  -> S
    case 0x47: return 0143;  // Home -> c
    case 0x48: return 0101;  // Up   -> A
    case 0x49: return 0147;  // PgUp -> g
    case 0x4B: return 0104;  // Left -> D
    case 0x4D: return 0103;  // Right -> C
    case 0x4F: return 0146;  // End  -> f
    case 0x50: return 0102;  // Down -> B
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
      consoleState.alternateKeypad = ch == '=';
      hostConsole().setApplicationKeypad(consoleState.alternateKeypad);
      break;
    // Hold-screen mode (ESC [ on, ESC \ off): the window never holds, so there is nothing to
    // change. ESC Z asks the terminal to identify itself: this one gives no answer, so the
    // guest finds no terminal type (RT-11 V5 asks at every boot and waits a moment for one).
    case '[': case '\\': case 'Z': break;
    default: display(ch); break;  // not a command: shown, with the shift, 0177 as is
  }
}

}  // namespace

namespace {

// A key of the VT52's keypad: what it sends in numeric mode, and the letter after ESC ? in
// alternate mode.
struct KeypadKey {
  uint8_t numeric;
  uint8_t alternate;
};

constexpr KeypadKey kKeypadDigits[10] = {{'0', 'p'}, {'1', 'q'}, {'2', 'r'}, {'3', 's'},
                                         {'4', 't'}, {'5', 'u'}, {'6', 'v'}, {'7', 'w'},
                                         {'8', 'x'}, {'9', 'y'}};
constexpr KeypadKey kKeypadPoint{'.', 'n'}, kKeypadMinus{'-', 'm'}, kKeypadComma{',', 'l'},
    kKeypadEnter{015, 'M'};

// The PC keypad's keys (with NumLock, or in the terminal's application mode): the character
// with the scan code of the keypad's place.
std::optional<KeypadKey> pcKeypadKey(uint8_t code, uint8_t scan) {
  static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                             0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (code >= '0' && code <= '9' && scan == kDigitScan[code - '0']) return kKeypadDigits[code - '0'];
  if (code == '.' && scan == 0x53) return kKeypadPoint;
  if (code == '-' && scan == 0x4A) return kKeypadMinus;
  if (code == '+' && scan == 0x4E) return kKeypadComma;
  if (code == 015 && scan == 0xE0) return kKeypadEnter;
  return std::nullopt;
}

// The keypad for keyboards without one: Alt with the digits, the point, the minus, the comma
// and Enter (extended keys, by their scan codes).
std::optional<KeypadKey> altKeypadKey(uint8_t scan) {
  if (scan >= 0x78 && scan <= 0x80) return kKeypadDigits[scan - 0x78 + 1];  // Alt-1 ... Alt-9
  switch (scan) {
    case 0x81: return kKeypadDigits[0];  // Alt-0
    case 0x34: return kKeypadPoint;      // Alt-.
    case 0x82: return kKeypadMinus;      // Alt--
    case 0x33: return kKeypadComma;      // Alt-,
    case 0x1C: return kKeypadEnter;      // Alt-Enter
    default: return std::nullopt;
  }
}

uint8_t sendKeypad(const KeypadKey& key) {
  if (!consoleState.alternateKeypad) return key.numeric;
  consoleState.pendingCodes = {'?', char(key.alternate)};
  return 033;
}

// One code of the waiting key; the rest of it stays in pendingCodes.
uint8_t sendWithEscape(uint8_t code) {
  consoleState.pendingCodes = std::string(1, char(code));
  return 033;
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
    if (const auto keypad = pcKeypadKey(code, hostLastScan())) return sendKeypad(*keypad);
    switch (code) {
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
  if (const auto keypad = altKeypadKey(scan)) return sendKeypad(*keypad);
  return sendWithEscape(translateScan(scan));
}

void consolePutChar(uint8_t ch) {
  ch &= 0177;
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
