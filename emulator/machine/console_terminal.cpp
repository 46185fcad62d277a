#include "console_terminal.h"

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
    // The VT52's keypad modes (ESC = alternate, ESC > numeric) and hold-screen mode (ESC [
    // on, ESC \ off): the keys send the same codes in every mode and the window never holds,
    // so there is nothing to change; RT-11's screen editor sets them when it starts and ends.
    // ESC Z asks the terminal to identify itself: this one gives no answer, so the guest
    // finds no terminal type (RT-11 V5 asks at every boot and waits a moment for one).
    case '=': case '>': case '[': case '\\': case 'Z': break;
    default: display(ch); break;  // not a command: shown, with the shift, 0177 as is
  }
}

}  // namespace

uint8_t consoleGetKey() {
  const uint8_t code = hostReadKeyCode();
  if (!consoleState.extendedKeyPending) {
    switch (code) {
      case 0: consoleState.extendedKeyPending = true; return 033;
      case 010: return 0177;
      case 022: showRegisters(); return 0177;
      case 030: requestStop(0); return 0;
      default: return code;
    }
  }
  consoleState.extendedKeyPending = false;
  switch (code) {
    case 0x43: showRegisters(); return 0177;    // F9
    case 0x44: requestStop(0); return 0;        // F10
    default: return translateScan(code);
  }
}

void consolePutChar(uint8_t ch) {
  ch &= 0177;
  if (ch == 0) return;  // fill
  if (consoleState.cursorAddressPending) {
    if (consoleState.pendingRow < 0) {
      consoleState.pendingRow = ch;
      return;
    }
    const int row = consoleState.pendingRow - 037, column = ch - 037;
    if (row >= 1 && row <= kWindowRows && column >= 1 && column <= kWindowColumns)
      hostScreen().gotoXY(column, row);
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
