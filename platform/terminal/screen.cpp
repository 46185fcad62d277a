/*
 * Keeps a text screen in memory as a grid of character and attribute cells, with a window and a
 * cursor that writing and scrolling work in. Screen coordinates count from 1, and the cursor
 * counts from the window's top left corner. Calls that may alter cells raise revision_ before
 * checking their arguments, so a new number means the cells may have changed, not that they did.
 */
#include "screen.h"

#include <algorithm>

#include "cp866.h"

namespace term {

// cells_ is sized from rows_, so rows_ must stay declared before it in the class.
Screen::Screen(int rows) : rows_(std::max(rows, 1)), cells_(size_t(rows_) * kColumns) {
  win_ = Rect{1, 1, kColumns, rows_};
}

void Screen::setCell(int col, int row, Cell c) {
  ++revision_;
  if (col < 1 || col > kColumns || row < 1 || row > rows_) return;
  cells_[index(col, row)] = c;
}

// A bad rectangle leaves window and cursor alone. A good one homes the cursor, since its old
// position could lie outside.
void Screen::window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > rows_ || left > right || top > bottom)
    return;
  win_ = Rect{left, top, right, bottom};
  curX_ = 1;
  curY_ = 1;
}

void Screen::clearWindow() {
  ++revision_;
  const Cell blank{' ', attr_};
  for (int row = win_.top; row <= win_.bottom; ++row)
    std::fill_n(cells_.begin() + ptrdiff_t(index(win_.left, row)), windowWidth(), blank);
  curX_ = 1;
  curY_ = 1;
}

void Screen::gotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > windowWidth() || y > windowHeight()) return;
  curX_ = x;
  curY_ = y;
}

// On the last row the cursor stays and the window scrolls instead; the column is kept either way.
void Screen::advanceRow() {
  if (curY_ < windowHeight())
    ++curY_;
  else
    deleteRow(1);
}

void Screen::putGlyph(uint8_t ch) {
  ++revision_;
  cells_[index(cursorColumn(), cursorRow())] = Cell{ch, attr_};
  // The wrap comes at once, not with the next character: a glyph put at the bottom right corner
  // scrolls up one row immediately.
  if (++curX_ > windowWidth()) {
    curX_ = 1;
    advanceRow();
  }
}

// A line feed alone keeps the column, so a new line takes both codes. Other control codes are
// drawn as glyphs.
void Screen::putChar(uint8_t ch) {
  if (ch == '\r') {
    curX_ = 1;
  } else if (ch == '\n') {
    advanceRow();
  } else {
    putGlyph(ch);
  }
}

void Screen::putText(std::string_view cp866) {
  for (char c : cp866) putChar(uint8_t(c));
}

// The cursor does not move, and the row ends at the window's edge, not the screen's.
void Screen::clearToEndOfRow() {
  ++revision_;
  const Cell blank{' ', attr_};
  const int row = cursorRow();
  for (int col = cursorColumn(); col <= win_.right; ++col) cells_[index(col, row)] = blank;
}

void Screen::insertRow(int row) {
  ++revision_;
  if (row < 1 || row > windowHeight()) return;
  const int first = win_.top + row - 1;
  // Bottom up, so each row is copied before it is overwritten; the window's last row is lost. With
  // window rows 5-8, insertRow(2) moves 7 to 8, then 6 to 7, and blanks 6.
  for (int r = win_.bottom; r > first; --r)
    std::copy_n(cells_.begin() + ptrdiff_t(index(win_.left, r - 1)), windowWidth(),
                cells_.begin() + ptrdiff_t(index(win_.left, r)));
  std::fill_n(cells_.begin() + ptrdiff_t(index(win_.left, first)), windowWidth(), Cell{' ', attr_});
}

void Screen::deleteRow(int row) {
  ++revision_;
  if (row < 1 || row > windowHeight()) return;
  for (int r = win_.top + row - 1; r < win_.bottom; ++r)
    std::copy_n(cells_.begin() + ptrdiff_t(index(win_.left, r + 1)), windowWidth(),
                cells_.begin() + ptrdiff_t(index(win_.left, r)));
  std::fill_n(cells_.begin() + ptrdiff_t(index(win_.left, win_.bottom)), windowWidth(),
              Cell{' ', attr_});
}

static bool onScreen(const Rect& r, int rows) {
  return r.left >= 1 && r.top >= 1 && r.right <= Screen::kColumns && r.bottom <= rows &&
         r.left <= r.right && r.top <= r.bottom;
}

// Takes screen coordinates and ignores the window. `out` is packed row by row, and is untouched on
// failure.
bool Screen::copyOut(const Rect& r, std::vector<Cell>& out) const {
  if (!onScreen(r, rows_)) return false;
  const int width = r.right - r.left + 1;
  out.resize(size_t(width) * size_t(r.bottom - r.top + 1));
  auto dst = out.begin();
  for (int row = r.top; row <= r.bottom; ++row, dst += width)
    std::copy_n(cells_.begin() + ptrdiff_t(index(r.left, row)), width, dst);
  return true;
}

bool Screen::copyIn(const Rect& r, const std::vector<Cell>& in) {
  ++revision_;
  if (!onScreen(r, rows_)) return false;
  const int width = r.right - r.left + 1;
  // A larger buffer is accepted and its surplus ignored; a smaller one changes no cell.
  if (in.size() < size_t(width) * size_t(r.bottom - r.top + 1)) return false;
  auto src = in.begin();
  for (int row = r.top; row <= r.bottom; ++row, src += width)
    std::copy_n(src, width, cells_.begin() + ptrdiff_t(index(r.left, row)));
  return true;
}

// Trailing blanks are kept, and the byte length can exceed kColumns because glyphs may take
// several bytes.
std::string Screen::rowText(int row) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int col = 1; col <= kColumns; ++col) appendUtf8(text, cp866ToUnicode(cell(col, row).ch));
  return text;
}

}  // namespace term
