// Marking (Ins, + and -) and F6 on both panels, through scripted keys.
#include <gtest/gtest.h>

#include <fstream>

#include "command_keys.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "dos_files.h"
#include "format.h"
#include "scripted_diskette.h"
#include "cp866.h"
#include "marks.h"
#include "panels.h"
#include "screen_layout.h"
#include "host_files.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

using shell::kDosPanel;
using shell::kRtPanel;

using namespace keys;

// Shared by the marking tests and, through RenameTest, the F6 tests. Keys given to con().type()
// are queued; they act when runKeys() plays them, so screen checks follow that call.
class MarkTest : public ShellTest {
 protected:
  // Sizes are picked for the block counts: 600 bytes take 2 blocks and the other two files 1 each,
  // 4 in all. Of the 1586 blocks of an empty format 1 volume this leaves 1582 free. The list then
  // holds ALPHA, BETA and AB as entries 0 to 2 and <unused> as entry 3. It is called before
  // start().
  void threeFiles() {
    makeImage(imageA_, 1, {{"ALPHA.TXT", std::string(600, 'a'), 1990, 1, 2},
                           {"BETA.MAC", "b", 1991, 3, 4},
                           {"AB.TXT", "c", 1992, 5, 6}});
  }
  // Prompts open with text already in the field, and typed characters would join it, so n has to
  // cover that text: three characters for a pattern, the whole old name for a rename.
  void typeErase(int n) {
    for (int i = 0; i < n; ++i) con().type(kBackspace);
  }
  std::string status() { return textAt(scr(), 2, 23, 38); }
  // Takes a 1-based list row; row 1 is screen row 3, below the border and the title lines. The
  // mark column is 2 on the RT-11 panel and 42 on the other.
  std::string gutter(int p, int row) { return textAt(scr(), p == kRtPanel ? 2 : 42, 2 + row, 1); }
};

TEST_F(MarkTest, InsMarksMovesDownAndTheStatusLineCountsFilesAndBlocks) {
  threeFiles();
  start();
  con().type({kTab, kIns, kIns});
  runKeys();
  EXPECT_EQ(state().panels.panel[kRtPanel].cursor, 2);
  EXPECT_EQ(gutter(kRtPanel, 1), "√");
  EXPECT_EQ(gutter(kRtPanel, 2), "√");
  EXPECT_EQ(gutter(kRtPanel, 3), " ");
  EXPECT_EQ(status(), " помечено: файлов 2, блоков 3         ");
  EXPECT_EQ(scr().cell(3, 23).attr, shell::colours(state()).markGutter);
  // Up to BETA, Ins unmarks it; the empty area below the files is not marked.
  con().type({scanKey(term::scan::kUp), kIns, kIns, kIns, kIns});
  runKeys();
  EXPECT_EQ(gutter(kRtPanel, 2), " ");
  EXPECT_EQ(gutter(kRtPanel, 4), " ");  // <unused>
  EXPECT_EQ(status(), " помечено: файлов 2, блоков 3         ");  // ALPHA and AB
  // Unmarking the last one brings the directory's counts back.
  con().type({scanKey(term::scan::kHome), kIns, kDown, kIns});
  runKeys();
  EXPECT_TRUE(shell::markedEntries(state(), kRtPanel).empty());
  EXPECT_EQ(status().substr(0, 29), " 3 files 4 blocks; 1582 free ");
  EXPECT_EQ(scr().cell(3, 23).attr, shell::colours(state()).panelBody);
  // R reads the diskette again: no marks, the usual status line.
  con().type(keyOf('r'));
  runKeys();
  EXPECT_TRUE(shell::markedEntries(state(), kRtPanel).empty());
  EXPECT_EQ(gutter(kRtPanel, 1), " ");
  EXPECT_EQ(status().substr(0, 29), " 3 files 4 blocks; 1582 free ");
}

TEST_F(MarkTest, PlusAndMinusTakeRt11Wildcards) {
  threeFiles();
  start();
  con().type({kTab, kPlus});
  typeErase(3);
  con().typeText("*.TXT");
  con().type(kEnter);
  runKeys();
  EXPECT_EQ(shell::markedEntries(state(), kRtPanel), (std::vector<int>{0, 2}));
  con().type(kMinus);
  typeErase(5);
  con().typeText("a%.*");
  con().type(kEnter);
  runKeys();
  EXPECT_EQ(shell::markedEntries(state(), kRtPanel), (std::vector<int>{0}));
  con().type({kMinus, kEsc});  // cancelled: nothing changes
  runKeys();
  EXPECT_EQ(shell::markedEntries(state(), kRtPanel), (std::vector<int>{0}));
}

