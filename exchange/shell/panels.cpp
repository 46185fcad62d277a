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

void writeEntry(ShellState& s, const Panel& p, int index) {
  writeLine(s, index - p.top + 1, p.lines[index]);
}

// The RT-11 title: the selected drive's letter and a colon.
std::string driveTitle(ShellState& s) {
  return std::string(1, char('A' + s.selection.drive)) + ":";
}

void readDosPanel(ShellState& s, Panel& p) {
  std::string path;
  if (host::currentDirectory(&path) == 0) {
    p.title = cp866(path);
  } else {
    p.title = std::string(1, char('A' + host::currentDrive())) + ":";
  }
  int code = readDosListing(s.dosListing);
  if (code == 15) fatalExit(s, messages::noMemory(), kExitMemoryRefused);
  if (code != 0) fatalExit(s, messages::notWorking(), kExitNotWorking);
  p.count = uint16_t(dosEntryCount(s.dosListing));
  p.lines = dosLineLocations(s.dosListing);
  p.marks = freshMarks(s, kDosPanel, p.count);
}

// 0 when the list is usable (after a note for codes 1 and 2), 1 when it is not.
int readRtPanel(ShellState& s, Panel& p) {
  PanelState& ps = s.panels;
  p.title = driveTitle(s);
  int code = ps.rebuildOnly ? buildFileList(s) : readDirectory(s);
  ps.rebuildOnly = false;
  switch (code) {
    case 0:
      break;
    case 1:
      // A running total that wrapped past 65535 can end below the capacity: such a
      // directory describes more blocks than the diskette all the same.
      messageBox(s, s.volume->changesRefused() ? messages::directoryOverrun()
                                               : messages::directoryUnderused());
      break;
    case 2: messageBox(s, messages::directoryOverrun()); break;
    case 14: fatalExit(s, messages::notWorking(), kExitNotWorking);
    case 15: fatalExit(s, messages::noMemory(), kExitMemoryRefused);
    default:
      messageBox(s, code < 14 ? messages::invalidDirectory() : messages::directoryUnreadable());
      return 1;
  }
  p.count = uint16_t(s.rtListing.count);
  p.lines = s.rtListing.lineLocation;
  p.marks = freshMarks(s, kRtPanel, p.count);
  return 0;
}

}  // namespace

bool rtChangesRefused(ShellState& s) {
  switch (s.volume->mayChange()) {
    case volume::ChangeResult::kDone: return false;
    case volume::ChangeResult::kWriteProtected: messageBox(s, messages::writeProtected()); break;
    default: messageBox(s, messages::changesRefused()); break;
  }
  return true;
}

void initPanels(ShellState& s) {
  const ScreenLayout& l = screenLayout(s);
  s.panels = PanelState{};
  Panel& rt = s.panels.panel[kRtPanel];
  rt.visibleRows = uint16_t(l.rtVisibleRows);
  rt.listWindow = l.rtList;
  rt.gutterWindow = l.rtGutter;
  rt.titleWindow = l.rtTitle;
  rt.title = driveTitle(s);
  Panel& dos = s.panels.panel[kDosPanel];
  dos.visibleRows = uint16_t(l.dosVisibleRows);
  dos.listWindow = l.dosList;
  dos.gutterWindow = l.dosGutter;
  dos.titleWindow = l.dosTitle;
}

int refreshPanel(ShellState& s, int p) {
  Panel& panel = s.panels.panel[p];
  panel.count = 0;
  panel.marks = freshMarks(s, p, 0);
  if (p == kRtPanel) clearListingTotals(s.rtListing);
  drawPanel(s, p);
  int result = 0;
  if (p == kDosPanel) {
    readDosPanel(s, panel);
  } else if (readRtPanel(s, panel) != 0) {
    return 1;  // the panel stays empty; cursor and top as they were
  }
  if (panel.count == 0) {
    panel.cursor = panel.top = 0;
  } else {
    clampCursor(s, p);
    drawPanel(s, p);
  }
  s.panels.rebuildOnly = false;
  return result;
}

