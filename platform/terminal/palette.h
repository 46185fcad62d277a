// PC text attributes on a terminal's colours. The PC colour order is black, blue, green,
// cyan, red, magenta, brown, light grey, then the bright eight; curses counts black, red,
// green, yellow, blue, magenta, cyan, white. A terminal with 16 colours shows all of them;
// one with 8 shows the bright foregrounds in bold; a monochrome one shows light
// backgrounds (green, cyan, brown, light grey) in reverse video and bright foregrounds in
// bold, and hides text whose colour is its background's, as the PC does.
#pragma once

#include <cstdint>

namespace term {

enum class ColourDepth { kMonochrome, k8, k16 };

struct CellStyle {
  short pair = 0;        // curses colour pair; 0 is the terminal's default colours
  bool bold = false;
  bool reverse = false;
  bool hidden = false;   // draw a blank: foreground and background are the same colour
  bool operator==(const CellStyle&) const = default;
};

// The curses colour number of PC colour 0-15.
short cursesColour(int pcColour);

// Colour pairs the renderer initialises: pair p has foreground pairForeground(p) and
// background pairBackground(p), as PC colours.
int pairCount(ColourDepth depth);
int pairForeground(ColourDepth depth, int pair);
int pairBackground(ColourDepth depth, int pair);

CellStyle styleOf(uint8_t attribute, ColourDepth depth);

}  // namespace term
