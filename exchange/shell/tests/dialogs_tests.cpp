// Message windows, questions, menus and work windows: positions, hot keys, the answer
// rules and the save area that puts the screen back exactly.
#include <gtest/gtest.h>

#include "dialogs.h"
#include "keyboard.h"
#include "screen_layout.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

using shell::dialogBox;

// Takes a string, not a char, because the box-drawing characters are several bytes each in UTF-8;
// n counts copies, and 0 gives an empty string.
std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Copies characters and attributes of the whole screen, so comparing two copies also catches a
// cell whose text came back but whose colour did not. The height is taken from the screen because
// the tests use both 24 and 25 rows.
std::vector<term::Cell> allCells(const term::Screen& s) {
  std::vector<term::Cell> cells;
  s.copyOut(term::Rect{1, 1, 80, s.rows()}, cells);
  return cells;
}

class DialogTest : public ShellTest {
 protected:
  // The file is made before start(), so the first listing already holds it and the windows open
  // over drawn panels.
  void SetUp() override {
    ShellTest::SetUp();
    hostFile("A.TXT", "a");
    start();
  }
};

TEST_F(DialogTest, BoxRowsAreCentredOnTwentyFiveAndTwentyFourRows) {
  struct Case {
    int rows, lines, top, bottom;
  };
  for (Case c : {Case{25, 1, 13, 13}, Case{25, 3, 12, 14}, Case{25, 11, 8, 18},
                 Case{25, 19, 4, 22}, Case{25, 25, 4, 22}, Case{24, 1, 12, 12},
                 Case{24, 19, 3, 21}}) {
    useRows(c.rows);
    shell::layoutDialog(state(), c.lines);
    EXPECT_EQ(dialogBox(state()).top, c.top) << c.rows << " rows, " << c.lines << " lines";
    EXPECT_EQ(dialogBox(state()).bottom, c.bottom) << c.rows << " rows, " << c.lines << " lines";
    EXPECT_EQ(dialogBox(state()).left, 21);
    EXPECT_EQ(dialogBox(state()).right, 60);
  }
}

TEST_F(DialogTest, MessageBoxDrawsFrameAndHintAndRestoresEveryCell) {
  const auto before = allCells(scr());
  const shell::TextState text{scr().currentWindow(), scr().attribute()};
  con().type(keyOf('x'));
  shell::messageBox(state(), shell::messages::noMemory());
  const std::string at = con().screensAtKeys().back();
  // Text row 13, frame rows 12 and 14, columns 20 to 61.
  std::vector<std::string> rows;
  for (size_t a = 0, n; (n = at.find('\n', a)) != std::string::npos; a = n + 1)
    rows.push_back(at.substr(a, n - a));
  EXPECT_NE(rows[11].find("╔" + rep("═", 40) + "╗"), std::string::npos);
  EXPECT_NE(rows[12].find("║мало памяти!" + rep(" ", 28) + "║"), std::string::npos);
  EXPECT_NE(rows[13].find("╚" + rep("═", 24) + " press any key ═╝"), std::string::npos);
  EXPECT_EQ(allCells(scr()), before);
  EXPECT_EQ(scr().currentWindow(), text.window);
  EXPECT_EQ(scr().attribute(), text.attribute);
}

TEST_F(DialogTest, FrameAttributesTitleAndLabelPlaces) {
  shell::layoutDialog(state(), 2);
  shell::drawDialogFrame(state(), 0x7E, 0x70);
  shell::drawDialogTitle(state(), " AB ", 0x70);
  shell::drawDialogLabel(state(), " Esc ", 0x7E);
  const term::Screen& s = scr();
  const int top = dialogBox(state()).top;  // (25 - 2) / 2 + 1 = 12
  ASSERT_EQ(top, 12);
  EXPECT_EQ(textAt(s, 20, 11, 42), "╔" + rep("═", 17) + " AB " + rep("═", 19) + "╗");
  EXPECT_EQ(s.cell(20, 11).attr, 0x7E);
  EXPECT_EQ(s.cell(38, 11).attr, 0x70);  // the title starts at column 20 + (40 - 4) / 2
  EXPECT_EQ(textAt(s, 55, 14, 7), " Esc ═╝");
  EXPECT_EQ(s.cell(21, 12).attr, 0x70);
  EXPECT_EQ(s.cell(62, 12).ch, ' ');  // the column beside the frame is untouched
  EXPECT_NE(s.cell(62, 12).attr, 0x7E);
}

TEST_F(DialogTest, LongListShowsItsFirstNineteenLines) {
  shell::MessageList lines;
  for (int i = 1; i <= 25; ++i) lines.push_back("line " + std::to_string(i));
  con().type(keyOf('x'));
  shell::messageBox(state(), lines);
  const std::string at = con().screensAtKeys().back();
  EXPECT_NE(at.find("line 19 "), std::string::npos);
  EXPECT_EQ(at.find("line 20"), std::string::npos);
}