void clampCursor(ShellState& s, int p) {
  Panel& panel = s.panels.panel[p];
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

void drawPanel(ShellState& s, int p) {
  SavedTextState saved(s);
  const Panel& panel = s.panels.panel[p];
  const ScreenLayout& l = screenLayout(s);
  if (p == kRtPanel) {
    selectWindow(s, l.rtStatus);
    screen(s).clearWindow();
  }
  selectWindow(s, panel.gutterWindow);
  screen(s).clearWindow();
  selectWindow(s, panel.listWindow);
  screen(s).clearWindow();
  if (p == kDosPanel) drawMarkSummary(s, p);
  if (panel.count == 0) return;

  const int k = std::min<int>(panel.visibleRows, panel.count - panel.top);
  for (int i = 1; i <= k; ++i) writeLine(s, i, panel.lines[panel.top + i - 1]);
  selectWindow(s, panel.gutterWindow);
  for (int i = 1; i <= k; ++i) {
    uint8_t mark = panel.marks ? panel.marks[panel.top + i - 1] : 0;
    if (mark != 0) {
      screen(s).gotoXY(1, i);
      screen(s).putGlyph(mark);
    }
  }
  if (p == kRtPanel) drawRtStatusLine(s);
}

void drawRtStatusLine(ShellState& s) {
  if (drawMarkSummary(s, kRtPanel)) return;
  SavedTextState saved(s);
  const volume::Totals& t = s.rtListing.totals;
  char status[64];
  std::snprintf(status, sizeof status, " %d files %d blocks; %d free", t.files, t.usedBlocks,
                t.freeBlocks);
  selectWindow(s, screenLayout(s).rtStatus);
  screen(s).clearWindow();
  writeLine(s, 1, status);
}

void drawMark(ShellState& s, int p, int index) {
  SavedTextState saved(s);
  const Panel& panel = s.panels.panel[p];
  selectWindow(s, panel.gutterWindow);
  uint8_t mark = panel.marks ? panel.marks[index] : 0;
  screen(s).gotoXY(1, index - panel.top + 1);
  screen(s).putGlyph(mark != 0 ? mark : ' ');
}

void drawCursorLine(ShellState& s, int p, bool highlighted) {
  const Panel& panel = s.panels.panel[p];
  if (panel.count == 0) return;
  SavedTextState saved(s);
  selectWindow(s, panel.listWindow);
  if (highlighted) screen(s).setAttribute(colours(s).cursorBar);
  writeEntry(s, panel, panel.cursor);
}

// Width must be at least 6, the space taken by the first three characters and the dots. At width
// 16, "C:\GAMES\ARCADE\LEVELS" becomes "C:\...ADE\LEVELS".
std::string shortenedTitle(const std::string& title, int width) {
  if (int(title.size()) <= width) return title;
  return title.substr(0, 3) + "..." + title.substr(title.size() - size_t(width - 6));
}

void drawPanelTitle(ShellState& s, int p, bool active) {
  SavedTextState saved(s);
  const Panel& panel = s.panels.panel[p];
  selectWindow(s, panel.titleWindow);
  if (active) screen(s).setAttribute(colours(s).activePanelTitle);
  screen(s).clearWindow();
  const int a = panel.titleWindow.width() - 2;
  std::string shown = shortenedTitle(panel.title, a);
  screen(s).gotoXY(2, 1);
  for (char ch : shown) screen(s).putGlyph(uint8_t(ch));
}

void cursorDown(ShellState& s, int p) {
  Panel& panel = s.panels.panel[p];
  if (panel.count == 0) return;
  SavedTextState saved(s);
  selectWindow(s, panel.listWindow);
  writeEntry(s, panel, panel.cursor);
  if (++panel.cursor >= int(panel.count)) panel.cursor = int16_t(panel.count - 1);
  if (panel.cursor - panel.top + 1 > int(panel.visibleRows)) {
    screen(s).deleteRow(1);
    ++panel.top;
    selectWindow(s, panel.gutterWindow);
    screen(s).deleteRow(1);
    selectWindow(s, panel.listWindow);
  }
  screen(s).setAttribute(colours(s).cursorBar);
  writeEntry(s, panel, panel.cursor);
  drawMark(s, p, panel.cursor);
}

void cursorUp(ShellState& s, int p) {
  Panel& panel = s.panels.panel[p];
  if (panel.count == 0) return;
  SavedTextState saved(s);
  selectWindow(s, panel.listWindow);
  writeEntry(s, panel, panel.cursor);
  if (panel.cursor < 1) {
    panel.cursor = 0;
  } else {
    --panel.cursor;
  }
  if (panel.cursor < panel.top) {
    screen(s).insertRow(1);
    --panel.top;
    selectWindow(s, panel.gutterWindow);
    screen(s).insertRow(1);
    selectWindow(s, panel.listWindow);
  }
  screen(s).setAttribute(colours(s).cursorBar);
  writeEntry(s, panel, panel.cursor);
  drawMark(s, p, panel.cursor);
}

namespace {

// The larger moves: change cursor and top, clamp (except Home), redraw. On an empty panel
// nothing changes.
template <typename Change>
void largeMove(ShellState& s, int p, bool clamp, Change change) {
  Panel& panel = s.panels.panel[p];
  if (panel.count == 0) return;
  int cursor = panel.cursor, top = panel.top;
  change(cursor, top, int(panel.visibleRows), int(panel.count));
  panel.cursor = int16_t(std::clamp(cursor, -32768, 32767));
  panel.top = int16_t(std::clamp(top, -32768, 32767));
  if (clamp) clampCursor(s, p);
  drawPanel(s, p);
  drawCursorLine(s, p, true);
}

}  // namespace

void moveHome(ShellState& s, int p) {
  largeMove(s, p, false, [](int& cursor, int& top, int, int) { cursor = top = 0; });
}

void moveEnd(ShellState& s, int p) {
  largeMove(s, p, true, [](int& cursor, int&, int, int count) { cursor = count - 1; });
}

void pageDown(ShellState& s, int p) {
  largeMove(s, p, true, [](int& cursor, int&, int rows, int) { cursor += rows - 1; });
}

void pageUp(ShellState& s, int p) {
  largeMove(s, p, true, [](int& cursor, int&, int rows, int) { cursor -= rows - 1; });
}

void halfPageDown(ShellState& s, int p) {
  largeMove(s, p, true, [](int& cursor, int& top, int rows, int) {
    const int h = rows / 2;
    cursor += h;
    if (cursor - top > h) top = cursor - h;
  });
}

void halfPageUp(ShellState& s, int p) {
  largeMove(s, p, true, [](int& cursor, int& top, int rows, int) {
    const int h = rows / 2;
    cursor -= h;
    if (cursor - top < h) top = cursor - h;
  });
}

void redrawPanels(ShellState& s) {
  const int a = s.panels.activePanel, q = 1 - a;
  drawPanelTitle(s, q, false);
  if (s.panels.panel[q].count > 0) drawCursorLine(s, q, false);
  if (s.panels.panel[a].count > 0) drawCursorLine(s, a, true);
  drawPanelTitle(s, a, true);
}

}  // namespace shell
