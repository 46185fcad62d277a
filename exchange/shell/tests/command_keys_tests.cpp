// The flows of the key table, driven through dispatchKey with scripted keys over image
// files in a private folder.
#include <gtest/gtest.h>

#include <fstream>

#include "command_keys.h"
#include "memory_service.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "panels.h"
#include "screen_layout.h"
#include "host_files.h"
#include "shell_program.h"
#include "shell_state.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

using shell::kDosPanel;
using shell::kRtPanel;

using namespace keys;

// Each flow queues keys on the scripted console, lets the shell consume them, then looks at the
// screen, the panel state or the files. A message box waits for a key, which is why some scripts
// end in a space.
class KeyFlows : public ShellTest {
 protected:
  // Each file takes one block of an MY image, so the tests can work out the free space from the
  // 1586 blocks of an empty volume.
  void twoFiles(const std::filesystem::path& image) {
    makeImage(image, 1, {{"README.TXT", "read me", 1989, 4, 12},
                         {"HELLO.MAC", "hello", 1987, 11, 3}});
  }
  // List rows count from 1 and the list starts at screen row 3, hence 2 + row. Ten characters
  // cover the name padded to six, the dot and the three-letter type.
  std::string rtRow(int row) { return textAt(scr(), 5, 2 + row, 10); }
};

TEST_F(KeyFlows, FirstTabReadsDriveAAsMyAndLaterTabsDoNotReadAgain) {
  twoFiles(imageA_);
  start();
  EXPECT_EQ(state().panels.panel[kRtPanel].count, 0);  // not read at start
  con().type(kTab);
  runKeys();
  EXPECT_EQ(state().panels.activePanel, kRtPanel);
  EXPECT_FALSE(state().panels.rtNeedsRead);
  EXPECT_EQ(rtRow(1), "README.TXT");
  EXPECT_EQ(rtRow(2), "HELLO .MAC");
  EXPECT_EQ(scr().cell(5, 3).attr, shell::colours(state()).cursorBar);
  EXPECT_EQ(scr().cell(10, 1).attr, shell::colours(state()).activePanelTitle);
  EXPECT_EQ(scr().cell(45, 3).attr, shell::colours(state()).panelBody);  // no DOS bar

  std::filesystem::remove(imageA_);  // a read now would fail
  con().type({kTab, kTab});
  EXPECT_FALSE(runAndSee("Error reading directory"));
  EXPECT_EQ(state().panels.activePanel, kRtPanel);
  EXPECT_EQ(rtRow(1), "README.TXT");
}

TEST_F(KeyFlows, TabWithoutADisketteShowsTheReadErrorAndStaysOnDos) {
  start();
  con().type({kTab, keyOf(' ')});
  EXPECT_TRUE(runAndSee("(КАТАЛОГ НЕ ЧИТАЕТСЯ)"));
  EXPECT_EQ(state().panels.activePanel, kDosPanel);
  EXPECT_TRUE(state().panels.rtNeedsRead);
  EXPECT_EQ(scr().cell(43, 1).attr, shell::colours(state()).activePanelTitle);
}

TEST_F(KeyFlows, DeleteChangesOnlyMemoryAndReadAgainBringsTheFileBack) {
  twoFiles(imageA_);
  const std::string before = kittest::readFile(imageA_);
  start();
  con().type({kTab, fKey(8)});
  runKeys();
  EXPECT_EQ(rtRow(1), "<unused>  ");
  EXPECT_EQ(textAt(scr(), 2, 23, 30), " 1 files 1 blocks; 1585 free  ");
  EXPECT_EQ(kittest::readFile(imageA_), before);
  con().type(keyOf('r'));
  runKeys();
  EXPECT_EQ(rtRow(1), "README.TXT");
  EXPECT_EQ(state().panels.activePanel, kRtPanel);
}

TEST_F(KeyFlows, ReadAgainOnTheDosPanelShowsNewFiles) {
  start();
  hostFile("NEW.TXT", "n");
  con().type(keyOf('R', term::kLeftShift));
  runKeys();
  // Row 5 is the third list line, after "." and "..".
  EXPECT_EQ(textAt(scr(), 45, 5, 12), "NEW     .TXT");
}

