#include "screen_layout.h"

#include "shell_state.h"

#include <algorithm>

#include "cp866.h"

namespace shell {

//                          digit word  line  body  bar   label frame text  menu  gutter title active
const ColourScheme kColourSet{0x0C, 0x30, 0x07, 0x1F, 0x3E, 0x4F, 0x7E, 0x70, 0x0F, 0x1C, 0x02, 0x3E};
// Filled by position, in the same column order as the set above. Panels use 07h, and the bar, the
// active title and the dialogs stand out through its inverse, 70h.
const ColourScheme kMonochromeSet{0x0F, 0x70, 0x00, 0x07, 0x70, 0x70, 0x70, 0x70, 0x0F, 0x0F, 0x07, 0x70};

namespace {


TextWindow makeWindow(int left, int top, int right, int bottom, uint8_t attribute) {
  TextWindow w;
  w.left = left;
  w.top = top;
  w.right = right;
  w.bottom = bottom;
  w.attribute = attribute;
  return w;
}

// Box-drawing characters of code page 866.
constexpr uint8_t kTopLeft = 0xC9, kHorizontal = 0xCD, kTopRight = 0xBB, kVertical = 0xBA,
                  kBottomLeft = 0xC8, kBottomRight = 0xBC, kTeeLeft = 0xCC, kTeeRight = 0xB9;

void putAt(ShellState& s, int x, int y, uint8_t ch) {
  screen(s).gotoXY(x, y);
  screen(s).putGlyph(ch);
}

void horizontalRun(ShellState& s, int fromX, int toX, int y) {
  screen(s).gotoXY(fromX, y);
  for (int x = fromX; x <= toX; ++x) screen(s).putGlyph(kHorizontal);
}

}  // namespace

const ColourScheme& colours(ShellState& s) { return *s.scheme; }
const ScreenLayout& screenLayout(ShellState& s) { return s.layout; }

void setShellConsole(ShellState& s, term::Console* console) {
  s.console = console;
  s.video = VideoState{};
}
term::Console& console(ShellState& s) { return *s.console; }
term::Screen& screen(ShellState& s) { return s.console->screen(); }

TextState startupTextState(ShellState& s) {
  return TextState{term::Rect{1, 1, term::Screen::kColumns, screen(s).rows()}, 0x07};
}

TextState currentTextState(ShellState& s) {
  return TextState{screen(s).currentWindow(), screen(s).attribute()};
}

void selectWindow(ShellState& s, const TextWindow& window) {
  screen(s).window(window.rect());
  screen(s).setAttribute(window.attribute);
}

void selectWindow(ShellState& s, const TextState& state) {
  screen(s).window(state.window);
  screen(s).setAttribute(state.attribute);
}

void setupScreen(ShellState& s, bool colour) {
  if (!s.video.remembered) {
    s.video.remembered = true;
    s.video.startupCursorShown = screen(s).cursorVisible();
  }
  hideCursor(s);
  s.scheme = colour ? &kColourSet : &kMonochromeSet;

  const int r = screen(s).rows();
  const ColourScheme& c = *s.scheme;
  s.layout.rows = r;
  s.layout.formatLabel = makeWindow(1, 1, 8, 1, c.formatLabel);
  s.layout.rtTitle = makeWindow(9, 1, 39, 1, c.panelTitle);
  s.layout.dosTitle = makeWindow(42, 1, 79, 1, c.panelTitle);
  s.layout.rtGutter = makeWindow(2, 3, 3, r - 4, c.markGutter);
  s.layout.rtList = makeWindow(5, 3, 39, r - 4, c.panelBody);
  s.layout.rtStatus = makeWindow(2, r - 2, 39, r - 2, c.panelBody);
  s.layout.dosGutter = makeWindow(42, 3, 43, r - 2, c.markGutter);
  s.layout.dosList = makeWindow(45, 3, 79, r - 2, c.panelBody);
  s.layout.keyBar = makeWindow(1, r, 80, r, c.keyBarLine);
  s.layout.rtVisibleRows = r - 6;
  s.layout.dosVisibleRows = r - 4;
}

void restoreVideoState(ShellState& s) {
  if (s.video.hidden) {
    screen(s).setCursorVisible(s.video.startupCursorShown);
    s.video.hidden = false;
  }
  selectWindow(s, startupTextState(s));
  screen(s).clearWindow();
}

void showCursor(ShellState& s) {
  screen(s).setCursorVisible(true);
  s.video.hidden = false;
}

void hideCursor(ShellState& s) {
  screen(s).setCursorVisible(false);
  s.video.hidden = true;
}

void writeLine(ShellState& s, int row, std::string_view text) {
  // The line buffer holds 41 characters and the terminator.
  text = text.substr(0, std::min<size_t>(text.size(), 41));
  screen(s).gotoXY(1, row);
  for (char ch : text) screen(s).putGlyph(uint8_t(ch));
}

void drawMainFrame(ShellState& s) {
  SavedTextState saved(s);
  const int r = s.layout.rows;
  screen(s).window(1, 1, 80, 1);
  screen(s).setAttribute(0x07);
  screen(s).clearWindow();

  screen(s).window(1, 2, 80, r - 1);
  screen(s).setAttribute(colours(s).panelBody);
  screen(s).clearWindow();

  // Down to row R, so that the last cell of row R-1 does not scroll the window.
  screen(s).window(1, 2, 80, r);
  const int last = r - 2;  // window row of screen row R-1
  putAt(s, 1, 1, kTopLeft);
  horizontalRun(s, 2, 39, 1);
  putAt(s, 40, 1, kTopRight);
  putAt(s, 41, 1, kTopLeft);
  horizontalRun(s, 42, 79, 1);
  putAt(s, 80, 1, kTopRight);
  for (int y = 2; y < last; ++y) {
    putAt(s, 1, y, kVertical);
    putAt(s, 40, y, kVertical);
    putAt(s, 41, y, kVertical);
    putAt(s, 80, y, kVertical);
  }
  putAt(s, 1, last, kBottomLeft);
  horizontalRun(s, 2, 39, last);
  putAt(s, 40, last, kBottomRight);
  putAt(s, 41, last, kBottomLeft);
  horizontalRun(s, 42, 79, last);
  putAt(s, 80, last, kBottomRight);
  // The divider above the RT-11 status line, screen row R-3.
  const int divider = r - 4;
  putAt(s, 1, divider, kTeeLeft);
  horizontalRun(s, 2, 39, divider);
  putAt(s, 40, divider, kTeeRight);
}

void drawKeyBar(ShellState& s) {
  static const char* const kWords[10] = {"Help", "Menu",  "View",   "Disk...",   "Copy",
                                         "Rename", "Create", "Delete", "Format...", "Init..."};
  SavedTextState saved(s);
  selectWindow(s, s.layout.keyBar);
  screen(s).clearWindow();
  for (int i = 0; i < 10; ++i) {
    screen(s).setAttribute(colours(s).keyBarDigit);
    screen(s).putGlyph(' ');
    screen(s).putGlyph(uint8_t('0' + (i + 1) % 10));
    screen(s).setAttribute(colours(s).keyBarWord);
    for (const char* p = kWords[i]; *p; ++p) screen(s).putGlyph(uint8_t(*p));
  }
}

void drawFormatLabel(ShellState& s, int formatCode) {
  static const char* const kLabels[8] = {"", " MY", " MZ", " DZ", " DZ up", " RX01", " RX02",
                                         " IMG"};
  SavedTextState saved(s);
  selectWindow(s, s.layout.formatLabel);
  screen(s).clearWindow();
  if (formatCode >= 1 && formatCode <= 7) screen(s).putText(kLabels[formatCode]);
}

std::string cp866(std::string_view utf8) { return term::utf8ToCp866(utf8); }

}  // namespace shell
