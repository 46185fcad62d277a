// The screen of start-up on 25 and 24 rows: windows, frame, key bar, format label, colour
// and monochrome schemes, the splash window, and the exit paths.
#include <gtest/gtest.h>

#include "dialogs.h"
#include "memory_service.h"
#include "panels.h"
#include "screen_layout.h"
#include "shell_program.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

using shell::colours;
using shell::screenLayout;

// The parameter is the number of screen rows. SetUp has already installed a 25-row console, so a
// test here must call useRows before start() to get its own height.
class LayoutTest : public ShellTest, public ::testing::WithParamInterface<int> {};

TEST_P(LayoutTest, WindowsFrameKeyBarAndLabelFollowTheScreenHeight) {
  const int r = GetParam();
  useRows(r);
  start();
  const term::Screen& s = scr();
  const shell::ScreenLayout& l = screenLayout(state());
  EXPECT_EQ(l.rtVisibleRows, r - 6);
  EXPECT_EQ(l.dosVisibleRows, r - 4);
  EXPECT_EQ(state().panels.panel[shell::kRtPanel].visibleRows, r - 6);
  EXPECT_EQ(state().panels.panel[shell::kDosPanel].visibleRows, r - 4);
  EXPECT_EQ(l.rtList.bottom, r - 4);
  EXPECT_EQ(l.rtStatus.top, r - 2);
  EXPECT_EQ(l.dosList.bottom, r - 2);

  // Frame: top row 2, bottom row R-1, divider R-3 on the left half only.
  EXPECT_EQ(textAt(s, 1, 2, 3), "╔══");
  EXPECT_EQ(textAt(s, 39, 2, 4), "═╗╔═");
  EXPECT_EQ(textAt(s, 79, 2, 2), "═╗");
  EXPECT_EQ(textAt(s, 39, r - 1, 4), "═╝╚═");
  EXPECT_EQ(textAt(s, 1, r - 1, 1), "╚");
  EXPECT_EQ(textAt(s, 80, r - 1, 1), "╝");
  EXPECT_EQ(textAt(s, 1, r - 3, 2), "╠═");
  EXPECT_EQ(textAt(s, 39, r - 3, 3), "═╣║");
  EXPECT_EQ(textAt(s, 80, r - 3, 1), "║");
  for (int row = 3; row <= r - 2; ++row) {
    if (row == r - 3) continue;
    for (int col : {1, 40, 41, 80}) EXPECT_EQ(textAt(s, col, row, 1), "║") << col << "," << row;
  }
  EXPECT_EQ(s.cell(1, 2).attr, colours(state()).panelBody);
  EXPECT_EQ(s.cell(80, r - 1).attr, colours(state()).panelBody);

  // Key bar: 77 characters, digits and words in their attributes, the rest blank.
  const std::string bar =
      " 1Help 2Menu 3View 4Disk... 5Copy 6Rename 7Create 8Delete 9Format... 0Init...";
  ASSERT_EQ(bar.size(), 77u);
  EXPECT_EQ(textAt(s, 1, r, 80), bar + "   ");
  EXPECT_EQ(s.cell(2, r).attr, colours(state()).keyBarDigit);
  EXPECT_EQ(s.cell(1, r).attr, colours(state()).keyBarDigit);
  EXPECT_EQ(s.cell(3, r).attr, colours(state()).keyBarWord);
  EXPECT_EQ(s.cell(78, r).attr, colours(state()).keyBarLine);

  // Row 1: format label, titles, blank 07h elsewhere.
  EXPECT_EQ(textAt(s, 1, 1, 8), " MY     ");
  EXPECT_EQ(s.cell(1, 1).attr, 0x4F);
  EXPECT_EQ(textAt(s, 9, 1, 4), " A: ");
  EXPECT_EQ(s.cell(10, 1).attr, colours(state()).panelTitle);
  EXPECT_EQ(s.cell(43, 1).attr, colours(state()).activePanelTitle);  // the DOS panel is active
  for (int col : {40, 41, 80}) {
    EXPECT_EQ(s.cell(col, 1).ch, ' ');
    EXPECT_EQ(s.cell(col, 1).attr, 0x07);
  }
  EXPECT_FALSE(s.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, LayoutTest, ::testing::Values(25, 24));

TEST_F(ShellTest, SchemesColourAndMonochrome) {
  start(true);
  EXPECT_EQ(colours(state()).panelBody, 0x1F);
  EXPECT_EQ(colours(state()).cursorBar, 0x3E);
  EXPECT_EQ(scr().cell(10, 5).attr, 0x1F);
  EXPECT_EQ(scr().cell(42, 5).attr, 0x1C);  // mark gutter
  start(false);
  EXPECT_EQ(scr().cell(10, 5).attr, 0x07);
  EXPECT_EQ(scr().cell(42, 5).attr, 0x0F);
  EXPECT_EQ(scr().cell(1, 1).attr, 0x70);
  EXPECT_EQ(scr().cell(3, 25).attr, 0x70);
  EXPECT_EQ(scr().cell(78, 25).attr, 0x00);
}

TEST_F(ShellTest, SplashShowsOverTheFilledDosPanelAndTheFirstKeyOnlyClosesIt) {
  hostFile("README.TXT", "hello");
  start();
  // The screen when the splash waited for its key.
  ASSERT_FALSE(con().screensAtKeys().empty());
  const std::string& atSplash = con().screensAtKeys().front();
  EXPECT_NE(atSplash.find("программа  KOVA"), std::string::npos);
  EXPECT_NE(atSplash.find("README  .TXT"), std::string::npos);
  EXPECT_NE(atSplash.find("выход из программы: <Alt>Q"), std::string::npos);
  // 11 lines on 25 rows: rows 8 to 18, frame 7 to 19; closed again afterwards.
  std::vector<std::string> rows;
  for (size_t at = 0, next; (next = atSplash.find('\n', at)) != std::string::npos; at = next + 1)
    rows.push_back(atSplash.substr(at, next - at));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[6].find("╔════"), std::string::npos);
  EXPECT_NE(rows[18].find("═ press any key ═╝"), std::string::npos);
  EXPECT_EQ(scr().cell(20, 7).ch, ' ');
  EXPECT_EQ(scr().cell(20, 7).attr, colours(state()).panelBody);
  EXPECT_EQ(textAt(scr(), 45, 3, 12), "        .   ");  // ".", "..", then the files
  EXPECT_EQ(textAt(scr(), 45, 5, 12), "README  .TXT");
}

