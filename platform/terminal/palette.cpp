#include "palette.h"

namespace term {

short cursesColour(int pcColour) {
  static constexpr short kDark[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return short(kDark[pcColour & 7] + (pcColour & 8));
}

// With 16 colours the pairs 1-128 are background-major, then foreground. Terminals with 8
// colours have 64 pairs, pair 0 among them, which is the terminal's own default colours
// and cannot be set: it stands for light grey on black (07h), and the other 63 follow as
// background * 8 + (foreground xor 7).
int pairCount(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::k16: return 16 * 8;
    case ColourDepth::k8: return 8 * 8 - 1;
    default: return 0;
  }
}

int pairForeground(ColourDepth depth, int pair) {
  return depth == ColourDepth::k16 ? (pair - 1) % 16 : (pair % 8) ^ 7;
}
int pairBackground(ColourDepth depth, int pair) {
  return depth == ColourDepth::k16 ? (pair - 1) / 16 : pair / 8;
}

CellStyle styleOf(uint8_t attribute, ColourDepth depth) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellStyle s;
  switch (depth) {
    case ColourDepth::k16:
      s.pair = short(1 + bg * 16 + fg);
      break;
    case ColourDepth::k8:
      s.pair = short(bg * 8 + ((fg & 7) ^ 7));
      s.bold = (fg & 8) != 0;
      break;
    case ColourDepth::kMonochrome: {
      // Light backgrounds by their brightness on a colour screen.
      static constexpr bool kLight[8] = {false, false, true, true, false, false, true, true};
      s.reverse = kLight[bg];
      s.bold = (fg & 8) != 0;
      s.hidden = fg == bg;
      break;
    }
  }
  return s;
}

}  // namespace term
