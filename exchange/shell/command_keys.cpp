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
void readRtDiskette(ShellState& s) {
  PanelState& ps = s.panels;
  if (refreshPanel(s, kRtPanel) != 0) {
    ps.activePanel = kDosPanel;
  } else {
    ps.rtNeedsRead = false;
  }
}

void enterOrCreate(ShellState& s) {
  PanelState& ps = s.panels;
  const int p = ps.activePanel;
  int result = p == kRtPanel ? enterFileDialog(s) : createSubdirectoryDialog(s);
  if (result != 0) return;
  ps.rebuildOnly = false;
  refreshPanel(s, p);
  drawCursorLine(s, p, true);
}

// Empties the RT-11 panel before the diskette is formatted or initialised, with the
// chosen format's label.
void emptyRtPanel(ShellState& s) {
  clearListingTotals(s.rtListing);
  s.panels.panel[kRtPanel].count = 0;
  drawPanel(s, kRtPanel);
  drawFormatLabel(s, s.selection.formatCode);
}

// Writes the empty directory and reads the diskette back; shared by F9 and F10.
void writeEmptyDirectory(ShellState& s) {
  // An image too small for the directory and a block of files (IMG) is not touched.
  if (volumeCapacity(s.selection) < int(volume::kSmallestVolume)) {
    messageBox(s, messages::initFailed());
    return;
  }
  // The home block too: other RT-11 tools find the directory through it.
  if (initialiseRtVolume(s) != 0) {
    messageBox(s, selectedImageWriteProtected(s.selection) ? messages::initWriteProtected()
                                                           : messages::initFailed());
    return;
  }
  readRtDiskette(s);
  redrawPanels(s);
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

void switchPanels(ShellState& s) {
  PanelState& ps = s.panels;
  ps.activePanel = 1 - ps.activePanel;
  if (ps.activePanel == kRtPanel && ps.rtNeedsRead) readRtDiskette(s);
  redrawPanels(s);
}

void readAgain(ShellState& s) {
  PanelState& ps = s.panels;
  if (ps.activePanel == kRtPanel) {
    ps.rtNeedsRead = true;
    readRtDiskette(s);
  }
  if (ps.activePanel == kDosPanel) refreshPanel(s, kDosPanel);
  redrawPanels(s);
}

void deleteRtFile(ShellState& s) {
  Panel& rt = s.panels.panel[kRtPanel];
  if (rt.count == 0 || rtChangesRefused(s)) return;
  const volume::Entry* entry = rtEntry(s.rtListing, rt.cursor);
  if (!entry || !entry->isFile()) return;
  const volume::FileName name = entry->name;
  // In memory: the next directory write takes the deletion to the diskette.
  if (s.volume->remove(name) == volume::ChangeResult::kProtected) {
    messageBox(s, messages::fileProtected(name.text(), messages::ProtectedChange::kDelete));
    return;
  }
  s.panels.rebuildOnly = true;
  refreshPanel(s, kRtPanel);
  drawCursorLine(s, kRtPanel, true);
}

void diskMenu(ShellState& s) {
  static const std::vector<std::string> kItems = {
      cp866("       другая дискета RT-11        "), cp866("       другой драйв для DOS        ")};
  PanelState& ps = s.panels;
  int choice = menuBox(s, "", kItems, 1, nullptr);
  if (choice == 0) return;
  if (choice == 1) {
    // A deletion the panel shows reaches this diskette before another is read.
    if (rtDeletionUnwritten(s) && writeRtDirectory(s) != 0)
      messageBox(s, messages::deletionNotWritten());
    ps.rtNeedsRead = true;
    if (chooseDiskFormat(s) != 0) return;
    drawFormatLabel(s, s.selection.formatCode);
    readRtDiskette(s);
  } else {
    if (chooseDosDrive(s) != 0) return;
    refreshPanel(s, kDosPanel);
  }
  redrawPanels(s);
}

int chooseDiskFormat(ShellState& s) {
  static const std::vector<std::string> kDrives = {"   A:   ", "   B:   "};
  static const std::vector<std::string> kFormats = {"  MY     ", "  MZ     ", "  DZ     ",
                                                    "  DZ up  ", "  RX01   ", "  RX02   ",
                                                    "  IMG    "};
  static const std::string kDriveTitle = cp866(" устройство для RT-11 ");
  static const std::string kFormatTitle = cp866(" формат дискеты RT-11 ");
  const DiskSelection& sel = s.selection;
  int drive = menuBox(s, kDriveTitle, kDrives, sel.drive + 1, kDriveKeys);
  if (drive == 0) return 1;
  int format = menuBox(s, kFormatTitle, kFormats, sel.formatCode, nullptr);
  if (format == 0) return 1;
  selectFormat(s.selection, format, drive - 1);
  return 0;
}

void formatCommand(ShellState& s) {
  static const std::string kQuestion = cp866("Вы что, хотите форматировать дискетку?");
  static const std::string kTitle = cp866(" ФОРМАТИРОВАНИЕ ДИСКЕТЫ ");
  if (!confirmBox(s, "", kQuestion, 1)) return;
  s.panels.rtNeedsRead = true;
  if (chooseDiskFormat(s) != 0) return;
  emptyRtPanel(s);
  const DiskSelection sel = s.selection;
  createMissingImage(sel.drive);
  openWorkWindow(s, kTitle, " Esc ");
  int aborted = formatWithWindow(s.selection, sel.formatCode, sel.drive, console(s));
  closeWorkWindow(s);
  if (aborted != 0) {
    messageBox(s, messages::formatAborted());
    return;
  }
  writeEmptyDirectory(s);
}

void initCommand(ShellState& s) {
  static const std::string kQuestion = cp866("Вы хотите инициализировать дискетку?");
  if (!confirmBox(s, "", kQuestion, 1)) return;
  s.panels.rtNeedsRead = true;
  if (chooseDiskFormat(s) != 0) return;
  emptyRtPanel(s);
  writeEmptyDirectory(s);
}

namespace {

// The shell that waits for a key with the directory as its panel shows it: at the command
// key, or in the help window or the viewer, which change nothing. The terminal layer's
// ending hook is a plain function of the process, so this is the one piece of a shell
// the process as a whole knows: nullptr while no shell is at rest.
ShellState* gResting = nullptr;

class AtRest {
 public:
  explicit AtRest(ShellState& s) : previous_(gResting) { gResting = &s; }
  ~AtRest() { gResting = previous_; }
  AtRest(const AtRest&) = delete;
  AtRest& operator=(const AtRest&) = delete;

 private:
  ShellState* previous_;
};

term::Key restingKey(ShellState& s) {
  AtRest rest(s);
  return takeKey(s);
}

}  // namespace

void writeDeletionBeforeEnding() {
  ShellState* s = gResting;
  if (!s) return;
  gResting = nullptr;
  if (rtDeletionUnwritten(*s)) (void)writeRtDirectory(*s);
}

void dispatchKey(ShellState& s) {
  namespace sc = keycode;
  dropWaitingKeys(s);
  const term::Key key = restingKey(s);
  PanelState& ps = s.panels;
  const int p = ps.activePanel;
  switch (key.scan()) {
    case sc::kTab: switchPanels(s); break;
    case sc::kQ: quitShell(s); break;
    case sc::kR: readAgain(s); break;
    case sc::kEnter:
      if (p == kDosPanel && (key.shifts & sc::kShiftBits) == 0) enterDirectory(s);
      break;
    case sc::kF1: {
      AtRest rest(s);
      helpWindow(s);
      break;
    }
    case sc::kF2: messageBox(s, messages::notImplemented()); break;
    case sc::kF6: renameCommand(s); break;
    case sc::kF3: {
      AtRest rest(s);
      viewFile(s);
      break;
    }
    case sc::kF4: diskMenu(s); break;
    case sc::kF5: copyCommand(s); break;
    case sc::kF7: enterOrCreate(s); break;
    case sc::kF8: deleteCommand(s); break;
    case sc::kF9: formatCommand(s); break;
    case sc::kF10: initCommand(s); break;
    case sc::kHome: moveHome(s, p); break;
    case sc::kUp: cursorUp(s, p); break;
    case sc::kPageUp: pageUp(s, p); break;
    case sc::kLeft: halfPageUp(s, p); break;
    case sc::kRight: halfPageDown(s, p); break;
    case sc::kEnd: moveEnd(s, p); break;
    case sc::kDown: cursorDown(s, p); break;
    case sc::kPageDown: pageDown(s, p); break;
    case sc::kInsert: toggleMark(s, p); break;
    case sc::kEquals:  // the + key (= unshifted) and the keypad's +
    case sc::kPadPlus: markByPatternDialog(s, p, true); break;
    case sc::kMinus:
    case sc::kPadMinus: markByPatternDialog(s, p, false); break;
    default: break;  // the break keys and every other key: nothing
  }
}

void commandLoop(ShellState& s) {
  for (;;) dispatchKey(s);
}

}  // namespace shell