// The dialog proposes *.*: the first character typed replaces it (as in mc and FAR), the
// editing keys edit it instead, and a pattern that fits nothing says so and marks nothing.
TEST_F(MarkTest, ThePlusDialogsProposalIsReplacedByTypingAndEditedByTheEditingKeys) {
  threeFiles();  // ALPHA.TXT, BETA.MAC, AB.TXT
  const term::Key kLeft = scanKey(term::scan::kLeft), kRight = scanKey(term::scan::kRight);
  const term::Key kDelete = scanKey(term::scan::kDelete);
  struct Case {
    const char* what;
    std::vector<term::Key> keys;  // after + (the dialog shows *.*), before Enter
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"typed over the proposal", {keyOf('*'), keyOf('.'), keyOf('M'), keyOf('A'), keyOf('C')}, {1}},
      {"Enter on the proposal", {}, {0, 1, 2}},
      {"Backspace edits it", {kBackspace, keyOf('T'), keyOf('X'), keyOf('T')}, {0, 2}},
      {"Home, then text goes in front", {kHome, keyOf('A')}, {0, 2}},
      {"Left goes back a character", {kLeft, kLeft, kLeft, keyOf('B')}, {1}},
      {"Delete under the cursor", {kHome, kDelete, keyOf('A'), keyOf('*')}, {0, 2}},
      {"Right stops at the end", {kHome, kRight, kRight, kRight, kRight, keyOf('T')}, {0, 2}},
      {"typed text after an edit adds to it", {kBackspace, keyOf('M'), keyOf('A'), keyOf('C')}, {1}},
  };
  start();
  con().type(kTab);
  runKeys();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::clearMarks(state(), kRtPanel);
    con().type(kPlus);
    for (term::Key k : c.keys) con().type(k);
    con().type(kEnter);
    runKeys();
    EXPECT_EQ(shell::markedEntries(state(), kRtPanel), c.marked);
  }
  shell::clearMarks(state(), kRtPanel);
  con().type({kPlus, keyOf('*'), keyOf('.'), keyOf('S'), keyOf('A'), keyOf('V'), kEnter,
              keyOf(' ')});
  EXPECT_TRUE(runAndSee("ни один файл не подходит под шаблон"));
  EXPECT_TRUE(con().sawText("*.SAV"));
  EXPECT_TRUE(shell::markedEntries(state(), kRtPanel).empty());
}

TEST_F(MarkTest, HostMarksSkipDirectoriesAndShowInTheBottomBorder) {
  std::filesystem::create_directory(host_ / "sub.txt");
  hostFile("long file name.txt", std::string(1025, 'x'));
  hostFile("b.mac", "m");
  start();
  con().type(kPlus);
  typeErase(3);
  con().typeText("*.txt");
  con().type(kEnter);
  runKeys();
  // ".", "..", "b.mac", "long file name.txt", "sub.txt"
  EXPECT_EQ(shell::markedEntries(state(), kDosPanel), (std::vector<int>{3}));
  EXPECT_NE(textAt(scr(), 41, 24, 40).find("помечено: файлов 1, блоков 3"), std::string::npos);
  con().type({kIns, kIns, kIns, kIns, kIns});  // ".", "..", b.mac, long (unmarks), sub.txt
  runKeys();
  EXPECT_EQ(shell::markedEntries(state(), kDosPanel), (std::vector<int>{2}));
  shell::clearMarks(state(), kDosPanel);
  EXPECT_EQ(textAt(scr(), 41, 24, 40), "╚══════════════════════════════════════╝");
}

TEST_F(MarkTest, CyrillicPatternsPickCyrillicHostNamesInEitherCase) {
  hostFile("data.txt", "d");
  hostFile("Фото.jpg", "f");
  hostFile("файл.txt", "ф");
  start();
  struct Case {
    const char* pattern;
    std::vector<int> marked;  // ".", "..", data.txt, Фото.jpg, файл.txt
  } cases[] = {{"ф*.*", {3, 4}}, {"ФАЙЛ.TXT", {4}}, {"%%%%.txt", {2, 4}}, {"*о%о*", {3}}};
  for (const Case& c : cases) {
    shell::clearMarks(state(), kDosPanel);
    con().type(kPlus);
    typeErase(3);
    con().typeText(shell::cp866(c.pattern));
    con().type(kEnter);
    runKeys();
    EXPECT_EQ(shell::markedEntries(state(), kDosPanel), c.marked) << c.pattern;
  }
}