TEST_F(KeyFlows, CancelledMenusChangeNothing) {
  twoFiles(imageA_);
  const std::string before = kittest::readFile(imageA_);
  start();
  con().type({kTab, kTab});  // read once, back to DOS
  runKeys();
  ASSERT_FALSE(state().panels.rtNeedsRead);

  con().type({fKey(4), kEsc});  // Disk menu cancelled
  runKeys();
  EXPECT_FALSE(state().panels.rtNeedsRead);

  con().type({fKey(4), kEnter, kEsc});  // drive menu cancelled: the diskette counts as changed
  runKeys();
  EXPECT_TRUE(state().panels.rtNeedsRead);

  con().type({fKey(9), keyOf('n')});  // no to formatting
  runKeys();
  con().type({fKey(9), keyOf('y'), kEnter, kEsc});  // yes, A:, then Esc in the format menu
  runKeys();
  con().type({fKey(10), kEsc});
  runKeys();
  EXPECT_EQ(kittest::readFile(imageA_), before);
  EXPECT_EQ(state().panels.activePanel, kDosPanel);

  // The next Tab reads the diskette again: it finds the one now in the drive.
  makeImage(imageA_, 1, {{"OTHER.TXT", "o", 2001, 2, 3}});
  con().type(kTab);
  runKeys();
  EXPECT_EQ(rtRow(1), "OTHER .TXT");
}

TEST_F(KeyFlows, DiskMenuSelectsDriveAndFormat) {
  makeImage(imageB_, 2, {{"ON.B", "b", 1995, 5, 5}});
  start();
  // Drive B by its hot key, then MZ (second item).
  con().type({fKey(4), kEnter, keyOf('b'), kDown, kEnter});
  runKeys();
  EXPECT_EQ(state().selection.drive, 1);
  EXPECT_EQ(state().selection.formatCode, 2);
  EXPECT_EQ(textAt(scr(), 1, 1, 8), " MZ     ");
  EXPECT_EQ(textAt(scr(), 9, 1, 4), " B: ");
  EXPECT_EQ(rtRow(1), "ON    .B  ");
  EXPECT_EQ(state().panels.activePanel, kDosPanel);  // a success leaves the active panel
  EXPECT_FALSE(state().panels.rtNeedsRead);
  // Enter on the preselected items keeps drive and format.
  con().type({fKey(4), kEnter, kEnter, kEnter});
  runKeys();
  EXPECT_EQ(state().selection.drive, 1);
  EXPECT_EQ(state().selection.formatCode, 2);
}

// A deletion the panel shows is written before the Disk menu reads another diskette, and
// before Q ends the program.
TEST_F(KeyFlows, DeletionsAreWrittenBeforeAnotherDisketteAndBeforeQuitting) {
  twoFiles(imageA_);
  makeImage(imageB_, 1, {{"ON.B", "b", 1995, 5, 5}});
  start();
  // Tab reads A:, F8 deletes README.TXT in memory, and the remaining keys select B: with the
  // preselected format.
  con().type({kTab, fKey(8), fKey(4), kEnter, keyOf('b'), kEnter});
  runKeys();
  EXPECT_EQ(rtRow(1), "ON    .B  ");
  // Going back to A: reads its image afresh, so the rows below show what was written there, not
  // what memory kept.
  con().type({fKey(4), kEnter, keyOf('a'), kEnter});
  runKeys();
  EXPECT_EQ(rtRow(1), "<unused>  ");  // README.TXT is gone from the diskette itself
  EXPECT_EQ(rtRow(2), "HELLO .MAC");

  con().type({kDown, fKey(8)});  // HELLO.MAC
  runKeys();
  // Without this check, a deletion that never took place would look like one that Q failed to
  // write.
  ASSERT_NE(rtRow(2), "HELLO .MAC");
  const std::string before = kittest::readFile(imageA_);
  con().type(keyOf('q'));
  // quitShell writes the directory before it calls the exit handler, which here throws.
  EXPECT_THROW(runKeys(), ShellExited);
  EXPECT_TRUE(kittest::readFile(imageA_) != before) << "Q did not write the deletion";
}

TEST_F(KeyFlows, FormatOnAMissingImageMakesAnEmptyDiskette) {
  start();
  con().type({fKey(9), kEnter, kEnter, kEnter});  // yes, A:, MY
  runKeys();
  ASSERT_TRUE(std::filesystem::exists(imageA_));
  EXPECT_EQ(std::filesystem::file_size(imageA_), 1600u * 512u);
  EXPECT_EQ(rtRow(1), "<unused>  ");
  EXPECT_EQ(textAt(scr(), 2, 23, 30), " 0 files 0 blocks; 1586 free  ");
  EXPECT_EQ(state().panels.activePanel, kDosPanel);
  EXPECT_FALSE(state().panels.rtNeedsRead);
}

