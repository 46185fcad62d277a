#include "command_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dialogs.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "dos_side.h"
#include "format.h"
#include "format_window.h"
#include "group_commands.h"
#include "help_window.h"
#include "image_diskette.h"
#include "key_codes.h"
#include "keyboard.h"
#include "marks.h"
#include "panels.h"
#include "rename.h"
#include "shell_program.h"
#include "shell_state.h"
#include "transfer.h"
#include "viewer.h"

namespace shell {

namespace {

// After a read of the RT-11 diskette: a failure makes the DOS panel active, a success
// clears rtNeedsRead.
void readRtDiskette() {
  PanelState& s = panelState();
  if (refreshPanel(kRtPanel) != 0) {
    s.activePanel = kDosPanel;
  } else {
    s.rtNeedsRead = false;
  }
}

void enterOrCreate() {
  PanelState& s = panelState();
  const int p = s.activePanel;
  int result = p == kRtPanel ? enterFileDialog() : createSubdirectoryDialog();
  if (result != 0) return;
  s.rebuildOnly = false;
  refreshPanel(p);
  drawCursorLine(p, true);
}

// Empties the RT-11 panel before the diskette is formatted or initialised, with the
// chosen format's label.
void emptyRtPanel() {
  clearListingTotals();
  panel(kRtPanel).count = 0;
  drawPanel(kRtPanel);
  drawFormatLabel(diskSelection().formatCode);
}

// Writes the empty directory and reads the diskette back; shared by F9 and F10.
void writeEmptyDirectory() {
  // An image too small for the directory and a block of files (IMG) is not touched.
  if (volumeCapacity() < int(volume::kSmallestVolume)) {
    messageBox(messages::initFailed());
    return;
  }
  // The home block too: other RT-11 tools find the directory through it.
  if (initialiseRtVolume() != 0) {
    messageBox(selectedImageWriteProtected() ? messages::initWriteProtected()
                                             : messages::initFailed());
    return;
  }
  readRtDiskette();
  redrawPanels();
}

// A drive is an image file; formatting a drive whose file does not exist yet makes a new,
// empty one, as putting a blank diskette in the drive would.
void createMissingImage(int drive) {
  const std::string& path = diskette::imageDrives().imagePath(drive);
  if (path.empty()) return;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

}  // namespace

void switchPanels() {
  PanelState& s = panelState();
  s.activePanel = 1 - s.activePanel;
  if (s.activePanel == kRtPanel && s.rtNeedsRead) readRtDiskette();
  redrawPanels();
}

void readAgain() {
  PanelState& s = panelState();
  if (s.activePanel == kRtPanel) {
    s.rtNeedsRead = true;
    readRtDiskette();
  }
  if (s.activePanel == kDosPanel) refreshPanel(kDosPanel);
  redrawPanels();
}

void deleteRtFile() {
  Panel& rt = panel(kRtPanel);
  if (rt.count == 0 || rtChangesRefused()) return;
  const volume::Entry* entry = rtEntry(rt.cursor);
  if (!entry || !entry->isFile()) return;
  const volume::FileName name = entry->name;
  // In memory: the next directory write takes the deletion to the diskette.
  if (rtVolume().remove(name) == volume::ChangeResult::kProtected) {
    messageBox(messages::fileProtected(name.text(), messages::ProtectedChange::kDelete));
    return;
  }
  panelState().rebuildOnly = true;
  refreshPanel(kRtPanel);
  drawCursorLine(kRtPanel, true);
}

void diskMenu() {
  static const std::vector<std::string> kItems = {
      cp866("       другая дискета RT-11        "), cp866("       другой драйв для DOS        ")};
  PanelState& s = panelState();
  int choice = menuBox("", kItems, 1, nullptr);
  if (choice == 0) return;
  if (choice == 1) {
    // A deletion the panel shows reaches this diskette before another is read.
    if (rtDeletionUnwritten() && writeRtDirectory() != 0)
      messageBox(messages::deletionNotWritten());
    s.rtNeedsRead = true;
    if (chooseDiskFormat() != 0) return;
    drawFormatLabel(diskSelection().formatCode);
    readRtDiskette();
  } else {
    if (chooseDosDrive() != 0) return;
    refreshPanel(kDosPanel);
  }
  redrawPanels();
}

int chooseDiskFormat() {
  static const std::vector<std::string> kDrives = {"   A:   ", "   B:   "};
  static const std::vector<std::string> kFormats = {"  MY     ", "  MZ     ", "  DZ     ",
                                                    "  DZ up  ", "  RX01   ", "  RX02   ",
                                                    "  IMG    "};
  static const std::string kDriveTitle = cp866(" устройство для RT-11 ");
  static const std::string kFormatTitle = cp866(" формат дискеты RT-11 ");
  const DiskSelection& sel = diskSelection();
  int drive = menuBox(kDriveTitle, kDrives, sel.drive + 1, kDriveKeys);
  if (drive == 0) return 1;
  int format = menuBox(kFormatTitle, kFormats, sel.formatCode, nullptr);
  if (format == 0) return 1;
  selectFormat(format, drive - 1);
  return 0;
}

void formatCommand() {
  static const std::string kQuestion = cp866("Вы что, хотите форматировать дискетку?");
  static const std::string kTitle = cp866(" ФОРМАТИРОВАНИЕ ДИСКЕТЫ ");
  if (!confirmBox("", kQuestion, 1)) return;
  panelState().rtNeedsRead = true;
  if (chooseDiskFormat() != 0) return;
  emptyRtPanel();
  const DiskSelection sel = diskSelection();
  createMissingImage(sel.drive);
  openWorkWindow(kTitle, " Esc ");
  int aborted = formatWithWindow(sel.formatCode, sel.drive, console());
  closeWorkWindow();
  if (aborted != 0) {
    messageBox(messages::formatAborted());
    return;
  }
  writeEmptyDirectory();
}

void initCommand() {
  static const std::string kQuestion = cp866("Вы хотите инициализировать дискетку?");
  if (!confirmBox("", kQuestion, 1)) return;
  panelState().rtNeedsRead = true;
  if (chooseDiskFormat() != 0) return;
  emptyRtPanel();
  writeEmptyDirectory();
}

namespace {
// kova waits for a key with the directory as the panel shows it: at the command key, or in
// the help window or the viewer, which change nothing.
bool& atRest() { return activeShell().atRest; }
}  // namespace

void writeDeletionBeforeEnding() {
  if (!atRest()) return;
  atRest() = false;
  if (rtDeletionUnwritten()) (void)writeRtDirectory();
}

void dispatchKey() {
  namespace sc = keycode;
  dropWaitingKeys();
  atRest() = true;
  term::Key key = takeKey();
  atRest() = false;
  PanelState& s = panelState();
  const int p = s.activePanel;
  switch (key.scan()) {
    case sc::kTab: switchPanels(); break;
    case sc::kQ: quitShell(); break;
    case sc::kR: readAgain(); break;
    case sc::kEnter:
      if (p == kDosPanel && (key.shifts & sc::kShiftBits) == 0) enterDirectory();
      break;
    case sc::kF1:
      atRest() = true;
      helpWindow();
      atRest() = false;
      break;
    case sc::kF2: messageBox(messages::notImplemented()); break;
    case sc::kF6: renameCommand(); break;
    case sc::kF3:
      atRest() = true;
      viewFile();
      atRest() = false;
      break;
    case sc::kF4: diskMenu(); break;
    case sc::kF5: copyCommand(); break;
    case sc::kF7: enterOrCreate(); break;
    case sc::kF8: deleteCommand(); break;
    case sc::kF9: formatCommand(); break;
    case sc::kF10: initCommand(); break;
    case sc::kHome: moveHome(p); break;
    case sc::kUp: cursorUp(p); break;
    case sc::kPageUp: pageUp(p); break;
    case sc::kLeft: halfPageUp(p); break;
    case sc::kRight: halfPageDown(p); break;
    case sc::kEnd: moveEnd(p); break;
    case sc::kDown: cursorDown(p); break;
    case sc::kPageDown: pageDown(p); break;
    case sc::kInsert: toggleMark(p); break;
    case sc::kEquals:  // the + key (= unshifted) and the keypad's +
    case sc::kPadPlus: markByPatternDialog(p, true); break;
    case sc::kMinus:
    case sc::kPadMinus: markByPatternDialog(p, false); break;
    default: break;  // the break keys and every other key: nothing
  }
}

void dispatchKey(ShellState& state) {
  ActiveShell active(state);
  dispatchKey();
}

void commandLoop(ShellState& state) {
  ActiveShell active(state);
  for (;;) dispatchKey();
}

}  // namespace shell
