// The panels: cursor and scroll rules on lists of known length (each move pressed as its
// key through dispatchKey), the cursor bar, marks,
// titles and their shortening, and refreshPanel's answer to every directory code.
#include <gtest/gtest.h>

#include <fstream>

#include "command_keys.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "memory_service.h"
#include "panels.h"
#include "screen_layout.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

using shell::kDosPanel;
using shell::kRtPanel;

// A panel over `count` made-up lines "ENTRY nn" padded to the panel's line width.
class PanelMoves : public ShellTest {
 protected:
  void fill(int p, int count) {
    start();
    const int width = p == kRtPanel ? 31 : 28;
    texts_.clear();
    for (int i = 0; i < count; ++i) {
      std::string t = "ENTRY " + std::string(i < 10 ? "0" : "") + std::to_string(i);
      t.resize(size_t(width), ' ');
      texts_.push_back(t);
    }
    pointers_.clear();
    for (const std::string& t : texts_) pointers_.push_back(t.c_str());
    marks_.assign(size_t(count), 0);
    shell::Panel& pn = state().panels.panel[p];
    pn.count = uint16_t(count);
    pn.lines = pointers_.data();
    pn.marks = marks_.data();
    pn.cursor = pn.top = 0;
    state().panels.activePanel = p;
    shell::drawPanel(state(), p);
    shell::drawCursorLine(state(), p, true);
  }
  // The entry text shown on list row `row` (1-based) of the panel.
  std::string shown(int p, int row) {
    const shell::TextWindow& w = state().panels.panel[p].listWindow;
    return textAt(scr(), w.left, w.top + row - 1, 8);
  }
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
  std::vector<uint8_t> marks_;
};

enum Move { kDown, kUp, kHome, kEnd, kPgDn, kPgUp, kRight, kLeft };

// The key of each move, pressed at the command key: the moves go through dispatchKey's own
// bindings (Right and Left are the half-page moves).
term::Key moveKey(Move m) {
  namespace sc = term::scan;
  constexpr uint8_t kScan[] = {sc::kDown, sc::kUp,     sc::kHome,  sc::kEnd,
                               sc::kPageDown, sc::kPageUp, sc::kRight, sc::kLeft};
  return scanKey(kScan[m]);
}
TEST_F(PanelMoves, CursorAndTopAfterEveryMove) {
  struct Case {
    int p, count, cursor, top;
    Move move;
    int wantCursor, wantTop;
  };
  // DOS panel: 21 rows, RT-11 panel: 19 rows (25-row screen).
  const Case cases[] = {
      {kDosPanel, 22, 19, 0, kDown, 20, 0},   // the last visible row: no scroll
      {kDosPanel, 22, 20, 0, kDown, 21, 1},   // one past it: scroll by one
      {kDosPanel, 22, 21, 1, kDown, 21, 1},   // the last entry stays
      {kDosPanel, 22, 0, 0, kUp, 0, 0},       // the first entry stays
      {kDosPanel, 22, 1, 1, kUp, 0, 0},       // above the top: scroll down
      {kRtPanel, 40, 0, 0, kEnd, 39, 21},
      {kRtPanel, 40, 30, 21, kHome, 0, 0},
      {kRtPanel, 40, 0, 0, kPgDn, 18, 0},     // to the last visible row, no scroll
      {kRtPanel, 40, 18, 0, kPgDn, 36, 18},
      {kRtPanel, 40, 5, 2, kPgUp, 0, 0},      // never negative
      {kRtPanel, 40, 30, 21, kPgUp, 12, 12},
      {kRtPanel, 40, 0, 0, kRight, 9, 0},     // h = 9; cursor - top = 9, not above h
      {kRtPanel, 40, 9, 0, kRight, 18, 9},    // keeps the cursor on the middle row
      {kRtPanel, 40, 39, 21, kRight, 39, 21},
      {kRtPanel, 40, 30, 21, kLeft, 21, 12},
      {kRtPanel, 40, 4, 0, kLeft, 0, 0},
      {kRtPanel, 5, 0, 0, kEnd, 4, 0},        // fewer entries than rows
      {kRtPanel, 5, 2, 0, kPgDn, 4, 0},
  };
  for (const Case& c : cases) {
    fill(c.p, c.count);
    state().panels.panel[c.p].cursor = int16_t(c.cursor);
    state().panels.panel[c.p].top = int16_t(c.top);
    shell::drawPanel(state(), c.p);
    con().type(moveKey(c.move));
    shell::dispatchKey(state());
    EXPECT_EQ(state().panels.panel[c.p].cursor, c.wantCursor)
        << "panel " << c.p << " count " << c.count << " from " << c.cursor << "/" << c.top
        << " move " << int(c.move);
    EXPECT_EQ(state().panels.panel[c.p].top, c.wantTop)
        << "panel " << c.p << " count " << c.count << " from " << c.cursor << "/" << c.top
        << " move " << int(c.move);
    // What the screen shows agrees with top, and the bar is on the cursor's row.
    EXPECT_EQ(shown(c.p, 1), texts_[size_t(state().panels.panel[c.p].top)].substr(0, 8));
    const shell::TextWindow& w = state().panels.panel[c.p].listWindow;
    EXPECT_EQ(
        scr()
            .cell(w.left, w.top + state().panels.panel[c.p].cursor - state().panels.panel[c.p].top)
            .attr,
        shell::colours(state()).cursorBar);
  }
}

