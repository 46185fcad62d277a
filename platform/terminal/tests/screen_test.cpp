// The conio-style drawing rules of Screen, shown by reading cells back.
#include "screen.h"

#include <gtest/gtest.h>

#include <string>

namespace term {
namespace {

// A screen filled with a pattern, so any cell a rule must not touch is seen to stay.
Screen patterned(int rows = 25) {
  // Adjacent cells hold different letters, so a shift by one row or one column shows up. The tests
  // that set an attribute choose one other than 0x1E, which makes a stray write visible even when
  // the character happens to match.
  Screen s(rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 80; ++c) s.setCell(c, r, Cell{uint8_t('a' + (r + c) % 26), 0x1E});
  return s;
}

// The characters of columns left..right of a row.
std::string text(const Screen& s, int row, int left, int right) {
  std::string t;
  for (int c = left; c <= right; ++c) t += char(s.cell(c, row).ch);
  return t;
}

// Every cell outside `r` is as in `before`.
void expectOutsideUnchanged(const Screen& s, const Screen& before, const Rect& r) {
  // ASSERT_EQ leaves only this helper, at the first cell that differs; the calling test goes on.
  // `before` needs at least as many rows as `s`.
  for (int row = 1; row <= s.rows(); ++row)
    for (int col = 1; col <= 80; ++col) {
      if (col >= r.left && col <= r.right && row >= r.top && row <= r.bottom) continue;
      ASSERT_EQ(s.cell(col, row), before.cell(col, row)) << "col " << col << " row " << row;
    }
}

// The window is five columns wide, so F and G land on its second row. whereX and whereY count from
// the window's corner, cursorColumn and cursorRow from the screen's: 10 + 3 - 1 = 12 and 5 + 2 - 1
// = 6.
TEST(ScreenWindow, TextWrapsAtTheWindowsRightEdge) {
  Screen s = patterned();
  const Screen before = s;
  s.window(10, 5, 14, 8);
  s.setAttribute(0x4F);
  s.clearWindow();
  s.putText("ABCDEFG");
  EXPECT_EQ(text(s, 5, 10, 14), "ABCDE");
  EXPECT_EQ(text(s, 6, 10, 14), "FG   ");
  EXPECT_EQ(s.cell(10, 5).attr, 0x4F);
  EXPECT_EQ(s.whereX(), 3);
  EXPECT_EQ(s.whereY(), 2);
  EXPECT_EQ(s.cursorColumn(), 12);
  EXPECT_EQ(s.cursorRow(), 6);
  expectOutsideUnchanged(s, before, Rect{10, 5, 14, 8});
}

// Twelve characters fill the 4 by 3 window, and the twelfth already scrolls it, since the cursor
// wraps as soon as the last column is written. The two 4s then go into the blank bottom row.
TEST(ScreenWindow, ScrollingStaysInsideTheWindow) {
  Screen s = patterned();
  const Screen before = s;
  s.window(20, 3, 23, 5);
  s.clearWindow();
  s.putText("11112222333344");  // the fourth row of text scrolls the three-row window
  EXPECT_EQ(text(s, 3, 20, 23), "2222");
  EXPECT_EQ(text(s, 4, 20, 23), "3333");
  EXPECT_EQ(text(s, 5, 20, 23), "44  ");
  expectOutsideUnchanged(s, before, Rect{20, 3, 23, 5});
}

// Writing the bottom-right cell of a window wraps at once and so scrolls the window.
TEST(ScreenWindow, WritingTheBottomRightCellScrolls) {
  Screen s = patterned();
  s.window(1, 1, 80, 3);
  s.setAttribute(0x07);
  s.clearWindow();
  s.gotoXY(80, 3);
  // The X is written on row 3 and carried up to row 2 by the scroll it causes, leaving the cursor
  // at the start of a blank row 3.
  s.putChar('X');
  EXPECT_EQ(s.cell(80, 2).ch, 'X');
  EXPECT_EQ(s.cell(80, 3).ch, ' ');
  EXPECT_EQ(s.whereX(), 1);
  EXPECT_EQ(s.whereY(), 3);
  EXPECT_EQ(s.cell(1, 4), patterned().cell(1, 4));
  // One row more than needed avoids it, as the shell's frame window does.
  s.window(1, 10, 80, 12);
  // Row 2 of this window is screen row 11. After the Y the cursor wraps onto the spare row 12, so
  // nothing scrolls and row 10 keeps its pattern.
  s.gotoXY(80, 2);
  s.putChar('Y');
  EXPECT_EQ(s.cell(80, 11).ch, 'Y');
  EXPECT_EQ(s.cell(1, 10), patterned().cell(1, 10));
}

TEST(ScreenWindow, CarriageReturnAndLineFeed) {
  Screen s;
  s.window(5, 2, 14, 3);
  s.clearWindow();
  s.putText("abc\ndef");  // LF keeps the column
  EXPECT_EQ(text(s, 2, 5, 14), "abc       ");
  EXPECT_EQ(text(s, 3, 5, 14), "   def    ");
  // CR only moves the cursor to column 1 of the same row; the rest of the row is not erased.
  s.putText("\rX");
  EXPECT_EQ(text(s, 3, 5, 14), "X  def    ");
  // CR has to come first here: LF alone would leave the cursor in column 2, after the X.
  s.putText("\r\nnext");  // LF on the bottom row scrolls
  EXPECT_EQ(text(s, 2, 5, 14), "X  def    ");
  EXPECT_EQ(text(s, 3, 5, 14), "next      ");
  // putGlyph shows the PC glyphs of CR and LF instead.
  s.gotoXY(1, 1);
  s.putGlyph('\r');
  s.putGlyph('\n');
  EXPECT_EQ(s.cell(5, 2).ch, 0x0D);
  EXPECT_EQ(s.cell(6, 2).ch, 0x0A);
}

TEST(ScreenWindow, ClearToEndOfRowStopsAtTheWindowEdge) {
  Screen s = patterned();
  const Screen before = s;
  s.window(30, 10, 39, 12);
  // Column 4, row 2 of the window is screen column 33, row 11, so columns 33 to 39 are blanked in
  // the current attribute and the cursor stays put.
  s.gotoXY(4, 2);
  s.setAttribute(0x70);
  s.clearToEndOfRow();
  EXPECT_EQ(text(s, 11, 30, 32), text(before, 11, 30, 32));
  EXPECT_EQ(text(s, 11, 33, 39), "       ");
  EXPECT_EQ(s.cell(39, 11).attr, 0x70);
  EXPECT_EQ(s.whereX(), 4);
  expectOutsideUnchanged(s, before, Rect{33, 11, 39, 11});
}

TEST(ScreenWindow, PositionsOutsideTheWindowAreIgnored) {
  Screen s;
  s.window(11, 6, 20, 10);
  s.gotoXY(3, 4);
  // The window is 10 columns by 5 rows. One bad coordinate voids the whole move: {11, 1} does not
  // even change the row, and nothing is clamped to the edge.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-5, -5}, {11, 6}}) {
    s.gotoXY(x, y);
    EXPECT_EQ(s.whereX(), 3) << x << "," << y;
    EXPECT_EQ(s.whereY(), 4) << x << "," << y;
  }
  s.gotoXY(10, 5);
  EXPECT_EQ(s.cursorColumn(), 20);
  EXPECT_EQ(s.cursorRow(), 10);
}

TEST(ScreenWindow, WindowsOffTheScreenOrInsideOutAreIgnored) {
  Screen s(24);
  s.window(5, 5, 10, 10);
  // With 24 rows, a rectangle reaching row 25 is off the screen. The last two have left beyond
  // right and top beyond bottom. A refused window leaves the previous one in force.
  for (Rect r : {Rect{0, 1, 10, 10}, Rect{1, 1, 81, 10}, Rect{1, 1, 80, 25}, Rect{10, 5, 9, 6},
                 Rect{1, 8, 80, 7}})
    s.window(r);
  EXPECT_EQ(s.currentWindow(), (Rect{5, 5, 10, 10}));
  // A single row, the last one, is still a valid window.
  s.window(1, 24, 80, 24);
  EXPECT_EQ(s.currentWindow(), (Rect{1, 24, 80, 24}));
}

TEST(ScreenWindow, InsertAndDeleteTheFirstRowOfAWindow) {
  Screen s = patterned();
  const Screen before = s;
  const Rect w{40, 5, 49, 9};
  s.window(w);
  s.setAttribute(0x17);
  // Rows 5 to 8 move down to 6 to 9 and the old row 9 is lost; the new row takes the current
  // attribute, not that of its neighbours.
  s.insertRow(1);
  EXPECT_EQ(text(s, 5, 40, 49), std::string(10, ' '));
  EXPECT_EQ(s.cell(40, 5).attr, 0x17);
  for (int r = 6; r <= 9; ++r) EXPECT_EQ(text(s, r, 40, 49), text(before, r - 1, 40, 49)) << r;
  expectOutsideUnchanged(s, before, w);

  // Starting again from `before` lets the deletion be compared with untouched rows: 6 to 9 move up
  // to 5 to 8, and the freed row 9 is blanked.
  s = before;
  s.window(w);
  s.setAttribute(0x17);
  s.deleteRow(1);
  for (int r = 5; r <= 8; ++r) EXPECT_EQ(text(s, r, 40, 49), text(before, r + 1, 40, 49)) << r;
  EXPECT_EQ(text(s, 9, 40, 49), std::string(10, ' '));
  EXPECT_EQ(s.cell(49, 9).attr, 0x17);
  expectOutsideUnchanged(s, before, w);

  // A one-row window: insert and delete both just blank it.
  s = before;
  s.window(1, 25, 80, 25);
  s.insertRow(1);
  EXPECT_EQ(text(s, 25, 1, 80), std::string(80, ' '));
  expectOutsideUnchanged(s, before, Rect{1, 25, 80, 25});
}

TEST(ScreenRectangles, CopyOutAndBackRestoresTheRegionExactly) {
  Screen s = patterned();
  const Screen before = s;
  const Rect r{20, 4, 61, 22};
  std::vector<Cell> saved;
  // Both edges count: columns 20 to 61 are 42 and rows 4 to 22 are 19. The buffer begins with the
  // top-left cell and ends with the bottom-right one.
  ASSERT_TRUE(s.copyOut(r, saved));
  EXPECT_EQ(saved.size(), 42u * 19u);
  EXPECT_EQ(saved[0], before.cell(20, 4));
  EXPECT_EQ(saved.back(), before.cell(61, 22));
  s.window(r);
  s.setAttribute(0x7E);
  s.clearWindow();
  s.putText("a dialog over the panels");
  ASSERT_TRUE(s.copyIn(r, saved));
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.cell(col, row), before.cell(col, row));
  // The whole screen fits too.
  EXPECT_TRUE(s.copyOut(Rect{1, 1, 80, 25}, saved));
  EXPECT_EQ(saved.size(), 2000u);
}

