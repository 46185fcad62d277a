#include "shell_program.h"

#include <cstdio>
#include <cstdlib>

#include "command_keys.h"
#include "rt11_directory.h"
#include "shell_state.h"
#include "rt11_drive.h"
#include "dos_side.h"
#include "image_diskette.h"
#include "open_device.h"
#include "panels.h"
#include "screen_layout.h"

namespace shell {

namespace {

[[noreturn]] void defaultExit(int exitCode) {
  printExitBanner();
  std::exit(exitCode);
}

ExitHandler gExitHandler = defaultExit;

[[noreturn]] void endProgram(int exitCode) {
  gExitHandler(exitCode);
  std::exit(exitCode);  // a handler that returned
}

}  // namespace

void setExitHandler(ExitHandler handler) { gExitHandler = handler ? handler : defaultExit; }

void startShellScreen(ShellState& s, const ShellOptions& options) {
  selectWindow(s, startupTextState(s));
  screen(s).clearWindow();
  setupScreen(s, options.colour);
  initPanels(s);
  // A: in the format its image's size suggests: MY for a missing or empty image and for
  // MY's size, IMG for a size no diskette has (an RK05 or RL02 disk), and so on.
  selectFormat(s.selection, volume::formatOfImage(diskette::imageDrives().imagePath(0)), 0);
  s.panels.panel[kRtPanel].title = "A:";
  startRtVolume(s);  // its memory shows at the first read
  if (initDosListing(s.dosListing) != 0) {
    fatalExit(s, messages::noMemory(), kExitMemoryRefused);
  }
  drawMainFrame(s);
  drawKeyBar(s);
  drawFormatLabel(s, s.selection.formatCode);

  s.panels.activePanel = kDosPanel;
  refreshPanel(s, kDosPanel);
  s.panels.panel[kRtPanel].title = std::string(1, char('A' + s.selection.drive)) + ":";
  drawPanelTitle(s, kRtPanel, false);
  drawPanelTitle(s, kDosPanel, true);
  if (s.panels.panel[kDosPanel].count > 0) drawCursorLine(s, kDosPanel, true);
  messageBox(s, messages::splash());
}

void startShell(ShellState& s, const ShellOptions& options) {
  startShellScreen(s, options);
  commandLoop(s);
}

void quitShell(ShellState& s) {
  // A deletion the RT-11 panel shows reaches the diskette before the program ends. When
  // it cannot be written the program stays, once: the next Q ends it all the same.
  bool& warned = s.quitWarned;
  if (rtDeletionUnwritten(s) && writeRtDirectory(s) != 0 && !warned) {
    warned = true;
    messageBox(s, messages::deletionUnwritten());
    return;
  }
  selectWindow(s, startupTextState(s));
  restoreVideoState(s);
  endProgram(0);
}

void fatalExit(ShellState& s, const MessageList& lines, int exitCode) {
  messageBox(s, lines);
  restoreVideoState(s);
  endProgram(exitCode);
}

std::string exitBanner() {
  const std::string rule(53, '_');
  return "KOVA V1.00\n" + rule +
         "\n"
         "  Обмен с дискетами DZ, MY, MZ\n"
         "       для микроЭВМ\n"
         "ЭЛЕКТРОНИКА-85, ДВК и УКНЦ МС0511\n"
         "       под ОС RT-11\n" +
         rule + "\n";
}

void printExitBanner() {
  std::string banner = exitBanner();
  std::fwrite(banner.data(), 1, banner.size(), stdout);
  std::fflush(stdout);
}

}  // namespace shell