TEST_F(MarkTest, TheHostSummaryStaysBetweenTheCornersOfItsBorder) {
  // 120 files and a sparse one of a terabyte: " помечено: файлов 121, блоков 2147483768 "
  // would pass both corners of the border.
  for (int k = 0; k < 120; ++k) hostFile("f" + std::to_string(k), "x");
  hostFile("huge", "");
  std::error_code e;
  std::filesystem::resize_file(host_ / "huge", uint64_t(1) << 40, e);
  if (e) GTEST_SKIP() << "no sparse file of a terabyte here: " << e.message();
  start();
  con().type(kPlus);
  con().type(kEnter);
  runKeys();
  ASSERT_EQ(shell::markTotals(state(), kDosPanel).files, 121);
  EXPECT_EQ(textAt(scr(), 41, 24, 2), "╚═");
  EXPECT_EQ(textAt(scr(), 79, 24, 2), "═╝");
  EXPECT_NE(textAt(scr(), 41, 24, 40).find(" файлов 121, блоков 2147483768 "), std::string::npos)
      << textAt(scr(), 41, 24, 40);
}

class RenameTest : public MarkTest {};

TEST_F(RenameTest, HostFileRenamedInPlaceAndTheCursorFollowsIt) {
  hostFile("a.txt", "alpha");
  start();
  con().type({kDown, kDown, fKey(6)});
  typeErase(5);
  con().typeText("zz.txt");
  con().type(kEnter);
  const size_t from = con().screensAtKeys().size();
  runKeys();
  EXPECT_NE(con().screensAtKeys()[from + 3].find("a.txt"), std::string::npos);  // the old name
  EXPECT_FALSE(std::filesystem::exists(host_ / "a.txt"));
  EXPECT_EQ(kittest::readFile(host_ / "zz.txt"), "alpha");
  EXPECT_EQ(state().panels.panel[kDosPanel].cursor, 2);
  EXPECT_EQ(textAt(scr(), 45, 5, 12), "zz      .txt");
  EXPECT_EQ(scr().cell(45, 5).attr, shell::colours(state()).cursorBar);
}

TEST_F(RenameTest, AHostNameLongerThanTheFieldIsTypedAnew) {
  const std::string longName = "a host file name much longer than the field.txt";
  hostFile(longName, "long");
  start();
  con().type({kDown, kDown, fKey(6), kEnter});  // an empty field: Enter changes nothing
  runKeys();
  EXPECT_EQ(kittest::readFile(host_ / longName), "long");
  // No typeErase() here: the field opens empty for a name it cannot hold.
  con().type(fKey(6));
  con().typeText("short.txt");
  con().type(kEnter);
  runKeys();
  EXPECT_FALSE(std::filesystem::exists(host_ / longName));
  EXPECT_EQ(kittest::readFile(host_ / "short.txt"), "long");
}

TEST_F(RenameTest, HostRenameNeverReplacesAndRefusesBadNames) {
  hostFile("a.txt", "alpha");
  hostFile("b.txt", "beta");
  std::filesystem::create_directory(host_ / "dir");
  start();
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"b.txt", "файл с таким именем уже есть!"},
               {"dir", "файл с таким именем уже есть!"},
               {"x/y", "(дурацкое имя файла)"},
               {".hidden", "(дурацкое имя файла)"}};
  con().type({kDown, kDown});
  runKeys();
  // A refusal leaves both the name and the cursor alone, so every round starts on a.txt again and
  // the same five backspaces fit.
  for (const Case& c : cases) {
    con().type(fKey(6));
    typeErase(5);
    con().typeText(c.typed);
    // The blank closes the message window; without it the next round's F6 would meet the window
    // instead of the panel.
    con().type({kEnter, keyOf(' ')});
    EXPECT_TRUE(runAndSee(c.message)) << c.typed;
    EXPECT_EQ(kittest::readFile(host_ / "a.txt"), "alpha") << c.typed;
    EXPECT_EQ(kittest::readFile(host_ / "b.txt"), "beta");
  }
  con().type({fKey(6), kBackspace, kEsc});  // Esc changes nothing
  runKeys();
  EXPECT_EQ(kittest::readFile(host_ / "a.txt"), "alpha");
  // A directory can be renamed too.
  con().type({kDown, kDown, fKey(6)});
  // Two Downs from a.txt pass b.txt and reach "dir", whose name is three characters.
  typeErase(3);
  con().typeText("dir2");
  con().type(kEnter);
  runKeys();
  EXPECT_TRUE(std::filesystem::is_directory(host_ / "dir2"));
}