TEST(ScreenRectangles, RectanglesOffTheScreenOrShortBuffersAreRefused) {
  Screen s = patterned();
  const Screen before = s;
  // No pattern cell has '#' or attribute 0x44, so even a partial copy would show in the comparison
  // below. Rows 20 to 26, for one, must not be written as far as row 25.
  std::vector<Cell> cells(2000, Cell{'#', 0x44});
  EXPECT_FALSE(s.copyOut(Rect{1, 1, 81, 2}, cells));
  EXPECT_FALSE(s.copyIn(Rect{0, 1, 10, 2}, cells));
  EXPECT_FALSE(s.copyIn(Rect{1, 20, 10, 26}, cells));
  // Ten columns by two rows need 20 cells, so 19 is one too few.
  EXPECT_FALSE(s.copyIn(Rect{1, 1, 10, 2}, std::vector<Cell>(19)));
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.cell(col, row), before.cell(col, row));
}

TEST(ScreenState, CursorVisibilityBellsAndRevision) {
  Screen s;
  EXPECT_TRUE(s.cursorVisible());
  s.setCursorVisible(false);
  EXPECT_FALSE(s.cursorVisible());
  s.bell();
  s.bell();
  // Taking the bells returns how many are pending and resets the count, so each is rung once.
  EXPECT_EQ(s.takeBells(), 2);
  EXPECT_EQ(s.takeBells(), 0);
  const auto r0 = s.revision();
  s.gotoXY(5, 5);
  // The revision tells of changed cells only; a cursor move has to be noticed by comparing
  // positions, as TerminalConsole's separate shown-cursor fields allow.
  EXPECT_EQ(s.revision(), r0);  // moving the cursor changes no cell
  s.putChar('x');
  EXPECT_GT(s.revision(), r0);
}

// Sizes are in UTF-8 bytes: three frame characters of 3, one space and six Cyrillic letters of 2
// make 22. These ten columns leave 70 blanks of one byte each.
TEST(ScreenState, RowTextShowsCodePage866AsUtf8) {
  Screen s;
  s.putText("\xC9\xCD\xBB \x8F\xE0\xA8\xA2\xA5\xE2");
  EXPECT_EQ(s.rowText(1).substr(0, 22), "╔═╗ Привет");
  EXPECT_EQ(s.rowText(1).size(), 22u + 70u);  // trailing blanks kept
}

}  // namespace
}  // namespace term
