#include "format_window.h"
#include "rt11_directory.h"
#include "rt11_drive.h"

#include <string>

#include "key_codes.h"

namespace shell {

FormatWindow::FormatWindow(term::Console& console) : console_(console) {
  term::Screen& screen = console_.screen();
  screen.clearWindow();
  screen.gotoXY(2, 2);
  screen.putText("cylinder");
  screen.gotoXY(12, 2);
  screen.putText("head");
  // The callbacks read the row back with whereY, so this sets where the counts start.
  screen.gotoXY(2, 3);
}

bool FormatWindow::stopRequested() {
  return console_.keyWaiting() && console_.readKey().scan() == keycode::kEsc;
}

void FormatWindow::cylinderStarted(int cylinder) {
  term::Screen& screen = console_.screen();
  screen.gotoXY(2, screen.whereY());
  screen.putText(std::to_string(cylinder));
}

void FormatWindow::trackStarted(int head) {
  term::Screen& screen = console_.screen();
  screen.gotoXY(12, screen.whereY());
  screen.putText(std::to_string(head));
}

void FormatWindow::trackBad() { console_.screen().putText(" -- bad\n"); }

void FormatWindow::cylinderDone() { console_.refresh(); }

int formatWithWindow(DiskSelection& sel, int formatCode, int drive, term::Console& console) {
  FormatWindow window(console);
  return formatDiskette(sel, formatCode, drive, window);
}

}  // namespace shell
