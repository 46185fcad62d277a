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

DialogBox& openedBox() { return activeShell().box; }
CoveredCells& covered() { return activeShell().covered; }

constexpr uint8_t kTopLeft = 0xC9, kHorizontal = 0xCD, kTopRight = 0xBB, kVertical = 0xBA,
                  kBottomLeft = 0xC8, kBottomRight = 0xBC;

const std::string kAnyKeyHint = " press any key ";
const std::string kYesNoHint = " Y=Enter=YES; N=Esc=NO ";
const std::string kEscHint = " Esc ";

void selectInside(uint8_t attribute) {
  screen().window(openedBox().left, openedBox().top, openedBox().right, openedBox().bottom);
  screen().setAttribute(attribute);
}

// Lays out the box, saves the cells under its frame and draws frame, title and hint;
// the inside is left selected in the dialog-text attribute.
void openBox(int lineCount, std::string_view title, std::string_view keyHint) {
  layoutDialog(lineCount);
  covered().rect = dialogFrameRect();
  if (covered().cells.capacity() == 0) {
    covered().cells.reserve(size_t(term::Screen::kColumns) * size_t(screen().rows()));
  }
  screen().copyOut(covered().rect, covered().cells);
  drawDialogFrame(colours().dialogFrame, colours().dialogText);
  drawDialogTitle(title, colours().dialogText);
  drawDialogLabel(keyHint, colours().dialogFrame);
  selectInside(colours().dialogText);
}

void closeBox() { screen().copyIn(covered().rect, covered().cells); }

void writeAt(int x, int y, std::string_view text) {
  screen().gotoXY(x, y);
  for (char ch : text) screen().putGlyph(uint8_t(ch));
}

bool matches(HotKey entry, const term::Key& key) {
  return (entry >> 8) == key.scan() && (entry & keycode::kShiftBits) == (key.shifts & keycode::kShiftBits);
}

}  // namespace

const DialogBox& dialogBox() { return openedBox(); }

void layoutDialog(int lineCount) {
  int h = lineCount >= kMaxDialogRows ? kMaxDialogRows : lineCount;
  if (h < 1) h = 1;
  openedBox().height = h;
  openedBox().top = (screen().rows() - h) / 2 + 1;
  openedBox().bottom = openedBox().top + h - 1;
  openedBox().left = 21;
  openedBox().right = 60;
  openedBox().width = 40;
}

term::Rect dialogFrameRect() {
  return term::Rect{openedBox().left - 1, openedBox().top - 1, openedBox().right + 1, openedBox().bottom + 1};
}

void drawDialogFrame(uint8_t frameAttribute, uint8_t textAttribute) {
  // One column wider than the frame, so that the bottom-right corner does not scroll.
  screen().window(openedBox().left - 1, openedBox().top - 1, openedBox().right + 2, openedBox().bottom + 1);
  screen().setAttribute(frameAttribute);
  const int h = openedBox().height;
  screen().gotoXY(1, 1);
  screen().putGlyph(kTopLeft);
  for (int i = 0; i < openedBox().width; ++i) screen().putGlyph(kHorizontal);
  screen().putGlyph(kTopRight);
  for (int y = 2; y <= h + 1; ++y) {
    screen().gotoXY(1, y);
    screen().putGlyph(kVertical);
    screen().gotoXY(openedBox().width + 2, y);
    screen().putGlyph(kVertical);
  }
  screen().gotoXY(1, h + 2);
  screen().putGlyph(kBottomLeft);
  for (int i = 0; i < openedBox().width; ++i) screen().putGlyph(kHorizontal);
  screen().putGlyph(kBottomRight);
  selectInside(textAttribute);
  screen().clearWindow();
}

void drawDialogTitle(std::string_view text, uint8_t attribute) {
  if (text.empty()) return;
  if (text.size() > size_t(openedBox().width)) text = text.substr(0, size_t(openedBox().width));
  screen().window(openedBox().left - 1, openedBox().top - 1, openedBox().right + 2, openedBox().top - 1);
  screen().setAttribute(attribute);
  writeAt((openedBox().width - int(text.size())) / 2 + 1, 1, text);
}

