// The text screen both programs draw on: 80 columns by R rows of code page 866 cells with
// PC text attributes, and the conio-style state of the current window, attribute and cursor.
//
// Coordinates are 1-based. window() and the rectangle copies take screen coordinates; the
// cursor operations are relative to the current window's top-left corner (1,1).
//
//   attribute byte:  7 6 5 4 3 2 1 0
//                    - [bg ] [ fg  ]     fg 0-15, bg 0-7 (PC colour order)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace term {

// What a cell shows beside its PC attribute: the underline and blinking a VT100 draws with
// (zq's console), which the renderer gives the terminal's own attributes for.
enum CellEffect : uint8_t { kUnderline = 1, kBlink = 2 };

struct Cell {
  uint8_t ch = ' ';     // code page 866
  uint8_t attr = 0x07;  // PC text attribute
  uint8_t effects = 0;  // CellEffect bits
  bool operator==(const Cell&) const = default;
};

struct Rect {
  int left = 1, top = 1, right = 80, bottom = 25;  // screen coordinates, inclusive
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;

  explicit Screen(int rows = 25);

  int columns() const { return kColumns; }
  int rows() const { return rows_; }

  // Raw cell access in screen coordinates (for the renderer and for tests).
  const Cell& cell(int col, int row) const { return cells_[index(col, row)]; }
  void setCell(int col, int row, Cell c);

  // The current window; a rectangle outside the screen or turned inside out is ignored.
  // Selecting a window puts the cursor at its (1,1).
  void window(int left, int top, int right, int bottom);
  void window(const Rect& r) { window(r.left, r.top, r.right, r.bottom); }
  const Rect& currentWindow() const { return win_; }
  int windowWidth() const { return win_.right - win_.left + 1; }
  int windowHeight() const { return win_.bottom - win_.top + 1; }

  void setAttribute(uint8_t attr) { attr_ = attr; }
  uint8_t attribute() const { return attr_; }

  // Fills the window with blanks in the current attribute; cursor to (1,1).
  void clearWindow();

  // Window-relative cursor. A position outside the window is ignored.
  void gotoXY(int x, int y);
  int whereX() const { return curX_; }
  int whereY() const { return curY_; }

  // Writes one character at the cursor in the current attribute. CR (0Dh) goes to column 1,
  // LF (0Ah) one row down; every other code is a glyph. After the last column the cursor
  // wraps to column 1 of the next row at once, and moving below the last row scrolls the
  // window up by one row (so writing the bottom-right cell of a window scrolls it).
  void putChar(uint8_t ch);
  // Writes a glyph with no control-code meaning (CR and LF included), same cursor rules.
  void putGlyph(uint8_t ch);
  // putChar for every byte of a code page 866 text.
  void putText(std::string_view cp866);

  // Blanks from the cursor to the window's right edge in the current attribute.
  void clearToEndOfRow();

  // Insert a blank row at window row `row` (rows below move down, the last one is lost), or
  // delete it (rows below move up, a blank row in the current attribute enters at the
  // bottom). The shell uses row 1; the default is conio's: the cursor's row.
  void insertRow(int row);
  void deleteRow(int row);
  void insertRow() { insertRow(curY_); }
  void deleteRow() { deleteRow(curY_); }
  // Scroll the whole window up / down by one row.
  void scrollUp() { deleteRow(1); }
  void scrollDown() { insertRow(1); }

  // Copy a rectangle (screen coordinates, inclusive) of cells out, row by row, and back.
  // Returns false and does nothing if the rectangle does not lie on the screen.
  bool copyOut(const Rect& r, std::vector<Cell>& out) const;
  bool copyIn(const Rect& r, const std::vector<Cell>& in);

  void setCursorVisible(bool shown) { cursorShown_ = shown; }
  bool cursorVisible() const { return cursorShown_; }
  // Screen coordinates of the cursor.
  int cursorColumn() const { return win_.left + curX_ - 1; }
  int cursorRow() const { return win_.top + curY_ - 1; }

  // Bell requests since the last call (the renderer rings the terminal's bell).
  void bell() { ++bells_; }
  int takeBells() { int n = bells_; bells_ = 0; return n; }

  // Grows with every change of a cell, so a renderer can tell an unchanged screen at a glance.
  uint64_t revision() const { return revision_; }

  // One row of the screen as UTF-8 text (trailing blanks kept), for tests and exit dumps.
  std::string rowText(int row) const;

 private:
  size_t index(int col, int row) const { return size_t(row - 1) * kColumns + size_t(col - 1); }
  void advanceRow();

  int rows_;
  std::vector<Cell> cells_;
  Rect win_;
  uint8_t attr_ = 0x07;
  int curX_ = 1, curY_ = 1;
  bool cursorShown_ = true;
  int bells_ = 0;
  uint64_t revision_ = 0;
};

}  // namespace term