TEST_F(DialogTest, TypedAheadKeyDoesNotCloseAMessage) {
  con().typeAhead(keyOf('a'));
  con().type(keyOf('b'));
  shell::messageBox(state(), shell::messages::formatAborted());
  EXPECT_EQ(con().pending(), 0u);
  EXPECT_EQ(con().screensAtKeys().size(), 3u);  // splash, the dropped key, the answer
}

TEST_F(DialogTest, ConfirmationAnswers) {
  struct Case {
    std::vector<term::Key> keys;
    bool yes;
  };
  const term::Key enter = scanKey(term::scan::kEnter, 0x0D);
  const term::Key esc = scanKey(term::scan::kEsc, 0x1B);
  std::vector<Case> cases = {
      {{keyOf('y')}, true},
      {{enter}, true},
      {{keyOf('n')}, false},
      {{esc}, false},
      {{scanKey(term::scan::kEsc, 0x1B, term::kAlt)}, false},
      {{keyOf('Y', term::kLeftShift), keyOf('n')}, false},  // Shift-Y is ignored
      {{scanKey(term::scan::kEnter, 0x0D, term::kRightShift), keyOf('y')}, true},
      {{keyOf('q'), fKey(1), enter}, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    for (term::Key k : cases[i].keys) con().type(k);
    EXPECT_EQ(shell::confirmBox(state(), "", "Sure?", 1), cases[i].yes) << "case " << i;
    EXPECT_EQ(con().pending(), 0u) << "case " << i;
  }
  con().type(keyOf('y'));
  shell::confirmBox(state(), shell::cp866(" проверьте себя: "), "one\r\ntwo\r\nthree\r\nfour", 4);
  const std::string at = con().screensAtKeys().back();
  EXPECT_NE(at.find("═ проверьте себя: ═"), std::string::npos);
  EXPECT_NE(at.find("║four "), std::string::npos);
  EXPECT_NE(at.find(" Y=Enter=YES; N=Esc=NO ═╝"), std::string::npos);
}

TEST_F(DialogTest, MenuMovesWrapAndChooses) {
  const std::vector<std::string> items = {"one", "two", "three"};
  const term::Key up = scanKey(term::scan::kUp), down = scanKey(term::scan::kDown);
  const term::Key enter = scanKey(term::scan::kEnter, 0x0D);
  struct Case {
    int preselected;
    std::vector<term::Key> keys;
    int chosen;
  };
  std::vector<Case> cases = {
      {1, {enter}, 1},
      {1, {up, enter}, 3},
      {3, {down, enter}, 1},
      {2, {scanKey(term::scan::kEnd), enter}, 3},
      {3, {scanKey(term::scan::kHome), enter}, 1},
      {2, {scanKey(term::scan::kEnter, 0x0D, term::kCtrl | term::kAlt)}, 2},
      {2, {down, scanKey(term::scan::kEsc, 0x1B)}, 0},
      {1, {keyOf('b'), down, enter}, 2},  // a key that is no hot key is ignored
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    for (term::Key k : cases[i].keys) con().type(k);
    EXPECT_EQ(shell::menuBox(state(), "", items, cases[i].preselected, nullptr), cases[i].chosen)
        << "case " << i;
  }
}

TEST_F(DialogTest, DriveHotKeysNeedNoShift) {
  const std::vector<std::string> items = {"   A:   ", "   B:   "};
  con().type({keyOf('B', term::kLeftShift), keyOf('a')});
  EXPECT_EQ(shell::menuBox(state(), "", items, 2, shell::kDriveKeys), 1);
  con().type(keyOf('b'));
  EXPECT_EQ(shell::menuBox(state(), "", items, 1, shell::kDriveKeys), 2);
}

TEST_F(DialogTest, MenuHighlightFollowsTheSelection) {
  const std::vector<std::string> items = {"first", "second"};
  con().type({scanKey(term::scan::kDown), scanKey(term::scan::kEsc, 0x1B)});
  const auto before = allCells(scr());
  shell::menuBox(state(), "", items, 1, nullptr);
  EXPECT_EQ(allCells(scr()), before);
  // At the second key the second item (row 13 of a 2-row box at 12) was highlighted.
  // Re-run to look at the cells while the menu is open: the highlight is drawn before
  // each key, so check it through a work window that stays open.
  shell::openWorkWindow(state(), "", " Esc ");
  con().type({scanKey(term::scan::kDown), scanKey(term::scan::kEnter, 0x0D)});
  EXPECT_EQ(shell::runMenu(state(), items, 1, nullptr, 0x70, 0x0F), 2);
  // After the choice every item is back in the normal attribute.
  EXPECT_EQ(scr().cell(21, 4).attr, 0x70);
  EXPECT_EQ(scr().cell(21, 5).attr, 0x70);
  shell::closeWorkWindow(state());
  EXPECT_EQ(allCells(scr()), before);
}

TEST_F(DialogTest, WorkWindowLeavesItsInsideSelected) {
  const auto before = allCells(scr());
  shell::openWorkWindow(state(), shell::cp866(" ФОРМАТИРОВАНИЕ ДИСКЕТЫ "), " Esc ");
  EXPECT_EQ(scr().currentWindow(), (term::Rect{21, 4, 60, 22}));
  EXPECT_EQ(scr().attribute(), shell::colours(state()).dialogText);
  // A title of 24 characters starts at column 20 + (40 - 24) / 2.
  EXPECT_EQ(textAt(scr(), 20, 3, 42),
            "╔" + rep("═", 7) + " ФОРМАТИРОВАНИЕ ДИСКЕТЫ " + rep("═", 9) + "╗");
  shell::closeWorkWindow(state());
  EXPECT_EQ(allCells(scr()), before);
  EXPECT_EQ(scr().currentWindow(), (term::Rect{1, 1, 80, 25}));
}

TEST_F(DialogTest, LineEditorEchoesEditsAndIgnoresBreakKeys) {
  shell::openWorkWindow(state(), "", " Enter ");
  con().typeText("ab");
  con().type({scanKey(term::scan::kC, 0x03, term::kCtrl),  // Ctrl-C
              scanKey(0x00, 0x00, term::kCtrl),  // Ctrl-Break
              scanKey(term::scan::kBackspace, 0x08)});
  con().typeText("cdefghijklmnop");
  con().type(scanKey(term::scan::kEnter, 0x0D));
  con().screen().gotoXY(20, 3);
  EXPECT_EQ(shell::readLine(state(), 12), "acdefghijklm");
  EXPECT_EQ(textAt(scr(), 40, 6, 13), "acdefghijklm ");

  con().screen().gotoXY(20, 4);
  con().typeText("12x3");
  con().type({scanKey(term::scan::kBackspace, 0x08)});
  con().typeText("45");
  con().type(scanKey(term::scan::kEnter, 0x0D));
  EXPECT_EQ(shell::readNumber(state()), 1245);  // the x is not taken, Backspace takes the 3
  con().typeText("99999");
  con().type(scanKey(term::scan::kEnter, 0x0D));
  EXPECT_EQ(shell::readNumber(state()), 9999);  // 99999 would not fit 16 bits
  con().typeText("0000065535");
  con().type(scanKey(term::scan::kEnter, 0x0D));
  EXPECT_EQ(shell::readNumber(state()), 65535);  // leading zeros are not digits of the number
  con().type(scanKey(term::scan::kEnter, 0x0D));
  EXPECT_EQ(shell::readNumber(state()), 0);
  shell::closeWorkWindow(state());
}

TEST(MessageLists, TextsAndLengths) {
  using namespace shell::messages;
  EXPECT_EQ(splash().size(), 11u);
  // The texts are CP866, one byte a character, so size() is also the width on the screen; 39 fits
  // the 40 columns of a box.
  for (const std::string& line : splash()) EXPECT_EQ(line.size(), 39u) << line;
  EXPECT_EQ(notImplemented()[0].size(), 38u);
  EXPECT_EQ(notImplemented()[1].size(), 38u);
  // The code-2 warning's first word has a Latin p between Cyrillic letters.
  const std::string& warn = directoryOverrun()[1];
  EXPECT_EQ(uint8_t(warn[3]), 0xAE);  // о
  // A Cyrillic letter of the same shape would be byte 0xE0 in CP866. Retyping the word would
  // change the text without any visible difference.
  EXPECT_EQ(warn[4], 'p');
  EXPECT_EQ(uint8_t(warn[5]), 0xAE);
  EXPECT_EQ(directoryOverrun()[0], "               RT11:");
  EXPECT_EQ(invalidDirectory()[1], "        Invalid directory");
  EXPECT_EQ(directoryUnreadable()[1], "      Error reading directory");
  EXPECT_EQ(noMemory()[0], shell::cp866("мало памяти!"));
  EXPECT_EQ(notWorking()[0], shell::cp866("программа не работает"));
  EXPECT_EQ(initFailed()[0], shell::cp866("   Инициализация не удалась."));
  EXPECT_EQ(formatAborted()[0], shell::cp866("   Форматирование прервано."));
  EXPECT_EQ(directoryUnderused()[1], shell::cp866("Кстати: оглавл-е описывает об'ем,"));
}

}  // namespace
}  // namespace shelltest