void drawDialogLabel(std::string_view text, uint8_t attribute) {
  if (text.empty()) return;
  if (text.size() > size_t(openedBox().width)) text = text.substr(0, size_t(openedBox().width));
  screen().window(openedBox().left - 1, openedBox().bottom + 1, openedBox().right + 2, openedBox().bottom + 1);
  screen().setAttribute(attribute);
  writeAt(openedBox().width - int(text.size()) + 1, 1, text);
}

void messageBox(const MessageList& lines) {
  SavedTextState saved;
  openBox(int(lines.size()), "", kAnyKeyHint);
  for (int i = 1; i <= openedBox().height && i <= int(lines.size()); ++i) writeLine(i, lines[i - 1]);
  waitForAnswer(nullptr);
  closeBox();
}

bool confirmBox(std::string_view title, std::string_view text, int lineCount) {
  const int r = askBox(title, text, lineCount, kYesNoHint, kYesNoKeys);
  return r == 2 || r == 3;
}

int askBox(std::string_view title, std::string_view text, int lineCount,
           std::string_view keyHint, const HotKey* keys) {
  SavedTextState saved;
  openBox(lineCount, title, keyHint);
  screen().gotoXY(1, 1);
  screen().putText(text);
  const int r = waitForAnswer(keys);
  closeBox();
  return r;
}

int menuBox(std::string_view title, std::span<const std::string> items, int preselected,
            const HotKey* hotKeys) {
  SavedTextState saved;
  openBox(int(items.size()), title, kEscHint);
  int r = runMenu(items, preselected, hotKeys, colours().dialogText, colours().menuHighlight);
  closeBox();
  return r;
}

int runMenu(std::span<const std::string> items, int preselected, const HotKey* hotKeys,
            uint8_t normalAttribute, uint8_t highlightAttribute) {
  const int n = int(items.size());
  if (n == 0) return 0;
  screen().setAttribute(normalAttribute);
  for (int i = 1; i <= n; ++i) writeLine(i, items[size_t(i - 1)]);
  int c = preselected >= 1 && preselected <= n ? preselected : 1;
  for (;;) {
    screen().setAttribute(highlightAttribute);
    writeLine(c, items[size_t(c - 1)]);
    screen().setAttribute(normalAttribute);
    dropWaitingKeys();
    term::Key key = takeKey();
    writeLine(c, items[size_t(c - 1)]);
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

int waitForAnswer(const HotKey* list) {
  for (;;) {
    dropWaitingKeys();
    term::Key key = takeKey();
    if (key.scan() == term::scan::kEsc || list == nullptr || list[0] == 0) return 0;
    for (int i = 0; list[i] != 0; ++i) {
      if (matches(list[i], key)) return i + 1;
    }
  }
}

bool inputBox(std::string_view title, std::string_view prompt, std::string& text, int maxChars,
              EditStart start) {
  SavedTextState saved;
  openBox(3, title, " Enter; Esc ");
  writeAt(2, 1, prompt.substr(0, size_t(openedBox().width - 1)));
  screen().gotoXY(2, 3);
  const bool cursor = screen().cursorVisible();
  showCursor();
  std::string edited = text;
  const bool accepted = editLine(edited, std::min(maxChars, openedBox().width - 2), start);
  if (cursor) {
    showCursor();
  } else {
    hideCursor();
  }
  closeBox();
  if (accepted) text = edited;
  return accepted;
}

ProgressBox::ProgressBox(std::string_view title, int lineCount)
    : lineCount_(lineCount), title_(title) {
  layoutDialog(lineCount);
  rect_ = dialogFrameRect();
  screen().copyOut(rect_, under_);
}

ProgressBox::~ProgressBox() { screen().copyIn(rect_, under_); }

void ProgressBox::show(const MessageList& lines) {
  SavedTextState saved;
  layoutDialog(lineCount_);
  drawDialogFrame(colours().dialogFrame, colours().dialogText);
  drawDialogTitle(title_, colours().dialogText);
  drawDialogLabel(" Esc ", colours().dialogFrame);
  selectInside(colours().dialogText);
  for (int i = 0; i < int(lines.size()) && i < lineCount_; ++i) writeLine(i + 1, lines[size_t(i)]);
  console().refresh();
}

void openWorkWindow(std::string_view title, std::string_view keyHint) {
  openBox(kMaxDialogRows, title, keyHint);
}

void closeWorkWindow() {
  closeBox();
  selectWindow(startupTextState());
}

namespace messages {

namespace {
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
