// PC attributes on 16-colour, 8-colour and monochrome terminals.
#include "palette.h"

#include <gtest/gtest.h>

#include <set>

namespace term {
namespace {

// The PC keeps blue in bit 0 and red in bit 2, curses the other way round, so those two bits trade
// places and the bright bit stays: blue 1 becomes 4, cyan 3 becomes 6, light blue 9 becomes 12.
TEST(Palette, PcColourOrderBecomesCursesOrder) {
  // black blue green cyan red magenta brown grey, then bright
  const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(cursesColour(c), expected[c]) << c;
}

// Every attribute gets a pair whose colours are its own, and no two attributes share one.
TEST(Palette, EachAttributeHasAPairOfItsOwnColours) {
  for (auto depth : {ColourDepth::k16, ColourDepth::k8}) {
    std::set<std::pair<short, bool>> seen;
    // Stopping at 127 keeps attr >> 4 within the backgrounds 0 to 7.
    for (int attr = 0; attr < 128; ++attr) {
      const CellStyle s = styleOf(uint8_t(attr), depth);
      ASSERT_GE(s.pair, 0);
      ASSERT_LE(s.pair, pairCount(depth));
      EXPECT_FALSE(s.reverse);
      // Bold is part of the key because 8-colour pairs are shared by a colour and its bright form:
      // 0x07 and 0x0F both use pair 0 and differ only in bold.
      EXPECT_TRUE(seen.insert({s.pair, s.bold}).second) << std::hex << attr;
      const int fg = depth == ColourDepth::k16 ? attr & 15 : attr & 7;
      // Pair 0 is curses' default pair, so its colours are not looked up.
      if (s.pair != 0) {
        EXPECT_EQ(pairForeground(depth, s.pair), fg) << std::hex << attr;
        EXPECT_EQ(pairBackground(depth, s.pair), attr >> 4) << std::hex << attr;
      }
    }
  }
}

// White on blue, 0x1F, has foreground 15: with 8 colours that is colour 7 plus bold, with 16 it is
// a colour of its own and needs no bold.
TEST(Palette, EightColoursShowBrightInBoldAndGreyOnBlackInTheDefaultPair) {
  EXPECT_EQ(styleOf(0x07, ColourDepth::k8), (CellStyle{0, false, false, false}));
  EXPECT_EQ(styleOf(0x0F, ColourDepth::k8), (CellStyle{0, true, false, false}));
  const CellStyle panel = styleOf(0x1F, ColourDepth::k8);  // white on blue
  EXPECT_TRUE(panel.bold);
  EXPECT_EQ(pairForeground(ColourDepth::k8, panel.pair), 7);
  EXPECT_EQ(pairBackground(ColourDepth::k8, panel.pair), 1);
  EXPECT_FALSE(styleOf(0x1F, ColourDepth::k16).bold);
}

// Background 3 or 7 is reversed here, 0, 1 or 4 is not. The last flag is set where foreground
// equals background, as in 0x00 and 0x77; 0x08 differs from its background by the bright bit
// alone, so it is merely bold.
TEST(Palette, MonochromeReversesLightBackgrounds) {
  struct {
    uint8_t attr;
    CellStyle style;
  } cases[] = {
      {0x07, {0, false, false, false}}, {0x0F, {0, true, false, false}},
      {0x70, {0, false, true, false}},  {0x7E, {0, true, true, false}},
      {0x3E, {0, true, true, false}},   {0x1F, {0, true, false, false}},
      {0x4F, {0, true, false, false}},  {0x00, {0, false, false, true}},
      {0x77, {0, false, true, true}},   {0x08, {0, true, false, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(styleOf(c.attr, ColourDepth::kMonochrome), c.style) << std::hex << int(c.attr);
}

}  // namespace
}  // namespace term
