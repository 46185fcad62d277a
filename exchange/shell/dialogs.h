// The one kind of window the shell talks through: a box 40 columns wide (screen columns 21
// to 60 inside, 20 to 61 with its double frame), centred vertically, with an optional title
// in the top border and a key hint in the bottom one. The cells under it are saved when it
// opens and put back when it closes, so the screen is exactly as before. One box is open at
// a time.
//
//   message      messageBox    waits for any key            " press any key "
//   question     confirmBox    N / Esc no, Y / Enter yes     " Y=Enter=YES; N=Esc=NO "
//   menu         menuBox       arrows, Home, End, Enter, Esc, hot keys     " Esc "
//   work window  openWorkWindow / closeWorkWindow: 19 rows the caller writes into
//
// Every text is code page 866.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "key_codes.h"
#include "keyboard.h"

#include "console.h"

namespace shell {

class ShellState;

// The lines of one message window (each at most 41 characters).
using MessageList = std::vector<std::string>;

// A key to answer with: shift state (bits 0-3, compared exactly) in the low byte, scan code
// in the high byte. A list of them ends with 0.
using HotKey = uint16_t;
constexpr HotKey makeHotKey(uint8_t scanCode, uint8_t shifts = 0) {
  return HotKey(scanCode << 8 | (shifts & keycode::kShiftBits));
}
// N, Y, Enter (positions 1, 2, 3), no shift key held.
extern const HotKey kYesNoKeys[];
// A, B (positions 1, 2), no shift key held.
extern const HotKey kDriveKeys[];

// The geometry of the open box.
struct DialogBox {
  int left = 21;
  int top = 0;
  int right = 60;
  int bottom = 0;
  int width = 40;
  int height = 0;  // text rows, 1..19
};
const DialogBox& dialogBox(ShellState& s);
// The cells under the open box. Reserved for a whole screen once, so opening a box asks
// for no memory.
struct CoveredCells {
  term::Rect rect;
  std::vector<term::Cell> cells;
};
constexpr int kMaxDialogRows = 19;

// height = min(n, 19), top = (R - height) / 2 + 1.
void layoutDialog(ShellState& s, int lineCount);
// The frame rectangle (columns 20-61, rows top-1 .. bottom+1) of the box laid out last.
term::Rect dialogFrameRect(ShellState& s);

void drawDialogFrame(ShellState& s, uint8_t frameAttribute, uint8_t textAttribute);
void drawDialogTitle(ShellState& s, std::string_view text, uint8_t attribute);
void drawDialogLabel(ShellState& s, std::string_view text, uint8_t attribute);

// A message window: shows the first 19 lines, waits for any key, closes.
void messageBox(ShellState& s, const MessageList& lines);
// A yes/no question. `title` empty for none; `text` may hold CR LF pairs that start new
// rows; `lineCount` is the box's height. True for Y or Enter.
bool confirmBox(ShellState& s, std::string_view title, std::string_view text, int lineCount);
// A question with its own answer keys: the text as confirmBox writes it, `keyHint` in the
// bottom border; the position (from 1) of the key in `keys` that answered, 0 for Esc.
int askBox(ShellState& s, std::string_view title, std::string_view text, int lineCount,
           std::string_view keyHint, const HotKey* keys);
// A menu of items in rows 1..n: returns the chosen item (1..n) or 0 for Esc. `hotKeys`
// (nullptr for none) choose the item of the position they have in the list.
int menuBox(ShellState& s, std::string_view title, std::span<const std::string> items,
            int preselected, const HotKey* hotKeys);
int runMenu(ShellState& s, std::span<const std::string> items, int preselected,
            const HotKey* hotKeys, uint8_t normalAttribute, uint8_t highlightAttribute);
// Drops waiting keys and waits: Esc (any shift) or any key when `list` is null or empty
// gives 0, else the position (from 1) of the entry the key matches; other keys are ignored.
int waitForAnswer(ShellState& s, const HotKey* list);

// A question answered by typing: `prompt` in row 1, the answer in row 3, starting as
// `text`, at most `maxChars` (up to 38) characters, with the cursor shown. True for Enter
// with the answer in `text`; false for Esc.
bool inputBox(ShellState& s, std::string_view title, std::string_view prompt, std::string& text,
              int maxChars, EditStart start = EditStart::kKeep);

// A box that stays open while work goes on (a group copy shows its file in it): it keeps
// the cells under it itself, so message boxes may open over it and close again.
class ProgressBox {
 public:
  ProgressBox(ShellState& s, std::string_view title, int lineCount);
  ~ProgressBox();
  ProgressBox(const ProgressBox&) = delete;
  ProgressBox& operator=(const ProgressBox&) = delete;
  // Writes the lines (blank to the right) and shows the screen at once.
  void show(const MessageList& lines);

 private:
  ShellState& s_;
  term::Rect rect_;
  std::vector<term::Cell> under_;
  int lineCount_;
  std::string title_;
};

// Opens a 19-row box and leaves its inside selected in the dialog-text attribute.
void openWorkWindow(ShellState& s, std::string_view title, std::string_view keyHint);
// Puts the covered cells back and selects startupTextState.
void closeWorkWindow(ShellState& s);

// The message lists of the shell, byte for byte, in code page 866.
namespace messages {
const MessageList& splash();            // 11 lines
const MessageList& noMemory();          // "мало памяти!" (then exit code 15)
const MessageList& notWorking();        // "программа не работает" (then exit code 14)
const MessageList& notImplemented();    // F2, F3, F6
const MessageList& formatAborted();
const MessageList& initFailed();
const MessageList& initWriteProtected();
const MessageList& directoryUnderused();  // directory code 1
const MessageList& directoryOverrun();    // directory code 2
const MessageList& changesRefused();      // a change asked of such a directory
const MessageList& writeProtected();      // a change asked of a write-protected diskette
// A change asked of a protected RT-11 file (its name in code page 866): F8, F5's copy
// over it, F6.
enum class ProtectedChange { kDelete, kReplace, kRename };
MessageList fileProtected(const std::string& name, ProtectedChange change);
const MessageList& deletionUnwritten();   // Q could not write a deletion
const MessageList& deletionNotWritten();  // nor could the change of diskette
const MessageList& invalidDirectory();    // codes 3..13
const MessageList& directoryUnreadable(); // codes above 15
}  // namespace messages

}  // namespace shell
