// Code page 866 as the PC shows it, and typed text back to it.
#include "cp866.h"

#include <gtest/gtest.h>

namespace term {
namespace {

TEST(Cp866, GlyphsOfTheTable) {
  const std::pair<uint8_t, char32_t> cases[] = {
      // double-line frame
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xBA, U'║'}, {0xC8, U'╚'}, {0xBC, U'╝'},
      {0xCC, U'╠'}, {0xB9, U'╣'},
      // single lines, shades, blocks
      {0xB3, U'│'}, {0xC4, U'─'}, {0xDA, U'┌'}, {0xD9, U'┘'}, {0xC5, U'┼'}, {0xB0, U'░'},
      {0xB2, U'▓'}, {0xDB, U'█'}, {0xDF, U'▀'},
      // Cyrillic: the three runs and the letters beyond them
      {0x80, U'А'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xE0, U'р'}, {0xEF, U'я'},
      {0xF0, U'Ё'}, {0xF1, U'ё'}, {0xFC, U'№'}, {0xFF, U'\u00A0'},
      // the PC glyphs of the control codes
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'},
      {0x0D, U'♪'}, {0x10, U'►'}, {0x18, U'↑'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x7F, U'⌂'},
      // ASCII
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}};
  for (auto [code, glyph] : cases) {
    EXPECT_EQ(cp866ToUnicode(code), glyph) << std::hex << int(code);
    if (code != 0) {
      EXPECT_EQ(unicodeToCp866(glyph), code) << std::hex << int(code);
    }
  }
}

TEST(Cp866, EveryCodeHasItsOwnGlyph) {
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(unicodeToCp866(cp866ToUnicode(uint8_t(code))), code) << std::hex << code;
  EXPECT_FALSE(unicodeToCp866(U'€').has_value());
  EXPECT_FALSE(unicodeToCp866(U'ä').has_value());
}

TEST(Cp866, TypedTextRoundTrips) {
  const std::string typed = "Обмен с дискетами DZ, MY, MZ: ЁЖИК ёжик №5 ╔═╗";
  const std::string cp = utf8ToCp866(typed);
  EXPECT_EQ(cp.substr(0, 5), "\x8E\xA1\xAC\xA5\xAD");  // Обмен
  EXPECT_EQ(cp866ToUtf8(cp), typed);
}

TEST(Cp866, BrokenOrForeignTextBecomesQuestionMarks) {
  EXPECT_EQ(utf8ToCp866("a€b"), "a?b");
  EXPECT_EQ(utf8ToCp866("a\xC0\xAF"), "a??");   // overlong '/'
  EXPECT_EQ(utf8ToCp866("\xED\xA0\x80"), "???");  // a surrogate
  EXPECT_EQ(utf8ToCp866("x\xD0"), "x?");         // cut off
}

}  // namespace
}  // namespace term
