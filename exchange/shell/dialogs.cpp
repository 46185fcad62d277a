#include "dialogs.h"

#include <algorithm>

#include "key_codes.h"
#include "shell_state.h"
#include "keyboard.h"
#include "screen_layout.h"

namespace shell {

const HotKey kYesNoKeys[] = {makeHotKey(keycode::kN), makeHotKey(keycode::kY),
                             makeHotKey(keycode::kEnter), 0};
const HotKey kDriveKeys[] = {makeHotKey(keycode::kA), makeHotKey(keycode::kB), 0};

namespace {

DialogBox& openedBox(ShellState& s) { return s.box; }
CoveredCells& covered(ShellState& s) { return s.covered; }

constexpr uint8_t kTopLeft = 0xC9, kHorizontal = 0xCD, kTopRight = 0xBB, kVertical = 0xBA,
                  kBottomLeft = 0xC8, kBottomRight = 0xBC;

const std::string kAnyKeyHint = " press any key ";
const std::string kYesNoHint = " Y=Enter=YES; N=Esc=NO ";
const std::string kEscHint = " Esc ";

void selectInside(ShellState& s, uint8_t attribute) {
  screen(s).window(openedBox(s).left, openedBox(s).top, openedBox(s).right, openedBox(s).bottom);
  screen(s).setAttribute(attribute);
}

// Lays out the box, saves the cells under its frame and draws frame, title and hint;
// the inside is left selected in the dialog-text attribute.
void openBox(ShellState& s, int lineCount, std::string_view title, std::string_view keyHint) {
  layoutDialog(s, lineCount);
  covered(s).rect = dialogFrameRect(s);
  if (covered(s).cells.capacity() == 0) {
    covered(s).cells.reserve(size_t(term::Screen::kColumns) * size_t(screen(s).rows()));
  }
  screen(s).copyOut(covered(s).rect, covered(s).cells);
  drawDialogFrame(s, colours(s).dialogFrame, colours(s).dialogText);
  drawDialogTitle(s, title, colours(s).dialogText);
  drawDialogLabel(s, keyHint, colours(s).dialogFrame);
  selectInside(s, colours(s).dialogText);
}

void closeBox(ShellState& s) { screen(s).copyIn(covered(s).rect, covered(s).cells); }

void writeAt(ShellState& s, int x, int y, std::string_view text) {
  screen(s).gotoXY(x, y);
  for (char ch : text) screen(s).putGlyph(uint8_t(ch));
}

bool matches(HotKey entry, const term::Key& key) {
  return (entry >> 8) == key.scan() && (entry & keycode::kShiftBits) == (key.shifts & keycode::kShiftBits);
}

}  // namespace

const DialogBox& dialogBox(ShellState& s) { return openedBox(s); }

void layoutDialog(ShellState& s, int lineCount) {
  int h = lineCount >= kMaxDialogRows ? kMaxDialogRows : lineCount;
  if (h < 1) h = 1;
  openedBox(s).height = h;
  openedBox(s).top = (screen(s).rows() - h) / 2 + 1;
  openedBox(s).bottom = openedBox(s).top + h - 1;
  openedBox(s).left = 21;
  openedBox(s).right = 60;
  openedBox(s).width = 40;
}

term::Rect dialogFrameRect(ShellState& s) {
  return term::Rect{openedBox(s).left - 1, openedBox(s).top - 1, openedBox(s).right + 1,
                    openedBox(s).bottom + 1};
}

void drawDialogFrame(ShellState& s, uint8_t frameAttribute, uint8_t textAttribute) {
  // One column wider than the frame, so that the bottom-right corner does not scroll.
  screen(s).window(openedBox(s).left - 1, openedBox(s).top - 1, openedBox(s).right + 2,
                   openedBox(s).bottom + 1);
  screen(s).setAttribute(frameAttribute);
  const int h = openedBox(s).height;
  screen(s).gotoXY(1, 1);
  screen(s).putGlyph(kTopLeft);
  for (int i = 0; i < openedBox(s).width; ++i) screen(s).putGlyph(kHorizontal);
  screen(s).putGlyph(kTopRight);
  for (int y = 2; y <= h + 1; ++y) {
    screen(s).gotoXY(1, y);
    screen(s).putGlyph(kVertical);
    screen(s).gotoXY(openedBox(s).width + 2, y);
    screen(s).putGlyph(kVertical);
  }
  screen(s).gotoXY(1, h + 2);
  screen(s).putGlyph(kBottomLeft);
  for (int i = 0; i < openedBox(s).width; ++i) screen(s).putGlyph(kHorizontal);
  screen(s).putGlyph(kBottomRight);
  selectInside(s, textAttribute);
  screen(s).clearWindow();
}

void drawDialogTitle(ShellState& s, std::string_view text, uint8_t attribute) {
  if (text.empty()) return;
  if (text.size() > size_t(openedBox(s).width)) text = text.substr(0, size_t(openedBox(s).width));
  screen(s).window(openedBox(s).left - 1, openedBox(s).top - 1, openedBox(s).right + 2,
                   openedBox(s).top - 1);
  screen(s).setAttribute(attribute);
  writeAt(s, (openedBox(s).width - int(text.size())) / 2 + 1, 1, text);
}

void drawDialogLabel(ShellState& s, std::string_view text, uint8_t attribute) {
  if (text.empty()) return;
  if (text.size() > size_t(openedBox(s).width)) text = text.substr(0, size_t(openedBox(s).width));
  screen(s).window(openedBox(s).left - 1, openedBox(s).bottom + 1, openedBox(s).right + 2,
                   openedBox(s).bottom + 1);
  screen(s).setAttribute(attribute);
  writeAt(s, openedBox(s).width - int(text.size()) + 1, 1, text);
}

void messageBox(ShellState& s, const MessageList& lines) {
  SavedTextState saved(s);
  openBox(s, int(lines.size()), "", kAnyKeyHint);
  for (int i = 1; i <= openedBox(s).height && i <= int(lines.size()); ++i)
    writeLine(s, i, lines[i - 1]);
  waitForAnswer(s, nullptr);
  closeBox(s);
}

bool confirmBox(ShellState& s, std::string_view title, std::string_view text, int lineCount) {
  const int r = askBox(s, title, text, lineCount, kYesNoHint, kYesNoKeys);
  return r == 2 || r == 3;
}

int askBox(ShellState& s, std::string_view title, std::string_view text, int lineCount,
           std::string_view keyHint, const HotKey* keys) {
  SavedTextState saved(s);
  openBox(s, lineCount, title, keyHint);
  screen(s).gotoXY(1, 1);
  screen(s).putText(text);
  const int r = waitForAnswer(s, keys);
  closeBox(s);
  return r;
}

int menuBox(ShellState& s, std::string_view title, std::span<const std::string> items,
            int preselected, const HotKey* hotKeys) {
  SavedTextState saved(s);
  openBox(s, int(items.size()), title, kEscHint);
  int r = runMenu(s, items, preselected, hotKeys, colours(s).dialogText, colours(s).menuHighlight);
  closeBox(s);
  return r;
}

int runMenu(ShellState& s, std::span<const std::string> items, int preselected,
            const HotKey* hotKeys, uint8_t normalAttribute, uint8_t highlightAttribute) {
  const int n = int(items.size());
  if (n == 0) return 0;
  screen(s).setAttribute(normalAttribute);
  for (int i = 1; i <= n; ++i) writeLine(s, i, items[size_t(i - 1)]);
  int c = preselected >= 1 && preselected <= n ? preselected : 1;
  for (;;) {
    screen(s).setAttribute(highlightAttribute);
    writeLine(s, c, items[size_t(c - 1)]);
    screen(s).setAttribute(normalAttribute);
    dropWaitingKeys(s);
    term::Key key = takeKey(s);
    writeLine(s, c, items[size_t(c - 1)]);
    switch (key.scan()) {
      case term::scan::kUp:
        if (--c <= 0) c = n;
        break;
      case term::scan::kDown:
        if (++c > n) c = 1;
        break;
      case term::scan::kHome:
        c = 1;
        break;
      case term::scan::kEnd:
        c = n;
        break;
      case term::scan::kEnter:
        return c;
      case term::scan::kEsc:
        return 0;
      default:
        if (hotKeys != nullptr) {
          for (int i = 0; hotKeys[i] != 0; ++i) {
            if (matches(hotKeys[i], key)) return i + 1;
          }
        }
        break;
    }
  }
}

int waitForAnswer(ShellState& s, const HotKey* list) {
  for (;;) {
    dropWaitingKeys(s);
    term::Key key = takeKey(s);
    if (key.scan() == term::scan::kEsc || list == nullptr || list[0] == 0) return 0;
    for (int i = 0; list[i] != 0; ++i) {
      if (matches(list[i], key)) return i + 1;
    }
  }
}

bool inputBox(ShellState& s, std::string_view title, std::string_view prompt, std::string& text,
              int maxChars, EditStart start) {
  SavedTextState saved(s);
  openBox(s, 3, title, " Enter; Esc ");
  writeAt(s, 2, 1, prompt.substr(0, size_t(openedBox(s).width - 1)));
  screen(s).gotoXY(2, 3);
  const bool cursor = screen(s).cursorVisible();
  showCursor(s);
  std::string edited = text;
  const bool accepted = editLine(s, edited, std::min(maxChars, openedBox(s).width - 2), start);
  if (cursor) {
    showCursor(s);
  } else {
    hideCursor(s);
  }
  closeBox(s);
  if (accepted) text = edited;
  return accepted;
}

ProgressBox::ProgressBox(ShellState& s, std::string_view title, int lineCount)
    : s_(s), lineCount_(lineCount), title_(title) {
  layoutDialog(s, lineCount);
  rect_ = dialogFrameRect(s);
  screen(s).copyOut(rect_, under_);
}

ProgressBox::~ProgressBox() { screen(s_).copyIn(rect_, under_); }

void ProgressBox::show(const MessageList& lines) {
  SavedTextState saved(s_);
  layoutDialog(s_, lineCount_);
  drawDialogFrame(s_, colours(s_).dialogFrame, colours(s_).dialogText);
  drawDialogTitle(s_, title_, colours(s_).dialogText);
  drawDialogLabel(s_, " Esc ", colours(s_).dialogFrame);
  selectInside(s_, colours(s_).dialogText);
  for (int i = 0; i < int(lines.size()) && i < lineCount_; ++i)
    writeLine(s_, i + 1, lines[size_t(i)]);
  console(s_).refresh();
}

void openWorkWindow(ShellState& s, std::string_view title, std::string_view keyHint) {
  openBox(s, kMaxDialogRows, title, keyHint);
}

void closeWorkWindow(ShellState& s) {
  closeBox(s);
  selectWindow(s, startupTextState(s));
}

namespace messages {

namespace {
// After conversion each character is one byte, which the width arithmetic above relies on. Each
// list is built at its first call and lives until the program ends, so the returned references can
// be kept.
MessageList fromUtf8(std::initializer_list<std::string_view> lines) {
  MessageList list;
  for (std::string_view l : lines) list.push_back(cp866(l));
  return list;
}
const std::string kRt11Heading = "               RT11:";
}  // namespace

const MessageList& splash() {
  static const MessageList list = fromUtf8({
      "                                       ",
      "           программа  KOVA             ",
      "                                       ",
      "    Обмен с дискетами DZ, MY, MZ       ",
      "            для микроЭВМ               ",
      "  ЭЛЕКТРОНИКА-85, ДВК и УКНЦ МС0511    ",
      "            под ОС RT-11               ",
      "                                       ",
      "  подробности - в  read.me и kova.hlp  ",
      "                                       ",
      "      выход из программы: <Alt>Q       ",
  });
  return list;
}

const MessageList& noMemory() {
  static const MessageList list = fromUtf8({"мало памяти!"});
  return list;
}

const MessageList& notWorking() {
  static const MessageList list = fromUtf8({"программа не работает"});
  return list;
}

const MessageList& notImplemented() {
  static const MessageList list = fromUtf8({"      В ранней версии программы       ",
                                            "          это не реализовано.         "});
  return list;
}

const MessageList& formatAborted() {
  static const MessageList list = fromUtf8({"   Форматирование прервано."});
  return list;
}

const MessageList& initFailed() {
  static const MessageList list = fromUtf8({"   Инициализация не удалась."});
  return list;
}

// writeEmptyDirectory picks this over initFailed when a write fails and the selected image is
// write-protected.
const MessageList& initWriteProtected() {
  static const MessageList list =
      fromUtf8({"   Инициализация не удалась:", "   дискетка защищена от записи."});
  return list;
}

const MessageList& directoryUnderused() {
  static const MessageList list = fromUtf8(
      {kRt11Heading, "Кстати: оглавл-е описывает об'ем,", "меньший чем емкость тома."});
  return list;
}

const MessageList& directoryOverrun() {
  // "Остоpожно": the fifth letter is the Latin p, as the program has always written it.
  static const MessageList list = fromUtf8(
      {kRt11Heading, "Остоpожно! оглавление описывает об'ем,", "больший чем емкость тома."});
  return list;
}

const MessageList& changesRefused() {
  static const MessageList list = fromUtf8(
      {kRt11Heading, "  оглавление не сходится с дискетой:", "  менять нельзя, копировать с нее можно."});
  return list;
}

const MessageList& writeProtected() {
  static const MessageList list =
      fromUtf8({"   дискетка защищена от записи:", "   менять на ней ничего нельзя."});
  return list;
}

MessageList fileProtected(const std::string& name, ProtectedChange change) {
  const char* what = change == ProtectedChange::kDelete    ? "       удалять его нельзя."
                     : change == ProtectedChange::kReplace ? "       заменять его нельзя."
                                                           : "   переименовывать его нельзя.";
  return {cp866("   файл  ") + name + cp866("  защищен:"), cp866(what)};
}

// The third line offers a second Q to leave without writing, which fits only the quit command;
// diskMenu shows deletionNotWritten, the same text without that offer.
const MessageList& deletionUnwritten() {
  static const MessageList list = fromUtf8({"не пишется каталог на дискетке RT-11:",
                                            "   удаленные файлы остались на ней.",
                                            "   (еще раз Q - выйти без записи)"});
  return list;
}

const MessageList& deletionNotWritten() {
  static const MessageList list = fromUtf8({"не пишется каталог на дискетке RT-11:",
                                            "   удаленные файлы остались на ней."});
  return list;
}

const MessageList& invalidDirectory() {
  static const MessageList list =
      fromUtf8({kRt11Heading, "        Invalid directory", " (ОШИБКИ В СИНТАКСИСЕ КАТАЛОГА)"});
  return list;
}

const MessageList& directoryUnreadable() {
  static const MessageList list =
      fromUtf8({kRt11Heading, "      Error reading directory", "       (КАТАЛОГ НЕ ЧИТАЕТСЯ)"});
  return list;
}

}  // namespace messages

}  // namespace shell
