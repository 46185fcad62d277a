#include "screen_layout.h"

#include "shell_state.h"

#include <algorithm>

#include "cp866.h"

namespace shell {

//                          digit word  line  body  bar   label frame text  menu  gutter title active
const ColourScheme kColourSet{0x0C, 0x30, 0x07, 0x1F, 0x3E, 0x4F, 0x7E, 0x70, 0x0F, 0x1C, 0x02, 0x3E};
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

void putAt(int x, int y, uint8_t ch) {
  screen().gotoXY(x, y);
  screen().putGlyph(ch);
}

void horizontalRun(int fromX, int toX, int y) {
  screen().gotoXY(fromX, y);
  for (int x = fromX; x <= toX; ++x) screen().putGlyph(kHorizontal);
}

}  // namespace

const ColourScheme& colours() { return *activeShell().scheme; }
const ScreenLayout& screenLayout() { return activeShell().layout; }

void setShellConsole(term::Console* console) {
  activeShell().console = console;
  activeShell().video = VideoState{};
}
term::Console& console() { return *activeShell().console; }
term::Screen& screen() { return activeShell().console->screen(); }

TextState startupTextState() {
  return TextState{term::Rect{1, 1, term::Screen::kColumns, screen().rows()}, 0x07};
}

TextState currentTextState() {
  return TextState{screen().currentWindow(), screen().attribute()};
}

void selectWindow(const TextWindow& window) {
  screen().window(window.rect());
  screen().setAttribute(window.attribute);
}

void selectWindow(const TextState& state) {
  screen().window(state.window);
  screen().setAttribute(state.attribute);
}

void setupScreen(bool colour) {
  if (!activeShell().video.remembered) {
    activeShell().video.remembered = true;
    activeShell().video.startupCursorShown = screen().cursorVisible();
  }
  hideCursor();
  activeShell().scheme = colour ? &kColourSet : &kMonochromeSet;

  const int r = screen().rows();
  const ColourScheme& c = *activeShell().scheme;
  activeShell().layout.rows = r;
  activeShell().layout.formatLabel = makeWindow(1, 1, 8, 1, c.formatLabel);
  activeShell().layout.rtTitle = makeWindow(9, 1, 39, 1, c.panelTitle);
  activeShell().layout.dosTitle = makeWindow(42, 1, 79, 1, c.panelTitle);
  activeShell().layout.rtGutter = makeWindow(2, 3, 3, r - 4, c.markGutter);
  activeShell().layout.rtList = makeWindow(5, 3, 39, r - 4, c.panelBody);
  activeShell().layout.rtStatus = makeWindow(2, r - 2, 39, r - 2, c.panelBody);
  activeShell().layout.dosGutter = makeWindow(42, 3, 43, r - 2, c.markGutter);
  activeShell().layout.dosList = makeWindow(45, 3, 79, r - 2, c.panelBody);
  activeShell().layout.keyBar = makeWindow(1, r, 80, r, c.keyBarLine);
  activeShell().layout.rtVisibleRows = r - 6;
  activeShell().layout.dosVisibleRows = r - 4;
}

void restoreVideoState() {
  if (activeShell().video.hidden) {
    screen().setCursorVisible(activeShell().video.startupCursorShown);
    activeShell().video.hidden = false;
  }
  selectWindow(startupTextState());
  screen().clearWindow();
}

void showCursor() {
  screen().setCursorVisible(true);
  activeShell().video.hidden = false;
}

void hideCursor() {
  screen().setCursorVisible(false);
  activeShell().video.hidden = true;
}

void writeLine(int row, std::string_view text) {
  // The line buffer holds 41 characters and the terminator.
  text = text.substr(0, std::min<size_t>(text.size(), 41));
  screen().gotoXY(1, row);
  for (char ch : text) screen().putGlyph(uint8_t(ch));
}

void drawMainFrame() {
  SavedTextState saved;
  const int r = activeShell().layout.rows;
  screen().window(1, 1, 80, 1);
  screen().setAttribute(0x07);
  screen().clearWindow();

  screen().window(1, 2, 80, r - 1);
  screen().setAttribute(colours().panelBody);
  screen().clearWindow();

  // Down to row R, so that the last cell of row R-1 does not scroll the window.
  screen().window(1, 2, 80, r);
  const int last = r - 2;  // window row of screen row R-1
  putAt(1, 1, kTopLeft);
  horizontalRun(2, 39, 1);
  putAt(40, 1, kTopRight);
  putAt(41, 1, kTopLeft);
  horizontalRun(42, 79, 1);
  putAt(80, 1, kTopRight);
  for (int y = 2; y < last; ++y) {
    putAt(1, y, kVertical);
    putAt(40, y, kVertical);
    putAt(41, y, kVertical);
    putAt(80, y, kVertical);
  }
  putAt(1, last, kBottomLeft);
  horizontalRun(2, 39, last);
  putAt(40, last, kBottomRight);
  putAt(41, last, kBottomLeft);
  horizontalRun(42, 79, last);
  putAt(80, last, kBottomRight);
  // The divider above the RT-11 status line, screen row R-3.
  const int divider = r - 4;
  putAt(1, divider, kTeeLeft);
  horizontalRun(2, 39, divider);
  putAt(40, divider, kTeeRight);
}

void drawKeyBar() {
  static const char* const kWords[10] = {"Help", "Menu",  "View",   "Disk...",   "Copy",
                                         "Rename", "Create", "Delete", "Format...", "Init..."};
  SavedTextState saved;
  selectWindow(activeShell().layout.keyBar);
  screen().clearWindow();
  for (int i = 0; i < 10; ++i) {
    screen().setAttribute(colours().keyBarDigit);
    screen().putGlyph(' ');
    screen().putGlyph(uint8_t('0' + (i + 1) % 10));
    screen().setAttribute(colours().keyBarWord);
    for (const char* p = kWords[i]; *p; ++p) screen().putGlyph(uint8_t(*p));
  }
}

void drawFormatLabel(int formatCode) {
  static const char* const kLabels[8] = {"", " MY", " MZ", " DZ", " DZ up", " RX01", " RX02",
                                         " IMG"};
  SavedTextState saved;
  selectWindow(activeShell().layout.formatLabel);
  screen().clearWindow();
  if (formatCode >= 1 && formatCode <= 7) screen().putText(kLabels[formatCode]);
}

std::string cp866(std::string_view utf8) { return term::utf8ToCp866(utf8); }

}  // namespace shell