TEST_F(ShellTest, QuitRestoresTheScreenAndEndsWithZero) {
  start();
  con().type(keyOf('q', term::kAlt));
  try {
    // The exit handler throws ShellExited out of the running command, so runKeys returns normally
    // only if the quit key did not end the program.
    runKeys();
    FAIL() << "Q did not end the program";
  } catch (const ShellExited& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_TRUE(scr().cursorVisible());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(scr().rowText(r), std::string(80, ' '));
}

TEST(ExitBanner, SevenLinesAsUtf8) {
  const std::string rule(53, '_');
  EXPECT_EQ(shell::exitBanner(),
            "KOVA V1.00\n" + rule +
                "\n  Обмен с дискетами DZ, MY, MZ\n       для микроЭВМ\n"
                "ЭЛЕКТРОНИКА-85, ДВК и УКНЦ МС0511\n       под ОС RT-11\n" + rule + "\n");
}

TEST_F(ShellTest, MemoryRefusedAtStartEndsWithFifteen) {
  // Set after SetUp, which resets the memory service, and before start(), which needs the memory;
  // TearDown resets the service again.
  host::memoryService().refuseRequests(true);
  try {
    start();
    FAIL() << "start-up went on without memory";
  } catch (const ShellExited& e) {
    EXPECT_EQ(e.code, shell::kExitMemoryRefused);
  }
  // sawText searches only screens saved when a key was read, so the message must have waited for a
  // key; the blank from start() answers it.
  EXPECT_TRUE(con().sawText("мало памяти!"));
}

}  // namespace
}  // namespace shelltest