TEST_F(KeyFlows, FormatStoppedWithEsc) {
  start();
  con().type({fKey(9), kEnter, kEnter, kEnter});
  con().typeAhead(kEsc);  // waiting when the first cylinder begins
  con().type(keyOf(' '));
  EXPECT_TRUE(runAndSee("Форматирование прервано."));
  EXPECT_EQ(state().panels.panel[kRtPanel].count, 0);
  EXPECT_TRUE(state().panels.rtNeedsRead);
}

TEST_F(KeyFlows, InitEmptiesTheDirectoryOrReportsItsFailure) {
  twoFiles(imageA_);
  start();
  con().type({kTab, fKey(10), keyOf('y'), kEnter, kEnter});
  runKeys();
  EXPECT_EQ(rtRow(1), "<unused>  ");
  EXPECT_EQ(state().panels.panel[kRtPanel].count, 1);
  EXPECT_EQ(state().panels.activePanel, kRtPanel);

  std::filesystem::remove(imageA_);
  con().type({fKey(10), keyOf('y'), kEnter, kEnter, keyOf(' ')});
  EXPECT_TRUE(runAndSee("Инициализация не удалась."));
  EXPECT_FALSE(std::filesystem::exists(imageA_));  // initialising does not make a diskette
  EXPECT_EQ(state().panels.panel[kRtPanel].count, 0);
}

TEST_F(KeyFlows, NotImplementedKeysAndIgnoredKeys) {
  start();
  for (int f : {2}) {
    con().type({fKey(f), keyOf(' ')});
    EXPECT_TRUE(runAndSee("это не реализовано.")) << "F" << f;
  }
  std::vector<term::Cell> before, after;
  scr().copyOut({1, 1, 80, 25}, before);
  con().type({scanKey(term::scan::kC, 0x03, term::kCtrl), scanKey(0x00, 0x00, term::kCtrl),
              scanKey(term::scan::kZ, 0x1A, term::kCtrl), keyOf('x')});
  runKeys();
  scr().copyOut({1, 1, 80, 25}, after);
  EXPECT_EQ(before, after);
}

TEST_F(KeyFlows, KeysTypedDuringACommandAreDropped) {
  start();
  con().typeAhead(fKey(2));  // would show a message if it were taken
  con().type(kDown);
  EXPECT_FALSE(runAndSee("это не реализовано."));
  EXPECT_EQ(state().panels.panel[kDosPanel].cursor, 1);
}

TEST_F(KeyFlows, EnterChangesDirectoryOnlyWithoutShiftAndOnlyOnDos) {
  std::filesystem::create_directory(host_ / "SUB");
  start();
  con().type({kDown, kDown});  // ".", "..", "SUB"
  runKeys();
  // Nothing moves the cursor between rounds, so each modified Enter is tried on SUB, and so is the
  // plain one afterwards.
  for (uint8_t shift : {term::kLeftShift, term::kCtrl, term::kAlt}) {
    con().type(scanKey(term::scan::kEnter, 0x0D, shift));
    runKeys();
    EXPECT_EQ(std::filesystem::current_path(), host_);
  }
  con().type(kEnter);
  runKeys();
  EXPECT_EQ(std::filesystem::current_path(), host_ / "SUB");
}

TEST_F(KeyFlows, F7EntersAFileOnRt11AndMakesADirectoryOnDos) {
  makeImage(imageA_, 1, {{"A.TXT", "a", 1990, 1, 1}});  // the empty area starts at block 15
  start();
  con().type({kTab, fKey(7)});
  con().typeText("NEW.DAT");
  con().type(kEnter);
  con().typeText("15");
  con().type(kEnter);
  con().typeText("3");
  con().type({kEnter, keyOf('y')});
  runKeys();
  EXPECT_EQ(state().panels.activePanel, kRtPanel);
  EXPECT_EQ(textAt(scr(), 5, 4, 15), "NEW   .DAT    3");  // dated today
  EXPECT_EQ(textAt(scr(), 30, 4, 6), "    15");
  EXPECT_EQ(textAt(scr(), 2, 23, 30), " 2 files 4 blocks; 1582 free  ");

  con().type({kTab, fKey(7)});
  con().typeText("SUB");
  con().type({kEnter, keyOf(' ')});
  runKeys();
  EXPECT_TRUE(std::filesystem::is_directory(host_ / "SUB"));
  EXPECT_EQ(textAt(scr(), 45, 5, 18), "SUB          <dir>");
  EXPECT_EQ(state().panels.activePanel, kDosPanel);
}

