// The console's screen in ANSI mode, as a VT100 shows what it receives: 80 columns by the
// rows of the Screen's current window (zq's output window, 24 rows), with the cursor the
// Screen's. What the console does in VT52 mode is console_terminal.cpp's; ESC [ ? 2 l here
// hands back to it.
//
//   CR LF VT FF BS HT BEL  as on a VT100: LF, VT and FF index (and return, in new-line mode)
//   SO SI        G1 / G0 into use (below)
//   ESC D E M    index, next line, reverse index: scrolling inside the scrolling region
//   ESC 7 8      save / restore the cursor, its attributes, character sets and origin mode
//   ESC H        tab stop at the cursor;   CSI g, CSI 3 g  clear it / all of them
//   ESC ( x, ESC ) x   G0 / G1: B ASCII, A the United Kingdom set, 0 (also 1, 2) the
//                line-drawing set; zq's G1 starts as the KOI-7 Cyrillic set, so SO and SI
//                shift to Cyrillic and back as in VT52 mode until the guest chooses another
//   ESC = >      keypad application / numeric mode
//   ESC Z, CSI c     "I am a VT100 with advanced video": ESC [ ? 1 ; 2 c
//   CSI 5 n, 6 n     "no malfunction" ESC [ 0 n; the cursor ESC [ row ; column R
//   CSI x        terminal parameters (ESC [ 2 ; 1 ; 1 ; 120 ; 120 ; 1 ; 0 x to CSI 0 x)
//   CSI A B C D  cursor up (to the top margin when below it), down, right, left
//   CSI H, f     cursor to row ; column (of the region in origin mode)
//   CSI J, K     erase below / above / all (0 1 2), in the row right / left / all
//   CSI r        scrolling region top ; bottom (at least two rows), the cursor home
//   CSI m        0 normal, 1 bold, 4 underline, 5 blink, 7 reverse (22 24 25 27 undo one)
//   CSI ? h / l  1 cursor keys send ESC O x / ESC [ x, 2 (l) VT52 mode, 3 the screen
//                cleared (80 columns stay), 6 origin mode, 7 auto wrap; 4 5 8 9 accepted
//   CSI h / l    20 new-line mode (Return sends CR LF)
//   ESC # 8      the screen filled with E;  ESC # 3 4 5 6 accepted (lines stay single width)
//   ESC c        reset: VT52 mode again, the screen cleared
// Anything else is read to its end and ignored. A character written in the last column
// leaves the cursor there; the next one goes to the start of the next row first (with auto
// wrap on, the default; off, it overwrites the last column).
//
// The attributes are drawn in the PC attribute byte and the cell's effects: bold as the
// bright foreground, reverse as dark on light grey, underline and blink as the host's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ansi_parser.h"
#include "screen.h"

namespace zq {

class AnsiDisplay {
 public:
  // What the console does after a character, beside what the screen shows.
  enum class Effect { kNone, kVt52Mode, kReset, kKeypadApplication, kKeypadNumeric };

  AnsiDisplay() { reset(); }
  // The power-up state: no region, tab stops every 8 columns, attributes off, G0 ASCII and G1
  // Cyrillic with G0 in use, cursor keys ESC [ x, auto wrap on. The screen is left as it is.
  void reset();

  // One character (0-0177) the guest wrote, shown on `screen`'s current window.
  Effect put(uint8_t ch, term::Screen& screen);

  // Answers to the guest's requests, in order, as the keyboard is to send them; taken once.
  std::string takeAnswers();

  // Entering ANSI mode: SO's state as VT52 mode left it (Cyrillic shift on: G1 in use).
  void setShiftedOut(bool on) { shiftedOut_ = on; }
  bool shiftedOut() const { return shiftedOut_; }

  bool cursorKeysApplication() const { return cursorKeysApplication_; }
  bool newLineMode() const { return newLineMode_; }
  bool inSequence() const { return parser_.inSequence(); }

  // The character sets G0 and G1 can hold.
  enum class CharacterSet : uint8_t { kAscii, kUnitedKingdom, kLineDrawing, kCyrillic };

 private:
  struct Rendition {
    bool bold = false, underline = false, blink = false, reverse = false;
  };
  struct Saved {
    int column = 1, row = 1;
    Rendition rendition;
    std::array<CharacterSet, 2> sets{CharacterSet::kAscii, CharacterSet::kCyrillic};
    bool shiftedOut = false;
    bool originMode = false;
  };

  Effect control(uint8_t ch, term::Screen& s);
  Effect escape(const AnsiEvent& event, term::Screen& s);
  Effect controlSequence(const AnsiEvent& event, term::Screen& s);
  void setModes(const AnsiEvent& event, bool on, term::Screen& s, Effect& effect);
  void selectRendition(const AnsiEvent& event);
  void show(uint8_t ch, term::Screen& s);

  int rows(const term::Screen& s) const;
  void moveTo(term::Screen& s, int column, int row);
  void index(term::Screen& s);
  void reverseIndex(term::Screen& s);
  void scroll(term::Screen& s, int top, int bottom, bool up);
  void erase(term::Screen& s, int row, int fromColumn, int toColumn);
  void tab(term::Screen& s);
  term::Cell blank(const term::Screen& s) const;
  term::Cell cellOf(uint8_t pc, const term::Screen& s) const;
  void clearWhole(term::Screen& s);

  AnsiParser parser_;
  std::string answers_;
  Rendition rendition_;
  std::array<CharacterSet, 2> sets_{};
  bool shiftedOut_ = false;
  bool originMode_ = false;
  bool autoWrap_ = true;
  bool wrapPending_ = false;
  bool cursorKeysApplication_ = false;
  bool newLineMode_ = false;
  int top_ = 1, bottom_ = 0;  // the scrolling region; bottom 0: the window's last row
  std::array<bool, 81> tabStops_{};
  Saved saved_;
};

}  // namespace zq
