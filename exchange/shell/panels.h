// The two file panels: the RT-11 panel (0, left) lists the diskette's directory, the DOS
// panel (1, right) the current host directory. One is active: it has the highlighted title
// and the cursor bar, and the command keys act on it.
//
// Between commands, whenever count > 0:  0 <= top <= cursor < count,
// cursor - top < visibleRows; cursor = top = 0 after a panel is read as empty.
#pragma once

#include <cstdint>
#include <string>

#include "screen_layout.h"

namespace shell {

class ShellState;

enum PanelId : int { kRtPanel = 0, kDosPanel = 1 };

struct Panel {
  int16_t cursor = 0;         // entry under the cursor bar
  int16_t top = 0;            // entry on the first list row
  uint16_t count = 0;         // entries
  uint16_t visibleRows = 0;   // R-6 (RT-11) or R-4 (DOS)
  std::string title;          // cp866: "A:" or the current directory
  // The builders' storage (ListingLine or DosLine texts, mark bytes); taken again after
  // every rebuild, never owned.
  const char* const* lines = nullptr;
  const uint8_t* marks = nullptr;
  TextWindow listWindow, gutterWindow, titleWindow;
};

struct PanelState {
  Panel panel[2];
  int activePanel = kDosPanel;
  bool rtNeedsRead = true;   // making the RT-11 panel active reads the diskette first
  bool rebuildOnly = false;  // the next RT-11 refresh rebuilds the list from memory
};

// Empty panels over the windows of the layout (after setupScreen); RT-11 title the drive.
void initPanels(ShellState& s);

// Reads the panel: DOS from the current directory, RT-11 from the diskette (or from the
// directory in memory when rebuildOnly is set). 0 read; 1 the RT-11 directory is unusable
// or unreadable (the message has been shown, the panel is empty). Fatal conditions end the
// program. Draws the entries but not the title or the cursor bar.
int refreshPanel(ShellState& s, int p);

void clampCursor(ShellState& s, int p);
// Entries, marks and, for the RT-11 panel, the status line.
void drawPanel(ShellState& s, int p);
void drawMark(ShellState& s, int p, int index);
// The RT-11 status line: the directory's counts, or what is marked while anything is.
void drawRtStatusLine(ShellState& s);
void drawCursorLine(ShellState& s, int p, bool highlighted);
void drawPanelTitle(ShellState& s, int p, bool active);
// The title as drawn: whole when it fits `width` columns, else its first three
// characters, "..." and its last width - 6.
std::string shortenedTitle(const std::string& title, int width);

void cursorDown(ShellState& s, int p);
void cursorUp(ShellState& s, int p);
void moveHome(ShellState& s, int p);
void moveEnd(ShellState& s, int p);
void pageUp(ShellState& s, int p);
void pageDown(ShellState& s, int p);
void halfPageUp(ShellState& s, int p);
void halfPageDown(ShellState& s, int p);

// Plain title and no bar on the inactive panel, highlighted ones on the active panel.
void redrawPanels(ShellState& s);

// True, after saying so, when the RT-11 volume may not be changed (Volume::mayChange: the
// directory describes more blocks than the diskette or wraps past block 65535, or the
// diskette is write-protected): a command that would change it stops there.
bool rtChangesRefused(ShellState& s);

}  // namespace shell
