// The console's screen in ANSI mode through its interface: the guest's bytes in, the cells,
// the cursor, the attributes and the answers out, on a window placed below a status row as
// zq's output window is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ansi_display.h"
#include "cp866.h"
#include "screen.h"

namespace {

using Effect = zq::AnsiDisplay::Effect;

struct Cursor {
  int x, y;
  bool operator==(const Cursor&) const = default;
};

class AnsiDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.window(1, 2, 80, 25);
    screen.setAttribute(0x07);
  }
  Effect put(std::string_view bytes) {
    Effect last = Effect::kNone;
    for (char c : bytes) {
      const Effect effect = display.put(uint8_t(c), screen);
      if (effect != Effect::kNone) last = effect;
    }
    return last;
  }
  // Window row r (1-24) as UTF-8, trailing blanks removed.
  std::string row(int r) const {
    std::string text = screen.rowText(r + 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  const term::Cell& cell(int x, int y) const { return screen.cell(x, y + 1); }
  Cursor cursor() const { return {screen.whereX(), screen.whereY()}; }
  // Rows 1-24 hold R01 ... R24; the cursor home.
  void numberRows() {
    for (int r = 1; r <= 24; ++r) {
      char text[16];
      std::snprintf(text, sizeof text, "\033[%d;1HR%02d", r, r);
      put(text);
    }
    put("\033[H");
  }

  term::Screen screen{25};
  zq::AnsiDisplay display;
};

// Cursor movement, erasing, scrolling and its region, each from a fresh screen: the rows and
// the cursor afterwards. With `numbered`, rows 1-24 hold R01 ... R24 first.
TEST_F(AnsiDisplayTest, SequencesOnTheScreen) {
  struct Case {
    const char* name;
    bool numbered;
    std::string input;
    std::vector<std::pair<int, std::string>> rows;
    Cursor cursor;
  } cases[] = {
      {"H with row and column", false, "\033[5;10HX", {{5, "         X"}}, {11, 5}},
      {"H with empty parameters is home", false, "ab\033[;HX", {{1, "Xb"}}, {2, 1}},
      {"H with the column only", false, "\033[;3HX\033[2;HY", {{1, "  X"}, {2, "Y"}}, {2, 2}},
      {"f is H", false, "\033[2;3fY", {{2, "  Y"}}, {4, 2}},
      {"H is clamped to the screen", false, "\033[99;99H", {}, {80, 24}},
      {"up and left by counts", false, "\033[10;10H\033[3A\033[2D", {}, {8, 7}},
      {"a count of 0 is 1", false, "\033[5;5H\033[0A\033[0C", {}, {6, 4}},
      {"down and right stop at the edges", false, "\033[20B\033[200C", {}, {80, 21}},
      {"down 24 from home is row 24", false, "\033[H\033[24B\033[132C", {}, {80, 24}},
      {"BS stops at column 1", false, "\010\010x\010\010y", {{1, "y"}}, {2, 1}},
      {"CR and LF", false, "ab\r\ncd", {{1, "ab"}, {2, "cd"}}, {3, 2}},
      {"VT and FF index as LF", false, "a\013b\014c", {{1, "a"}, {2, " b"}, {3, "  c"}}, {4, 3}},
      {"HT to the stops every 8", false, "\tA\tB", {{1, "        A       B"}}, {18, 1}},
      {"HT stops at column 80", false, "\033[1;75H\t\tZ", {{1, std::string(79, ' ') + "Z"}},
       {80, 1}},
      {"ESC H sets a stop, CSI g clears one, CSI 3 g all", false,
       "\033[1;9H\033[g\033[1;4H\033H\r\tA\tB\r\033[3g\tC",
       {{1, "   A" + std::string(12, ' ') + "B" + std::string(62, ' ') + "C"}}, {80, 1}},
      {"erase below", true, "\033[2;3H\033[J", {{1, "R01"}, {2, "R0"}, {3, ""}, {24, ""}},
       {3, 2}},
      {"erase above", true, "\033[3;2H\033[1J", {{1, ""}, {2, ""}, {3, "  3"}, {4, "R04"}},
       {2, 3}},
      {"erase all", true, "\033[3;2H\033[2J", {{1, ""}, {3, ""}, {24, ""}}, {2, 3}},
      {"erase right", true, "\033[3;2H\033[K", {{3, "R"}, {4, "R04"}}, {2, 3}},
      {"erase left", true, "\033[3;2H\033[1K", {{3, "  3"}}, {2, 3}},
      {"erase the row", true, "\033[3;2H\033[2K", {{2, "R02"}, {3, ""}}, {2, 3}},
      {"the last column leaves the cursor there", false, std::string(80, 'a'),
       {{1, std::string(80, 'a')}, {2, ""}}, {80, 1}},
      {"the next character wraps", false, std::string(80, 'a') + "b",
       {{1, std::string(80, 'a')}, {2, "b"}}, {2, 2}},
      {"a cursor move cancels the wrap", false, std::string(80, 'a') + "\r\033[Cb",
       {{1, "ab" + std::string(78, 'a')}, {2, ""}}, {3, 1}},
      {"without auto wrap the last column is overwritten", false,
       "\033[?7l" + std::string(80, 'a') + "bc", {{1, std::string(79, 'a') + "c"}, {2, ""}},
       {80, 1}},
      {"the bottom-right cell does not scroll", true, "\033[24;80HZ",
       {{1, "R01"}, {24, "R24" + std::string(76, ' ') + "Z"}}, {80, 24}},
      {"LF at row 24 scrolls the screen", true, "\033[24;5H\n",
       {{1, "R02"}, {23, "R24"}, {24, ""}}, {5, 24}},
      {"RI at row 1 scrolls down", true, "\033[1;5H\033M", {{1, ""}, {2, "R01"}, {24, "R23"}},
       {5, 1}},
      {"a region: the cursor home", true, "\033[5;10r", {}, {1, 1}},
      {"LF at the region's bottom scrolls the region", true, "\033[5;10r\033[10;3H\n",
       {{4, "R04"}, {5, "R06"}, {9, "R10"}, {10, ""}, {11, "R11"}}, {3, 10}},
      {"ESC D as LF, ESC E with CR", true, "\033[5;10r\033[10;3H\033D\033E",
       {{5, "R07"}, {8, "R10"}, {9, ""}, {10, ""}, {11, "R11"}}, {1, 10}},
      {"RI at the region's top scrolls it down", true, "\033[5;10r\033[5;1H\033M",
       {{4, "R04"}, {5, ""}, {6, "R05"}, {10, "R09"}, {11, "R11"}}, {1, 5}},
      {"LF below the region at row 24 stays", true, "\033[5;10r\033[24;1H\n",
       {{1, "R01"}, {5, "R05"}, {24, "R24"}}, {1, 24}},
      {"LF inside the region but not at its bottom moves", true, "\033[5;10r\033[7;1H\n",
       {{7, "R07"}, {8, "R08"}}, {1, 8}},
      {"RI above the region moves", true, "\033[5;10r\033[3;1H\033M", {{2, "R02"}}, {1, 2}},
      {"up stops at the top margin", true, "\033[5;10r\033[8;1H\033[9A", {}, {1, 5}},
      {"up above the region goes to row 1", true, "\033[5;10r\033[3;1H\033[9A", {}, {1, 1}},
      {"down stops at the bottom margin", true, "\033[5;10r\033[8;1H\033[20B", {}, {1, 10}},
      {"a region of one row is refused", true, "\033[5;10r\033[7;7r\033[10;1H\n",
       {{5, "R06"}, {10, ""}}, {1, 10}},
      {"the wrap at the region's bottom scrolls it", true,
       "\033[1;3r\033[3;80HXY", {{1, "R02"}, {2, "R03" + std::string(76, ' ') + "X"}, {3, "Y"},
                                 {4, "R04"}}, {2, 3}},
      {"origin mode: rows of the region", true, "\033[5;10r\033[?6h\033[2;3HX\033[99;1HY",
       {{6, "R0X"}, {10, "Y10"}}, {2, 10}},
      {"origin mode off: home is row 1", true, "\033[5;10r\033[?6h\033[?6lX", {{1, "X01"}},
       {2, 1}},
      {"a control code inside a sequence acts at once", false, "\033[2\n;3HX", {{2, "  X"}},
       {4, 2}},
      {"CAN ends a sequence", false, "\033[2\030HX", {{1, "HX"}}, {3, 1}},
      {"ESC in a sequence starts a new one", false, "\033[2\033[3;2HX", {{3, " X"}}, {3, 3}},
      {"unknown and malformed sequences show nothing", false,
       "\033[?25lA\033[1$pB\033[99zC\033[1:2HD\033#3E\033]F\033[5;?HG\033%@H",
       {{1, "ABCDEFGH"}}, {9, 1}},
      {"NUL and DEL are ignored", false, std::string("a\0\177b\033\0[\1772C", 10) + "c",
       {{1, "ab  c"}}, {6, 1}},
      {"the alignment pattern", false, "\033[5;5H\033#8", {{1, std::string(80, 'E')},
                                                          {24, std::string(80, 'E')}}, {1, 1}},
      {"ESC ? 3 clears and homes", true, "\033[5;10r\033[9;9H\033[?3h\033[24;1H\n",
       {{1, ""}, {23, ""}}, {1, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clearWindow();
    display.reset();
    if (c.numbered) numberRows();
    put(c.input);
    for (const auto& [r, text] : c.rows) EXPECT_EQ(row(r), text) << "row " << r;
    EXPECT_EQ(cursor(), c.cursor);
    EXPECT_FALSE(display.inSequence());
    EXPECT_EQ(screen.rowText(1), std::string(80, ' ')) << "the row above the window";
  }
}

TEST_F(AnsiDisplayTest, RenditionsBecomeAttributesAndEffects) {
  put("N\033[1mB\033[4mU\033[0;7mR\033[5mK\033[mN\033[1;7mX\033[22mY\033[4;5m\033[24;25;27mZ");
  struct Expected {
    char ch;
    uint8_t attr, effects;
  } expected[] = {
      {'N', 0x07, 0},
      {'B', 0x0F, 0},
      {'U', 0x0F, term::kUnderline},
      {'R', 0x70, 0},
      {'K', 0x70, term::kBlink},
      {'N', 0x07, 0},
      {'X', 0x78, 0},
      {'Y', 0x70, 0},
      {'Z', 0x07, 0},
  };
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cell(i + 1, 1).ch, uint8_t(expected[i].ch));
    EXPECT_EQ(cell(i + 1, 1).attr, expected[i].attr);
    EXPECT_EQ(cell(i + 1, 1).effects, expected[i].effects);
  }
  // Erasing leaves the window's own attribute, whatever the rendition.
  put("\033[7m\033[1;3H\033[K");
  EXPECT_EQ(cell(3, 1), (term::Cell{' ', 0x07, 0}));
}

TEST_F(AnsiDisplayTest, CharacterSetsAndTheShift) {
  struct Case {
    const char* name;
    std::string input;
    std::u32string shown;
  } cases[] = {
      {"G0 line drawing and back", "\033(0lqkxmjntuvw\033(Bq", U"┌─┐│└┘┼├┤┴┬q"},
      {"the rest of the line-drawing set", "\033(0_`afg~a\033(B", U" ♦▒°+·▒"},
      {"G1 starts Cyrillic: SO and SI shift", "\016priwet\017 ok", U"ПРИВЕТ ok"},
      {"G1 line drawing by ESC ) 0, as KED asks", "\033)0\017\016a\017a", U"▒a"},
      {"G1 back to ASCII", "\033)B\016a\017", U"a"},
      {"the United Kingdom set keeps # (no pound in code page 866)", "\033(A#a", U"#a"},
      {"the shift stays across lines and sequences", "\016a\r\n\033[1;2Hb\017c", U"АБc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clearWindow();
    display.reset();
    put(c.input);
    std::u32string shown;
    for (int x = 1; x <= int(c.shown.size()); ++x) shown += term::cp866ToUnicode(cell(x, 1).ch);
    EXPECT_EQ(shown, c.shown);
  }
}

// ESC 7 keeps the place, the rendition, the character sets with the shift, and origin mode.
TEST_F(AnsiDisplayTest, SaveAndRestoreTheCursor) {
  put("\033[3;4H\033[1m\033(0\016\0337\033[m\033(B\017\033[10;10Hq\0338q");
  EXPECT_EQ(cell(10, 10).ch, 'q');
  EXPECT_EQ(cell(10, 10).attr, 0x07);
  EXPECT_EQ(term::cp866ToUnicode(cell(4, 3).ch), U'Я');  // G1 (Cyrillic) was in use
  EXPECT_EQ(cell(4, 3).attr, 0x0F);
  put("\017q");
  EXPECT_EQ(term::cp866ToUnicode(cell(5, 3).ch), U'─');  // and G0 was line drawing
  // Without a save: home, normal.
  display.reset();
  put("\033[5;5H\033[7m\0338x");
  EXPECT_EQ(cell(1, 1), (term::Cell{'x', 0x07, 0}));
}

// Requests the guest makes and the answers a VT100 with advanced video gives, in order.
TEST_F(AnsiDisplayTest, AnswersToRequests) {
  struct Case {
    std::string input, answers;
  } cases[] = {
      {"\033[c", "\033[?1;2c"},
      {"\033[0c\033Z", "\033[?1;2c\033[?1;2c"},
      {"\033[5n", "\033[0n"},
      {"\033[5;10H\033[6n", "\033[5;10R"},
      {"\033[7;24r\033[?6h\033[3;2H\033[6n", "\033[3;2R"},  // origin mode: rows of the region
      {"\033[H\033[24B\033#5\033[132C\033[6n", "\033[24;80R"},  // KED's measure of the screen
      {"\033[x\033[1x", "\033[2;1;1;120;120;1;0x\033[3;1;1;120;120;1;0x"},
      {"\033[1c\033[?6n\033[7n\033[2x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    display.reset();
    put(c.input);
    EXPECT_EQ(display.takeAnswers(), c.answers);
    EXPECT_EQ(display.takeAnswers(), "");
  }
}

// The sequences the console acts on beside the screen, and the modes the keys follow.
TEST_F(AnsiDisplayTest, ModesAndEffects) {
  EXPECT_EQ(put("\033="), Effect::kKeypadApplication);
  EXPECT_EQ(put("\033>"), Effect::kKeypadNumeric);
  EXPECT_EQ(put("\033[?2h"), Effect::kNone);
  EXPECT_EQ(put("\033[?1;2l"), Effect::kVt52Mode);
  EXPECT_FALSE(display.cursorKeysApplication());
  put("\033[?1h");
  EXPECT_TRUE(display.cursorKeysApplication());
  put("\033[20h");
  EXPECT_TRUE(display.newLineMode());
  put("ab\ncd");
  EXPECT_EQ(row(2), "cd");  // LF returns too in new-line mode
  put("\033[20l\033[?1l");
  EXPECT_FALSE(display.newLineMode());
  EXPECT_FALSE(display.cursorKeysApplication());

  put("\033[1m\033(0\033[5;6r\033[?1hxyz");
  EXPECT_EQ(put("\033c"), Effect::kReset);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(cursor(), (Cursor{1, 1}));
  EXPECT_FALSE(display.cursorKeysApplication());
  put("q\033[24;1H\n");  // ASCII, normal, no region: the whole screen scrolls
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(screen.cell(1, 1).ch, ' ');
}

}  // namespace