TEST_F(RenameTest, Rt11RenameIsWrittenAtOnceAndRefusesTakenAndBadNames) {
  threeFiles();
  start();
  con().type({kTab, fKey(6)});
  // The prompt holds the name without the padding of the list: ALPHA.TXT, nine characters.
  typeErase(9);
  con().typeText("gamma.doc");
  con().type(kEnter);
  runKeys();
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "GAMMA .DOC");
  con().type(keyOf('r'));  // from the diskette
  runKeys();
  // The second read proves that the new name is on the diskette and not just in the panel; length,
  // date and start block are still those of ALPHA.TXT.
  EXPECT_EQ(textAt(scr(), 5, 3, 31), "GAMMA .DOC    2  2-Jan-90    14");
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"beta.mac", "файл с таким именем уже есть!"},
               {"a b.txt", "это не имя файла RT-11"},
               {"toolong.text", "это не имя файла RT-11"}};
  // The last two names break the RT-11 form in different ways: a blank inside the name, and seven
  // and four characters where six and three fit. The first is typed in lower case and still
  // collides with BETA.MAC.
  for (const Case& c : cases) {
    con().type(fKey(6));
    typeErase(10);
    con().typeText(c.typed);
    con().type({kEnter, keyOf(' ')});
    EXPECT_TRUE(runAndSee(c.message)) << c.typed;
    EXPECT_EQ(textAt(scr(), 5, 3, 10), "GAMMA .DOC") << c.typed;
  }
  con().type({fKey(6), kEsc});
  runKeys();
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "GAMMA .DOC");
}

TEST_F(RenameTest, Rt11NamesTakeTheDollarSign) {
  // $ is one of Radix-50's characters and common in RT-11 names ($SYS, PIP$): F6 takes it.
  threeFiles();
  start();
  con().type({kTab, fKey(6)});
  typeErase(9);
  con().typeText("$sys.$$$");
  con().type({kEnter, keyOf(' ')});
  EXPECT_FALSE(runAndSee("это не имя файла RT-11"));
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "$SYS  .$$$") << con().screensAtKeys().back();
  con().type(keyOf('r'));  // from the diskette
  runKeys();
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "$SYS  .$$$");
}

TEST_F(RenameTest, EnterOnTheRt11NameAsItWasChangesNothing) {
  // "A B.TXT": a blank inside, as a host name's hyphen leaves it.
  makeImage(imageA_, 1, {{"A B.TXT", "x", 1990, 1, 2}});
  start();
  // The same kind of name is refused when typed as a new one, so an unchanged name has to be
  // accepted without that check.
  con().type({kTab, fKey(6), kEnter});
  runKeys();
  EXPECT_TRUE(con().sawText("║ A B.TXT "));
  con().type(keyOf('r'));  // from the diskette
  runKeys();
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "A B   .TXT");
}

TEST_F(RenameTest, Rt11RenameWhoseWriteFailsKeepsTheOldNameAndSaysSo) {
  using Op = diskette::ScriptedDiskette::Op;
  diskette::ScriptedDiskette disk;
  diskette::installService(&disk);
  shell::selectFormat(state().selection, 1, 0);
  fillSelectedVolume(state(), {{"OLD.TXT", std::string(1024, 'o'), 2026, 1, 1}});
  start();
  con().type({kTab, fKey(6)});
  typeErase(7);
  con().typeText("NEW.TXT");
  con().type({kEnter, keyOf(' ')});
  disk.failOn({Op::kWrite, 0, 0}, 3);  // the side holding the directory
  const size_t from = con().screensAtKeys().size();
  runKeys();
  const std::string message = con().screensAtKeys().back();
  EXPECT_GT(con().screensAtKeys().size(), from);
  EXPECT_NE(message.find("не пишется каталог на дискетке RT-11."), std::string::npos);
  EXPECT_NE(message.find("на дискетке осталось старое имя."), std::string::npos);
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "OLD   .TXT");
  con().type(keyOf('r'));
  runKeys();
  EXPECT_EQ(textAt(scr(), 5, 3, 10), "OLD   .TXT");
  diskette::installService(nullptr);
}

}  // namespace
}  // namespace shelltest
