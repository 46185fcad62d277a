// The console's output in a headless run: what the guest writes to the screen data
// register, as plain UTF-8 text for zq's standard output.
//
//   SO / SI          the KOI-7 shift: 0100-0176 are Cyrillic letters between them
//   ESC F / ESC G    the VT52 graphics characters on and off (0137-0176)
//   CR LF, LF        the end of a line: "\n"
//   CR alone         dropped (the next text overprints nothing in a file)
//   ESC x, ESC Y r c cursor and screen commands: dropped with their arguments
//   NUL, DEL         fill: dropped
//   TAB, FF          kept
//   other controls   dropped (BEL, BS, ...)
//
// After ESC < (ANSI mode, as on the screen) until ESC [ ? 2 l, ESC c or a reset: escape and
// control sequences dropped whole, SO and SI select G1 and G0 (ESC ( x, ESC ) x choose
// them: ASCII, the line-drawing set, or the Cyrillic set G1 starts with).
#pragma once

#include <cstdint>
#include <string>

#include "ansi_display.h"
#include "ansi_parser.h"

namespace zq {

class BatchText {
 public:
  // One character (0-0177) the guest wrote; its text, if any, is appended to `out`.
  void put(uint8_t ch, std::string& out);
  // The machine's reset: VT52 mode again.
  void resetTerminal();

 private:
  void putAnsi(uint8_t ch, std::string& out);
  void appendGlyph(uint8_t pc, std::string& out);

  int escapeArguments_ = -1;  // -1: no escape; 0: ESC seen; 1, 2: ESC Y's row and column
  bool cyrillic_ = false;
  bool graphics_ = false;
  bool ansi_ = false;
  AnsiParser parser_;
  std::array<AnsiDisplay::CharacterSet, 2> sets_{AnsiDisplay::CharacterSet::kAscii,
                                                 AnsiDisplay::CharacterSet::kCyrillic};
  bool shiftedOut_ = false;  // ANSI mode's SO
};

}  // namespace zq