TEST_F(KeyFlows, FailedReadAgainMakesTheDosPanelActive) {
  twoFiles(imageA_);
  start();
  con().type(kTab);
  runKeys();
  std::filesystem::remove(imageA_);
  con().type({keyOf('r'), keyOf(' ')});
  EXPECT_TRUE(runAndSee("Error reading directory"));
  EXPECT_EQ(state().panels.activePanel, kDosPanel);
  EXPECT_TRUE(state().panels.rtNeedsRead);
  EXPECT_EQ(state().panels.panel[kRtPanel].count, 0);
  EXPECT_EQ(scr().cell(43, 1).attr, shell::colours(state()).activePanelTitle);
  EXPECT_EQ(scr().cell(10, 1).attr, shell::colours(state()).panelTitle);
}

TEST_F(KeyFlows, DosDriveDialogReadsTheDosPanelAgain) {
  start();
  hostFile("LATE.TXT", "l");
  // Down moves to the second entry of the Disk menu. The z brings up a message, yet the panel is
  // listed again afterwards.
  con().type({fKey(4), kDown, kEnter, keyOf('z'), keyOf(' ')});
  EXPECT_TRUE(runAndSee("ФИГВАМ"));
  EXPECT_EQ(textAt(scr(), 45, 5, 12), "LATE    .TXT");
  hostFile("LATER.TXT", "l");
  con().type({fKey(4), kDown, kEnter, kEsc});  // cancelled: not read again
  runKeys();
  // Row 6 would be the line after LATE.TXT; the file exists on the host but has not been listed.
  EXPECT_NE(textAt(scr(), 45, 6, 12), "LATER   .TXT");
}

TEST_F(KeyFlows, MemoryRefusedWhileListingTheHostEndsTheProgram) {
  start();
  // Switched on after start, which needs memory of its own and would otherwise end the program
  // first.
  host::memoryService().refuseRequests(true);
  con().type({keyOf('r'), keyOf(' ')});
  try {
    runKeys();
    // FAIL returns from the test here, so this line is reached just when no exit was thrown.
    FAIL() << "R went on without memory";
  } catch (const ShellExited& e) {
    // The value of kExitMemoryRefused.
    EXPECT_EQ(e.code, 15);
  }
  EXPECT_TRUE(con().sawText("мало памяти!"));
}

TEST_F(KeyFlows, QuitWithAnyShiftEndsWithZero) {
  start();
  // No deletion is pending, so the quit goes straight to the exit handler with code 0.
  con().type(keyOf('q', term::kCtrl));
  try {
    runKeys();
    FAIL() << "Ctrl-Q did not quit";
  } catch (const ShellExited& e) {
    EXPECT_EQ(e.code, 0);
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Two shells side by side, each with its own console, panels, drive and volume: the keys of
// one change nothing of the other.
TEST_F(KeyFlows, TwoShellsKeepTheirOwnState) {
  twoFiles(imageA_);
  start();
  con().type(kTab);
  runKeys();
  ASSERT_EQ(state().panels.activePanel, kRtPanel);
  ASSERT_EQ(state().rtListing.totals.files, 2);

  ScriptedConsole otherConsole;
  shell::ShellState other(&otherConsole);
  otherConsole.type(keyOf(' '));  // its splash window
  shell::startShellScreen(other, shell::ShellOptions{true});
  EXPECT_EQ(other.panels.activePanel, kDosPanel);
  EXPECT_EQ(other.rtListing.count, 0);  // its RT-11 panel is not read yet
  otherConsole.type({kTab, kDown});
  shell::dispatchKey(other);
  shell::dispatchKey(other);
  EXPECT_EQ(other.panels.activePanel, kRtPanel);
  EXPECT_EQ(other.panels.panel[kRtPanel].cursor, 1);
  EXPECT_EQ(other.rtListing.totals.files, 2);
  // Each drew its cursor bar on its own console: the other's on its second file (row 4),
  // this test's still on the first (row 3).
  const uint8_t bar = shell::colours(state()).cursorBar;
  EXPECT_EQ(otherConsole.screen().cell(5, 4).attr, bar);
  EXPECT_NE(otherConsole.screen().cell(5, 3).attr, bar);
  EXPECT_EQ(scr().cell(5, 3).attr, bar);
  EXPECT_NE(scr().cell(5, 4).attr, bar);

  // This test's shell is as it was: the RT-11 panel active, the cursor on the first file.
  EXPECT_EQ(state().panels.activePanel, kRtPanel);
  EXPECT_EQ(state().panels.panel[kRtPanel].cursor, 0);
  con().type(kTab);
  runKeys();
  EXPECT_EQ(state().panels.activePanel, kDosPanel);
  EXPECT_EQ(other.panels.activePanel, kRtPanel);
}

}  // namespace
}  // namespace shelltest
