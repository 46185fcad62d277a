// The shell's screen: the console it draws on, the fixed windows of the layout, the colour
// roles, the current window and attribute, and the static furniture (frame, key bar,
// format label). Every drawing routine of the shell goes through selectWindow and
// writeLine.
//
//   row 1        format label (1-8) | RT-11 title (9-39) | DOS title (42-79)
//   row 2        ╔══ RT-11 ══╗╔══ DOS ══╗
//   rows 3..R-4  RT-11 gutter (2-3), RT-11 list (5-39) | DOS gutter (42-43), DOS list (45-79)
//   row R-3      ╠═══════════╣  (divider above the RT-11 status line)
//   row R-2      RT-11 status line (2-39)             | DOS list goes on to row R-2
//   row R-1      ╚═══════════╝╚═════════╝
//   row R        key bar
//
// All texts handed to these routines are code page 866 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"

namespace shell {

class ShellState;

// A rectangle of the screen (1-based, inclusive) and the attribute it is drawn in.
struct TextWindow {
  int left = 1, top = 1, right = 80, bottom = 25;
  uint8_t attribute = 0x07;
  term::Rect rect() const { return {left, top, right, bottom}; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The twelve attribute roles.
struct ColourScheme {
  uint8_t keyBarDigit;
  uint8_t keyBarWord;
  uint8_t keyBarLine;
  uint8_t panelBody;       // frames, lists, status line
  uint8_t cursorBar;
  uint8_t formatLabel;
  uint8_t dialogFrame;     // dialog frame and key hint
  uint8_t dialogText;      // dialog inside, title, unselected menu items
  uint8_t menuHighlight;
  uint8_t markGutter;
  uint8_t panelTitle;
  uint8_t activePanelTitle;
};
extern const ColourScheme kColourSet;
extern const ColourScheme kMonochromeSet;
// The scheme setupScreen chose.
const ColourScheme& colours(ShellState& s);

// The fixed windows, filled in by setupScreen from the screen height R.
struct ScreenLayout {
  int rows = 25;  // R
  TextWindow formatLabel, rtTitle, dosTitle;
  TextWindow rtGutter, rtList, rtStatus;
  TextWindow dosGutter, dosList;
  TextWindow keyBar;
  int rtVisibleRows = 19;   // R - 6
  int dosVisibleRows = 21;  // R - 4
};
const ScreenLayout& screenLayout(ShellState& s);

// A current window with its attribute, as selectWindow restores it.
struct TextState {
  term::Rect window;
  uint8_t attribute = 0x07;
};

// ---- The console the shell draws on ----
// main installs the terminal, tests a headless console. Must be set before anything else.
void setShellConsole(ShellState& s, term::Console* console);
term::Console& console(ShellState& s);
term::Screen& screen(ShellState& s);

// The whole screen in attribute 07h: the state between commands.
TextState startupTextState(ShellState& s);
TextState currentTextState(ShellState& s);
void selectWindow(ShellState& s, const TextWindow& window);
void selectWindow(ShellState& s, const TextState& state);

// Saves the current window and attribute and selects them again when it goes out of scope
// (the rule every drawing routine follows).
class SavedTextState {
 public:
  explicit SavedTextState(ShellState& s) : s_(s), saved_(currentTextState(s)) {}
  ~SavedTextState() { selectWindow(s_, saved_); }
  SavedTextState(const SavedTextState&) = delete;
  SavedTextState& operator=(const SavedTextState&) = delete;

 private:
  ShellState& s_;
  TextState saved_;
};

// The cursor visibility found at start-up and whether the shell has hidden it.
struct VideoState {
  bool remembered = false;
  bool startupCursorShown = true;
  bool hidden = false;
};

// Captures the start-up state (cursor shown or not), hides the cursor, picks the colour or
// the monochrome set and fills in the layout for the screen's height. `colour` is whether
// the terminal shows colours.
void setupScreen(ShellState& s, bool colour);
// Puts the cursor visibility of the start back and clears the screen.
void restoreVideoState(ShellState& s);
// The cursor while the user types in a dialog.
void showCursor(ShellState& s);
void hideCursor(ShellState& s);

// Writes at most 41 characters of `text` at column 1 of `row` of the current window.
void writeLine(ShellState& s, int row, std::string_view text);

void drawMainFrame(ShellState& s);
void drawKeyBar(ShellState& s);
// Format codes 1 " MY", 2 " MZ", 3 " DZ", 4 " DZ up".
void drawFormatLabel(ShellState& s, int formatCode);

// A UTF-8 text of the program's own in code page 866 (for texts written in the sources).
std::string cp866(std::string_view utf8);

}  // namespace shell