TEST_F(PanelMoves, ScrollMovesListAndGutterByOneRow) {
  fill(kDosPanel, 23);
  marks_[2] = '*';
  marks_[22] = '+';
  shell::drawPanel(state(), kDosPanel);
  for (int i = 0; i < 21; ++i) shell::cursorDown(state(), kDosPanel);
  EXPECT_EQ(state().panels.panel[kDosPanel].top, 1);
  EXPECT_EQ(shown(kDosPanel, 1), "ENTRY 01");
  EXPECT_EQ(shown(kDosPanel, 21), "ENTRY 21");
  EXPECT_EQ(textAt(scr(), 42, 4, 1), "*");  // entry 2, now on list row 2
  shell::cursorDown(state(), kDosPanel);
  EXPECT_EQ(textAt(scr(), 42, 23, 1), "+");  // drawn with the bar on the new last row
  EXPECT_EQ(textAt(scr(), 42, 3, 1), "*");
  shell::cursorUp(state(), kDosPanel);
  shell::cursorUp(state(), kDosPanel);
  EXPECT_EQ(state().panels.panel[kDosPanel].top, 2);
  // Up from row 1 inserts a row: the bottom entry leaves the screen.
  for (int i = 0; i < 19; ++i) shell::cursorUp(state(), kDosPanel);
  EXPECT_EQ(state().panels.panel[kDosPanel].cursor, 1);
  EXPECT_EQ(state().panels.panel[kDosPanel].top, 1);
  EXPECT_EQ(shown(kDosPanel, 21), "ENTRY 21");
  EXPECT_EQ(textAt(scr(), 42, 4, 1), "*");   // entry 2 on list row 2 again
  EXPECT_EQ(textAt(scr(), 42, 23, 1), " ");  // entry 22's mark went with its row
}

TEST_F(PanelMoves, BarIsAsWideAsTheEntryText) {
  fill(kDosPanel, 3);
  EXPECT_EQ(scr().cell(45, 3).attr, shell::colours(state()).cursorBar);
  EXPECT_EQ(scr().cell(72, 3).attr, shell::colours(state()).cursorBar);
  EXPECT_EQ(scr().cell(73, 3).attr, shell::colours(state()).panelBody);
  fill(kRtPanel, 3);
  EXPECT_EQ(scr().cell(35, 3).attr, shell::colours(state()).cursorBar);
  EXPECT_EQ(scr().cell(36, 3).attr, shell::colours(state()).panelBody);
  shell::redrawPanels(state());  // the RT-11 panel is active: the DOS panel has no bar
  EXPECT_EQ(scr().cell(45, 3).attr, shell::colours(state()).panelBody);
}

