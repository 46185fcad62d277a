#include "panels.h"

#include <algorithm>
#include <cstdio>

#include "rt11_directory.h"
#include "rt11_drive.h"
#include "dialogs.h"
#include "dos_files.h"
#include "dos_side.h"
#include "marks.h"
#include "shell_program.h"
#include "shell_state.h"

namespace shell {

namespace {

PanelState& panelsHeld() { return activeShell().panels; }

void writeEntry(const Panel& p, int index) {
  writeLine(index - p.top + 1, p.lines[index]);
}

// The RT-11 title: the selected drive's letter and a colon.
std::string driveTitle() {
  return std::string(1, char('A' + diskSelection().drive)) + ":";
}

void readDosPanel(Panel& p) {
  std::string path;
  if (host::currentDirectory(&path) == 0) {
    p.title = cp866(path);
  } else {
    p.title = std::string(1, char('A' + host::currentDrive())) + ":";
  }
  int code = readDosListing();
  if (code == 15) fatalExit(messages::noMemory(), kExitMemoryRefused);
  if (code != 0) fatalExit(messages::notWorking(), kExitNotWorking);
  p.count = uint16_t(dosEntryCount());
  p.lines = dosLineLocations();
  p.marks = freshMarks(kDosPanel, p.count);
}

// 0 when the list is usable (after a note for codes 1 and 2), 1 when it is not.
int readRtPanel(Panel& p) {
  PanelState& s = panelsHeld();
  p.title = driveTitle();
  int code = s.rebuildOnly ? buildFileList() : readDirectory();
  s.rebuildOnly = false;
  switch (code) {
    case 0:
      break;
    case 1:
      // A running total that wrapped past 65535 can end below the capacity: such a
      // directory describes more blocks than the diskette all the same.
      messageBox(rtVolume().changesRefused() ? messages::directoryOverrun()
                                             : messages::directoryUnderused());
      break;
    case 2:
      messageBox(messages::directoryOverrun());
      break;
    case 14:
      fatalExit(messages::notWorking(), kExitNotWorking);
    case 15:
      fatalExit(messages::noMemory(), kExitMemoryRefused);
    default:
      messageBox(code < 14 ? messages::invalidDirectory() : messages::directoryUnreadable());
      return 1;
  }
  p.count = uint16_t(rtListing().count);
  p.lines = rtListing().lineLocation;
  p.marks = freshMarks(kRtPanel, p.count);
  return 0;
}

}  // namespace

PanelState& panelState() { return panelsHeld(); }

bool rtChangesRefused() {
  switch (rtVolume().mayChange()) {
    case volume::ChangeResult::kDone: return false;
    case volume::ChangeResult::kWriteProtected: messageBox(messages::writeProtected()); break;
    default: messageBox(messages::changesRefused()); break;
  }
  return true;
}

void initPanels() {
  const ScreenLayout& l = screenLayout();
  panelsHeld() = PanelState{};
  Panel& rt = panelsHeld().panel[kRtPanel];
  rt.visibleRows = uint16_t(l.rtVisibleRows);
  rt.listWindow = l.rtList;
  rt.gutterWindow = l.rtGutter;
  rt.titleWindow = l.rtTitle;
  rt.title = driveTitle();
  Panel& dos = panelsHeld().panel[kDosPanel];
  dos.visibleRows = uint16_t(l.dosVisibleRows);
  dos.listWindow = l.dosList;
  dos.gutterWindow = l.dosGutter;
  dos.titleWindow = l.dosTitle;
}

int refreshPanel(int p) {
  Panel& panel = panelsHeld().panel[p];
  panel.count = 0;
  panel.marks = freshMarks(p, 0);
  if (p == kRtPanel) clearListingTotals();
  drawPanel(p);
  int result = 0;
  if (p == kDosPanel) {
    readDosPanel(panel);
  } else if (readRtPanel(panel) != 0) {
    return 1;  // the panel stays empty; cursor and top as they were
  }
  if (panel.count == 0) {
    panel.cursor = panel.top = 0;
  } else {
    clampCursor(p);
    drawPanel(p);
  }
  panelsHeld().rebuildOnly = false;
  return result;
}

void clampCursor(int p) {
  Panel& panel = panelsHeld().panel[p];
  const int n = panel.count, v = panel.visibleRows, m = std::min(n, v);
  int cursor = panel.cursor, top = panel.top;
  if (top < 0) top = 0;
  if (cursor < 0) cursor = 0;
  if (cursor > n - 1) cursor = n - 1;
  if (top > cursor) top = cursor;
  if (cursor - top + 1 > m) top = cursor - m + 1;
  if (n - top < m) top = n - m;
  panel.cursor = int16_t(cursor);
  panel.top = int16_t(top);
}

void drawPanel(int p) {
  SavedTextState saved;
  const Panel& panel = panelsHeld().panel[p];
  const ScreenLayout& l = screenLayout();
  if (p == kRtPanel) {
    selectWindow(l.rtStatus);
    screen().clearWindow();
  }
  selectWindow(panel.gutterWindow);
  screen().clearWindow();
  selectWindow(panel.listWindow);
  screen().clearWindow();
  if (p == kDosPanel) drawMarkSummary(p);
  if (panel.count == 0) return;

  const int k = std::min<int>(panel.visibleRows, panel.count - panel.top);
  for (int i = 1; i <= k; ++i) writeLine(i, panel.lines[panel.top + i - 1]);
  selectWindow(panel.gutterWindow);
  for (int i = 1; i <= k; ++i) {
    uint8_t mark = panel.marks ? panel.marks[panel.top + i - 1] : 0;
    if (mark != 0) {
      screen().gotoXY(1, i);
      screen().putGlyph(mark);
    }
  }
  if (p == kRtPanel) drawRtStatusLine();
}

void drawRtStatusLine() {
  if (drawMarkSummary(kRtPanel)) return;
  SavedTextState saved;
  const volume::Totals& t = rtListing().totals;
  char status[64];
  std::snprintf(status, sizeof status, " %d files %d blocks; %d free", t.files, t.usedBlocks,
                t.freeBlocks);
  selectWindow(screenLayout().rtStatus);
  screen().clearWindow();
  writeLine(1, status);
}

void drawMark(int p, int index) {
  SavedTextState saved;
  const Panel& panel = panelsHeld().panel[p];
  selectWindow(panel.gutterWindow);
  uint8_t mark = panel.marks ? panel.marks[index] : 0;
  screen().gotoXY(1, index - panel.top + 1);
  screen().putGlyph(mark != 0 ? mark : ' ');
}

void drawCursorLine(int p, bool highlighted) {
  const Panel& panel = panelsHeld().panel[p];
  if (panel.count == 0) return;
  SavedTextState saved;
  selectWindow(panel.listWindow);
  if (highlighted) screen().setAttribute(colours().cursorBar);
  writeEntry(panel, panel.cursor);
}

std::string shortenedTitle(const std::string& title, int width) {
  if (int(title.size()) <= width) return title;
  return title.substr(0, 3) + "..." + title.substr(title.size() - size_t(width - 6));
}

void drawPanelTitle(int p, bool active) {
  SavedTextState saved;
  const Panel& panel = panelsHeld().panel[p];
  selectWindow(panel.titleWindow);
  if (active) screen().setAttribute(colours().activePanelTitle);
  screen().clearWindow();
  const int a = panel.titleWindow.width() - 2;
  std::string shown = shortenedTitle(panel.title, a);
  screen().gotoXY(2, 1);
  for (char ch : shown) screen().putGlyph(uint8_t(ch));
}

void cursorDown(int p) {
  Panel& panel = panelsHeld().panel[p];
  if (panel.count == 0) return;
  SavedTextState saved;
  selectWindow(panel.listWindow);
  writeEntry(panel, panel.cursor);
  if (++panel.cursor >= int(panel.count)) panel.cursor = int16_t(panel.count - 1);
  if (panel.cursor - panel.top + 1 > int(panel.visibleRows)) {
    screen().deleteRow(1);
    ++panel.top;
    selectWindow(panel.gutterWindow);
    screen().deleteRow(1);
    selectWindow(panel.listWindow);
  }
  screen().setAttribute(colours().cursorBar);
  writeEntry(panel, panel.cursor);
  drawMark(p, panel.cursor);
}

void cursorUp(int p) {
  Panel& panel = panelsHeld().panel[p];
  if (panel.count == 0) return;
  SavedTextState saved;
  selectWindow(panel.listWindow);
  writeEntry(panel, panel.cursor);
  if (panel.cursor < 1) {
    panel.cursor = 0;
  } else {
    --panel.cursor;
  }
  if (panel.cursor < panel.top) {
    screen().insertRow(1);
    --panel.top;
    selectWindow(panel.gutterWindow);
    screen().insertRow(1);
    selectWindow(panel.listWindow);
  }
  screen().setAttribute(colours().cursorBar);
  writeEntry(panel, panel.cursor);
  drawMark(p, panel.cursor);
}

namespace {

// The larger moves: change cursor and top, clamp (except Home), redraw. On an empty panel
// nothing changes.
template <typename Change>
void largeMove(int p, bool clamp, Change change) {
  Panel& panel = panelsHeld().panel[p];
  if (panel.count == 0) return;
  int cursor = panel.cursor, top = panel.top;
  change(cursor, top, int(panel.visibleRows), int(panel.count));
  panel.cursor = int16_t(std::clamp(cursor, -32768, 32767));
  panel.top = int16_t(std::clamp(top, -32768, 32767));
  if (clamp) clampCursor(p);
  drawPanel(p);
  drawCursorLine(p, true);
}

}  // namespace

void moveHome(int p) {
  largeMove(p, false, [](int& cursor, int& top, int, int) { cursor = top = 0; });
}

void moveEnd(int p) {
  largeMove(p, true, [](int& cursor, int&, int, int count) { cursor = count - 1; });
}

void pageDown(int p) {
  largeMove(p, true, [](int& cursor, int&, int rows, int) { cursor += rows - 1; });
}

void pageUp(int p) {
  largeMove(p, true, [](int& cursor, int&, int rows, int) { cursor -= rows - 1; });
}

void halfPageDown(int p) {
  largeMove(p, true, [](int& cursor, int& top, int rows, int) {
    const int h = rows / 2;
    cursor += h;
    if (cursor - top > h) top = cursor - h;
  });
}

void halfPageUp(int p) {
  largeMove(p, true, [](int& cursor, int& top, int rows, int) {
    const int h = rows / 2;
    cursor -= h;
    if (cursor - top < h) top = cursor - h;
  });
}

void redrawPanels() {
  const int a = panelsHeld().activePanel, q = 1 - a;
  drawPanelTitle(q, false);
  if (panelsHeld().panel[q].count > 0) drawCursorLine(q, false);
  if (panelsHeld().panel[a].count > 0) drawCursorLine(a, true);
  drawPanelTitle(a, true);
}

}  // namespace shell
