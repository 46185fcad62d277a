// The guest's console terminal, a VT100 that starts in VT52 mode: the PC keyboard turned
// into the codes the terminal sends, and the output window obeying the VT52 escape commands,
// cursor addressing and the KOI-7 Cyrillic shift (SO selects Cyrillic, SI Latin). ESC <
// enters ANSI mode, whose screen is AnsiDisplay's (ansi_display.h) until its ESC [ ? 2 l, its
// reset ESC c, or a reset of the machine (zq's start, the guest's RESET) brings VT52 mode
// back.
//
// In VT52 mode:
//   ESC A  up        ESC B  down       ESC C  right      ESC D  left
//   ESC E  clear     ESC H  home       ESC I  up, scrolling down at row 1
//   ESC J  erase to end of window      ESC K  erase to end of row
//   ESC Y row col   cursor to (row - 037, col - 037); a row off the screen keeps the
//                   cursor's row, a column past 80 is column 80 (as a VT52 does)
//   ESC F  graphics mode on            ESC G  graphics mode off
//   ESC =  alternate keypad mode       ESC >  numeric keypad mode
//   ESC <  ANSI mode
//
// NUL is ignored in every state, as a VT52 ignores it (RT-11 sends NULs as fill after CR and
// LF). In graphics mode the codes 0137-0176 show the VT52's graphics characters, drawn with
// the nearest code page 866 glyphs (graphicsTable).
//
// Codes of the emulated machine are octal; PC scan codes hexadecimal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ansi_display.h"
#include "console_charsets.h"

namespace zq {

struct ConsoleState {
  std::string pendingCodes;          // codes of the last key still to be read by the guest
                                     // (an extended key's second code, ESC ? x's rest)
  bool escapePending = false;        // ESC seen, the next character is a command
  bool cursorAddressPending = false; // ESC Y seen, row and column follow
  int pendingRow = -1;               // the row character of ESC Y, -1 when none yet
  bool cyrillicShift = false;        // SO seen (and no SI since)
  bool graphicsMode = false;         // ESC F seen (and no ESC G since)
  bool alternateKeypad = false;      // ESC = seen (and no ESC > since), in either mode
  bool ansiMode = false;             // ESC < seen: AnsiDisplay shows what comes
  AnsiDisplay ansi;                  // ANSI mode's state, kept while VT52 mode rules
};

extern ConsoleState consoleState;

// Output window attributes (white on black) and the colours of the register display.
constexpr uint8_t kOutputAttribute = 0x07;

// Clears ConsoleState (the program start state).
void resetConsoleState();
// The machine's reset (the guest's RESET, ODT's G): back to VT52 mode, ANSI mode's state as
// at power-up. The keys not yet read, the keypad mode and VT52 mode's state stay.
void resetConsoleTerminal();

// One PC key press as the guest sees it in the low byte of 177562, one code a call: a key of
// several codes (ESC and a letter, ESC ? and a letter) gives the rest at the next calls,
// while consoleKeyPending() is true. Ctrl-R and F9 draw the register display; Ctrl-X and F10
// end the program (requestStop(0); the code returned is then not used).
//
// The keypad: the PC keypad's digits, point, minus, plus (the VT100's comma) and Enter, and
// for keyboards without a keypad Alt-0 ... Alt-9, Alt-., Alt--, Alt-, and Alt-Enter, send
// what the terminal's keypad sends in its current modes (terminal_keys.h): in VT52 mode the
// digit, ".", "-", "," or CR in numeric mode, ESC ? p ... ESC ? y, ESC ? n, ESC ? m, ESC ? l
// and ESC ? M in alternate mode (ESC = from the guest; ESC > ends it), in ANSI mode ESC O and
// the same letters. F1-F4 are PF1-PF4 (ESC P ... ESC S, in ANSI mode ESC O P ... ESC O S),
// the cursor keys ESC A ... ESC D (ESC [ A or ESC O A ... in ANSI mode). Answers to the
// guest's requests in ANSI mode (the cursor's place, ...) come the same way, before any key
// typed after the request.
uint8_t consoleGetKey();
bool consoleKeyPending();

// The effect of one character (0-0177) that the guest wrote to 177566. ESC = and ESC > (in
// either mode) also set the host terminal's keypad mode, so that its keypad sends what the
// guest asks for.
void consolePutChar(uint8_t ch);

}  // namespace zq