TEST_F(PanelMoves, EmptyPanelIgnoresEveryMove) {
  fill(kDosPanel, 0);
  std::vector<term::Cell> before, after;
  scr().copyOut({1, 1, 80, 25}, before);
  for (Move m : {kDown, kUp, kHome, kEnd, kPgDn, kPgUp, kRight, kLeft}) {
    con().type(moveKey(m));
    shell::dispatchKey(state());
  }
  scr().copyOut({1, 1, 80, 25}, after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(state().panels.panel[kDosPanel].cursor, 0);
  EXPECT_EQ(state().panels.panel[kDosPanel].top, 0);
}

TEST(PanelTitle, ShortenedToTheWindow) {
  const std::string forty = "/home/someone/projects/pdp11/rt11/images";
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_EQ(shell::shortenedTitle(forty, 36), "/ho..." + forty.substr(10));
  EXPECT_EQ(shell::shortenedTitle(forty, 36).size(), 36u);
  EXPECT_EQ(shell::shortenedTitle(forty.substr(0, 36), 36), forty.substr(0, 36));
  EXPECT_EQ(shell::shortenedTitle("A:", 29), "A:");
}

TEST_F(ShellTest, DosTitleIsTheCurrentDirectory) {
  start();
  const std::string title = host_.string();
  const std::string shown = textAt(scr(), 43, 1, 36);
  if (title.size() <= 36) {
    EXPECT_EQ(shown.substr(0, title.size()), title);
  } else {
    EXPECT_EQ(shown, title.substr(0, 3) + "..." + title.substr(title.size() - 30));
  }
  EXPECT_EQ(scr().cell(43, 1).attr, shell::colours(state()).activePanelTitle);
}

// refreshPanel of the RT-11 panel for each kind of directory.
class RtRefresh : public ShellTest {
 protected:
  int refresh() {
    state().panels.rtNeedsRead = true;
    return shell::refreshPanel(state(), kRtPanel);
  }
};

TEST_F(RtRefresh, ExactDirectoryShowsListAndStatusLine) {
  makeImage(imageA_, 1, {{"README.TXT", std::string(700, 'x'), 1989, 4, 12},
                         {"KEYS.TXT", "k", 2026, 1, 15}});
  start();
  con().type(keyOf(' '));
  EXPECT_EQ(refresh(), 0);
  ASSERT_EQ(state().panels.panel[kRtPanel].count, 3);
  EXPECT_EQ(textAt(scr(), 5, 3, 31), "README.TXT    2 12-Apr-89    14");
  EXPECT_EQ(textAt(scr(), 5, 4, 31), "KEYS  .TXT    1 15-Jan-26    16");
  EXPECT_EQ(textAt(scr(), 5, 5, 31), "<unused>   1583              17");
  EXPECT_EQ(textAt(scr(), 2, 23, 38), " 2 files 3 blocks; 1583 free" + std::string(10, ' '));
  EXPECT_EQ(con().screensAtKeys().size(), 1u);  // no message window
}

TEST_F(RtRefresh, EachDirectoryCodeShowsItsMessage) {
  struct Case {
    const char* what;
    int imageFormat;  // 0: no image; -1: garbage directory
    int readFormat;
    const char* message;  // nullptr: none
    int result;
    bool listed;
  };
  const Case cases[] = {
      {"smaller volume", 2, 1, "Кстати: оглавл-е описывает об'ем,", 0, true},
      {"larger volume", 1, 2, "оглавление описывает об'ем,", 0, true},
      {"invalid", -1, 1, "Invalid directory", 1, false},
      {"unreadable", 0, 1, "Error reading directory", 1, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(imageA_);
    if (c.imageFormat > 0) makeImage(imageA_, c.imageFormat, {{"A.TXT", "a", 1990, 1, 1}});
    if (c.imageFormat < 0) {
      makeImage(imageA_, 1, {});
      std::fstream f(imageA_, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(6 * 512);
      f.write("\0\0\0\0\0\0\0\0", 8);  // zero segments
    }
    useRows(25);
    start();
    shell::selectFormat(state().selection, c.readFormat, 0);
    con().type(keyOf(' '));
    EXPECT_EQ(refresh(), c.result) << c.what;
    if (c.message) {
      EXPECT_TRUE(con().sawText(c.message)) << c.what;
    }
    EXPECT_EQ(state().panels.panel[kRtPanel].count > 0, c.listed) << c.what;
    if (!c.listed) {
      EXPECT_EQ(textAt(scr(), 2, 23, 38), std::string(38, ' ')) << c.what;
      EXPECT_EQ(textAt(scr(), 5, 3, 10), std::string(10, ' ')) << c.what;
    } else {
      EXPECT_EQ(textAt(scr(), 5, 3, 10), "A     .TXT") << c.what;
    }
  }
}

TEST_F(RtRefresh, FatalCodesEndTheProgram) {
  makeImage(imageA_, 1, {{"A.TXT", "a", 1990, 1, 1}});
  struct Case {
    bool refuseRequests, refuseReleases;
    int code;
    const char* message;
  };
  for (Case c : {Case{true, false, 15, "мало памяти!"},
                 Case{false, true, 14, "программа не работает"}}) {
    start();
    ASSERT_EQ(refresh(), 0);  // holds the areas of a read
    host::memoryService().refuseRequests(c.refuseRequests);
    host::memoryService().refuseReleases(c.refuseReleases);
    con().type(keyOf(' '));
    try {
      refresh();
      ADD_FAILURE() << "went on after code " << c.code;
    } catch (const ShellExited& e) {
      EXPECT_EQ(e.code, c.code);
    }
    EXPECT_TRUE(con().sawText(c.message));
    host::memoryService().reset();
  }
}

}  // namespace
}  // namespace shelltest
