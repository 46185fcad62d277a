// The console terminal: escape commands, control codes, the Cyrillic shift and the key
// table, read back from the Screen cells and the key codes.
#include "machine_test_support.h"

#include "cp866.h"
#include "register_display.h"

namespace zqtest {
namespace {

using ConsoleTest = MachineTest;

struct Cursor {
  int x, y;
  bool operator==(const Cursor&) const = default;
};

TEST_F(ConsoleTest, EscapeCommandsMoveTheCursorWithinTheWindow) {
  struct Case {
    const char* name;
    Cursor from;
    std::string sequence;
    Cursor to;
  } cases[] = {
      {"Y 040 040 is row 1 column 1", {10, 10}, "\033Y\040\040", {1, 1}},
      {"Y 067 157 is row 24 column 80", {10, 10}, "\033Y\067\157", {80, 24}},
      {"Y with row 25 keeps the row", {10, 10}, "\033Y\070\040", {1, 10}},
      {"Y with column 81 is column 80", {10, 10}, "\033Y\040\160", {80, 1}},
      {"Y with codes below 040 keeps both", {10, 10}, "\033Y\033\033", {10, 10}},
      {"A goes up", {5, 5}, "\033A", {5, 4}},
      {"A at row 1 stays", {5, 1}, "\033A", {5, 1}},
      {"B goes down", {5, 5}, "\033B", {5, 6}},
      {"B at row 24 stays", {5, 24}, "\033B", {5, 24}},
      {"C goes right", {5, 5}, "\033C", {6, 5}},
      {"C at column 80 stays", {80, 5}, "\033C", {80, 5}},
      {"D goes left", {5, 5}, "\033D", {4, 5}},
      {"D at column 1 stays", {1, 5}, "\033D", {1, 5}},
      {"H goes home", {7, 9}, "\033H", {1, 1}},
      {"I goes up", {7, 9}, "\033I", {7, 8}},
      {"BS goes left", {7, 9}, "\010", {6, 9}},
      {"BS at column 1 stays", {1, 9}, "\010", {1, 9}},
      {"CR to column 1", {7, 9}, "\r", {1, 9}},
      {"LF keeps the column", {7, 9}, "\n", {7, 10}},
      {"ETX does nothing", {7, 9}, "\003", {7, 9}},
      {"SO and SI show nothing", {7, 9}, "\016\017", {7, 9}},
      {"TAB is a glyph", {7, 9}, "\t", {8, 9}},
      {"ESC BS goes left", {7, 9}, "\033\010", {6, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen().clearWindow();
    zq::resetConsoleState();
    screen().gotoXY(c.from.x, c.from.y);
    put(c.sequence);
    EXPECT_EQ((Cursor{screen().whereX(), screen().whereY()}), c.to);
    EXPECT_FALSE(zq::consoleState.escapePending);
    EXPECT_FALSE(zq::consoleState.cursorAddressPending);
    EXPECT_EQ(zq::consoleState.pendingRow, -1);
  }
}

TEST_F(ConsoleTest, CursorAddressingEndsAfterItsTwoCharacters) {
  put("\033Y\070\040X");  // row 25: the row stays, and X is ordinary text again
  EXPECT_EQ(row(1), "X");
  // As on a VT52: a row off the screen moves along the cursor's row (K52 does so), a column
  // past 80 is column 80.
  screen().gotoXY(10, 5);
  put("\033Y\070\043Y\033Y\045\177W");
  EXPECT_EQ(row(5), "   Y");
  EXPECT_EQ(screen().cell(80, 7).ch, 'W');
  put("\033Y\041\042Z");  // row 2, column 3
  EXPECT_EQ(row(2), "  Z");
  // The row and column characters are taken as they are, even control codes.
  put("\033Y\033\033Q");
  EXPECT_EQ(row(2), "  ZQ");
}

TEST_F(ConsoleTest, ErasingAndScrollingLeaveTheStatusLineAlone) {
  screen().window(zq::kWholeScreen);
  screen().putText("STATUS");
  screen().window(zq::kOutputWindow);
  put("line1\r\nline2\r\nline3");
  put("\033Y\040\042\033K");  // row 1, column 3: erase to end of row
  EXPECT_EQ(row(1), "li");
  EXPECT_EQ(row(2), "line2");
  put("\033Y\041\043\033J");  // row 2, column 4: erase to end of window
  EXPECT_EQ(row(2), "lin");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ((Cursor{screen().whereX(), screen().whereY()}), (Cursor{4, 2}));

  put("\033H\033I");  // at row 1: the window scrolls down, row 1 blank, cursor stays
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "li");
  EXPECT_EQ(row(3), "lin");
  EXPECT_EQ((Cursor{screen().whereX(), screen().whereY()}), (Cursor{1, 1}));
  EXPECT_EQ(screen().rowText(1).substr(0, 6), "STATUS");

  put("\033E");
  EXPECT_EQ(window(), std::string(24, '\n'));
  EXPECT_EQ((Cursor{screen().whereX(), screen().whereY()}), (Cursor{1, 1}));
  EXPECT_EQ(screen().rowText(1).substr(0, 6), "STATUS");
}

TEST_F(ConsoleTest, WrapsAtColumn80AndScrollsAtRow24) {
  put(std::string(80, 'a') + "b");
  EXPECT_EQ(row(1), std::string(80, 'a'));
  EXPECT_EQ(row(2), "b");

  screen().clearWindow();
  put("top");
  put("\033Y\067\040");  // row 24
  put("bottom\n");       // LF on row 24 scrolls
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(row(23), "bottom");
  EXPECT_EQ(screen().whereY(), 24);
  EXPECT_EQ(screen().whereX(), 7);
  EXPECT_EQ(row(1), "");  // "top" scrolled away

  // A line feed that reaches row 24 clears the rest of that row.
  put("\033Y\067\0400123456789\033Y\066\043\n");
  EXPECT_EQ(row(24), "012");
}

TEST_F(ConsoleTest, CyrillicShiftShowsKoi7Letters) {
  put("\016\141\173\017\141");
  EXPECT_EQ(row(1), "АШa");

  screen().clearWindow();
  put("\016");
  for (int ch = 0100; ch <= 0176; ++ch) zq::consolePutChar(uint8_t(ch));
  put("\017");
  EXPECT_EQ(row(1), "юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ");

  // The shift lasts across lines and escape sequences; codes below 0100 stay Latin.
  screen().clearWindow();
  put("\016a\r\n\033Cb1?\017c");
  EXPECT_EQ(row(1), "А");  // Latin lower case is KOI-7 upper-case Cyrillic
  EXPECT_EQ(row(2), " Б1?c");
}

TEST_F(ConsoleTest, DeleteAndCharactersAfterEscape) {
  put("\177");                 // full block without the shift
  put("\016\177\017");         // the unchanged code 0177 with it
  put("\033\177");             // after ESC: not turned into the block
  put("\033\016x");            // ESC SO shows the glyph and leaves the shift alone
  put("\033Q");                // not a command: shown
  put("\033\033");             // ESC ESC shows the ESC glyph
  put("\t");                   // TAB is its glyph too
  EXPECT_EQ(screen().cell(1, 2).ch, 0xDB);
  EXPECT_EQ(screen().cell(2, 2).ch, 0177);
  EXPECT_EQ(screen().cell(3, 2).ch, 0177);
  EXPECT_EQ(screen().cell(4, 2).ch, 016);
  EXPECT_EQ(screen().cell(5, 2).ch, 'x');
  EXPECT_EQ(screen().cell(6, 2).ch, 'Q');
  EXPECT_EQ(screen().cell(7, 2).ch, 033);
  EXPECT_EQ(screen().cell(8, 2).ch, 011);
  EXPECT_FALSE(zq::consoleState.cyrillicShift);

  put("\033\016"); put("\016\033q");  // after ESC, a letter is translated under the shift
  EXPECT_EQ(term::cp866ToUnicode(screen().cell(10, 2).ch), U'Я');
  EXPECT_EQ(screen().cell(1, 2).attr, zq::kOutputAttribute);
}

// NUL is a fill character: nothing is shown and nothing in progress is disturbed.
TEST_F(ConsoleTest, NulIsIgnoredEverywhere) {
  put(std::string_view("A\0\0B\r\n\0\0\0\0C", 12));
  put(std::string_view("\033\0A", 3));         // ESC NUL A: still the command A
  put(std::string_view("\033Y\0\067\0\041", 6));  // NULs inside cursor addressing
  put("D");
  EXPECT_EQ(row(1), "AB");
  EXPECT_EQ(row(2), "C");
  EXPECT_EQ(row(24), " D");
}

// The VT52's keypad, hold-screen and identify commands show nothing.
TEST_F(ConsoleTest, KeypadHoldScreenAndIdentifyCommandsShowNothing) {
  put("\033\\\033>A\033=\033[\033ZB");
  EXPECT_EQ(row(1), "AB");
  EXPECT_FALSE(zq::consoleState.escapePending);
}

// ESC F and ESC G: the VT52's graphics characters for 0137-0176, the rest as usual.
TEST_F(ConsoleTest, GraphicsModeShowsTheVt52Glyphs) {
  put("\033F");
  EXPECT_TRUE(zq::consoleState.graphicsMode);
  for (uint8_t ch = 0137; ch <= 0176; ++ch) zq::consolePutChar(ch);
  put("A^\033G_a");
  for (int i = 0; i < 040; ++i)
    EXPECT_EQ(screen().cell(1 + i, 2).ch, zq::graphicsTable[size_t(i)]) << i;
  EXPECT_EQ(row(1), "  █1357°+→·:↓▀▀────__0123456789¶A^_a");
  EXPECT_FALSE(zq::consoleState.graphicsMode);
  // Graphics before the Cyrillic shift for the codes both translate.
  put("\r\n\016\033Fa\033Ga\017");
  EXPECT_EQ(row(2), "█А");
}

TEST_F(ConsoleTest, BellRingsTheTerminal) {
  put("\007");
  put("\033\007");
  EXPECT_EQ(screen().takeBells(), 2);
  EXPECT_EQ(screen().whereX(), 1);
}

TEST_F(ConsoleTest, CyrillicTableMatchesKoi8UpperHalf) {
  const std::u32string expected =
      U"юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ";
  ASSERT_EQ(expected.size(), zq::cyrillicTable.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(term::cp866ToUnicode(zq::cyrillicTable[i]), expected[i]) << "code 0" << std::oct << 0100 + i;
}

// Keys as the guest receives them: the codes of consoleGetKey, one per keyboard poll.
TEST_F(ConsoleTest, KeyTable) {
  struct Case {
    const char* name;
    term::Key key;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"letter", plain(0x1E, 'a'), {'a'}},
      {"Enter", plain(0x1C, 015), {015}},
      {"Ctrl-C", plain(0x2E, 003), {003}},
      {"code page 866 letter", plain(0x21, 0xA0), {0xA0}},
      {"Backspace", plain(0x0E, 010), {0177}},
      {"F1", extended(0x3B), {033, 0120}},
      {"F2", extended(0x3C), {033, 0121}},
      {"F3", extended(0x3D), {033, 0122}},
      {"F4", extended(0x3E), {033, 0123}},
      {"F5 passes its scan code", extended(0x3F), {033, 0x3F}},
      {"F7 is like Up", extended(0x41), {033, 0101}},
      {"F8 is like Down", extended(0x42), {033, 0102}},
      {"Home", extended(0x47), {033, 0143}},
      {"Up", extended(0x48), {033, 0101}},
      {"PgUp", extended(0x49), {033, 0147}},
      {"Left", extended(0x4B), {033, 0104}},
      {"Right", extended(0x4D), {033, 0103}},
      {"End", extended(0x4F), {033, 0146}},
      {"Down", extended(0x50), {033, 0102}},
      {"PgDn", extended(0x51), {033, 0150}},
      {"Ins", extended(0x52), {033, 0144}},
      {"Del", extended(0x53), {033, 0145}},
      {"grey Up of an enhanced keyboard", plain(0x48, 0xE0), {033, 0101}},
      {"Alt-Q", extended(0x10), {033, 020}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.push(c.key);
    std::vector<uint8_t> codes;
    while (zq::hostKeyWaiting() || zq::consoleKeyPending()) codes.push_back(zq::consoleGetKey());
    EXPECT_EQ(codes, c.codes);
    EXPECT_FALSE(zq::consoleKeyPending());
  }
}

// The VT52 keypad: numeric mode until the guest sends ESC =, alternate mode until ESC >; the
// host terminal's keypad mode follows the guest's.
TEST_F(ConsoleTest, KeypadKeysInBothModes) {
  struct Case {
    const char* name;
    term::Key key;
    std::string numeric, alternate;
  } cases[] = {
      {"keypad 0", plain(0x52, '0'), "0", "\033?p"},
      {"keypad 7", plain(0x47, '7'), "7", "\033?w"},
      {"keypad 9", plain(0x49, '9'), "9", "\033?y"},
      {"keypad point", plain(0x53, '.'), ".", "\033?n"},
      {"keypad minus", plain(0x4A, '-'), "-", "\033?m"},
      {"keypad plus, the VT100's comma", plain(0x4E, '+'), ",", "\033?l"},
      {"keypad Enter", plain(0xE0, 015), "\r", "\033?M"},
      {"Alt-1", extended(0x78), "1", "\033?q"},
      {"Alt-7", extended(0x7E), "7", "\033?w"},
      {"Alt-0", extended(0x81), "0", "\033?p"},
      {"Alt-.", extended(0x34), ".", "\033?n"},
      {"Alt--", extended(0x82), "-", "\033?m"},
      {"Alt-,", extended(0x33), ",", "\033?l"},
      {"Alt-Enter", extended(0x1C), "\r", "\033?M"},
      {"F1, PF1", extended(0x3B), "\033P", "\033P"},
      {"F4, PF4", extended(0x3E), "\033S", "\033S"},
      {"Up", extended(0x48), "\033A", "\033A"},
      {"main row 7", plain(0x08, '7'), "7", "7"},
      {"main row point", plain(0x34, '.'), ".", "."},
      {"main row minus", plain(0x0C, '-'), "-", "-"},
      {"Enter", plain(0x1C, 015), "\r", "\r"},
  };
  for (bool alternate : {false, true}) {
    put(alternate ? "\033=" : "\033>");
    EXPECT_EQ(console.applicationKeypad(), alternate);
    for (const Case& c : cases) {
      console.push(c.key);
      std::string codes;
      while (zq::hostKeyWaiting() || zq::consoleKeyPending()) codes += char(zq::consoleGetKey());
      EXPECT_EQ(codes, alternate ? c.alternate : c.numeric) << c.name << (alternate ? " alternate" : "");
    }
  }
  EXPECT_EQ(row(1), "");  // the mode commands show nothing
}

// The VT100's two modes on the output window: ESC < to ANSI mode, ESC [ ? 2 l back to VT52
// mode, the Cyrillic shift carried across both ways.
TEST_F(ConsoleTest, AnsiModeComesAndGoes) {
  put("\033<\033[2;3HA\033[1mB\033A");  // ESC A means nothing in ANSI mode
  EXPECT_TRUE(zq::consoleState.ansiMode);
  EXPECT_EQ(row(2), "  AB");
  EXPECT_EQ(screen().cell(4, 3).attr, 0x0F);
  put("\033[?2l\033AC\033[D");  // VT52 mode: up one; ESC [ is hold screen, D shown
  EXPECT_FALSE(zq::consoleState.ansiMode);
  EXPECT_EQ(row(1), "    CD");
  EXPECT_EQ(screen().cell(5, 2).attr, zq::kOutputAttribute);  // the rendition is ANSI mode's
  put("\r\n\n\016a\033<a\033[?2la\017a");
  EXPECT_EQ(row(3), "АААa");
  EXPECT_FALSE(zq::consoleState.cyrillicShift);
  // ESC c: the screen cleared and VT52 mode, the keypad numeric.
  put("\033<\033=\033[1;24r");
  EXPECT_TRUE(console.applicationKeypad());
  put("\033cX\033Y\041\041Y");
  EXPECT_FALSE(zq::consoleState.ansiMode);
  EXPECT_FALSE(console.applicationKeypad());
  EXPECT_EQ(row(1), "X");
  EXPECT_EQ(row(2), " Y");
  EXPECT_EQ(row(3), "");
}

// The guest's RESET instruction resets the terminal to VT52 mode; keys and the keypad mode
// stay.
TEST_F(ConsoleTest, ResetReturnsToVt52Mode) {
  put("\033<\033=\033[?1h");
  load(R"(
        . = 1000
        RESET
    1$: BR 1$
  )");
  zq::runProcessor(100);
  EXPECT_FALSE(zq::consoleState.ansiMode);
  EXPECT_FALSE(zq::consoleState.ansi.cursorKeysApplication());
  EXPECT_TRUE(zq::consoleState.alternateKeypad);
  put("\033Y\042\042Z");
  EXPECT_EQ(row(3), "  Z");
}

// Answers to the guest's requests reach it as keys, before the keys typed after them.
TEST_F(ConsoleTest, AnswersArriveAsKeys) {
  put("\033<\033[5;10H\033[6n");
  console.push(plain(0x1E, 'a'));
  EXPECT_TRUE(zq::consoleHooks().keyWaiting());
  std::string codes;
  while (zq::hostKeyWaiting() || zq::consoleKeyPending()) codes += char(zq::consoleGetKey());
  EXPECT_EQ(codes, "\033[5;10Ra");
  put("\033[c");
  codes.clear();
  while (zq::consoleKeyPending()) codes += char(zq::consoleGetKey());
  EXPECT_EQ(codes, "\033[?1;2c");
}

// While the console has codes of its own to send (an answer, the rest of a key), the guest's
// idle wait does not wait on the terminal for a key: they go in at the next poll.
TEST_F(ConsoleTest, CodesToSendEndTheIdleWait) {
  struct CountingConsole : term::HeadlessConsole {
    int waits = 0;
    bool waitForKey(int ms) override {
      ++waits;
      return HeadlessConsole::waitForKey(ms);
    }
  } counting;
  zq::attachConsole(&counting);
  counting.screen().window(zq::kOutputWindow);
  put("\033<\033[6n");
  ASSERT_TRUE(zq::consoleKeyPending());
  zq::idleWait();
  EXPECT_EQ(counting.waits, 0);
  while (zq::consoleKeyPending()) zq::consoleGetKey();
  zq::idleWait();
  EXPECT_EQ(counting.waits, 1);
  zq::attachConsole(&console);
}

// The keys in ANSI mode: the cursor keys by the cursor-key mode, PF1-PF4 and the keypad with
// ESC O, Return as CR LF in new-line mode; the host's keypad follows ESC = and ESC >.
TEST_F(ConsoleTest, KeysInAnsiMode) {
  struct Case {
    const char* name;
    const char* modes;  // what the guest sends first
    term::Key key;
    std::string codes;
  } cases[] = {
      {"Up", "", extended(0x48), "\033[A"},
      {"Left with cursor keys ESC O", "\033[?1h", extended(0x4B), "\033OD"},
      {"F1 is PF1", "", extended(0x3B), "\033OP"},
      {"F4 is PF4", "\033=", extended(0x3E), "\033OS"},
      {"keypad 7, numeric", "\033>", plain(0x47, '7'), "7"},
      {"keypad 7, alternate", "\033=", plain(0x47, '7'), "\033Ow"},
      {"Alt-7, alternate", "\033=", extended(0x7E), "\033Ow"},
      {"keypad Enter, alternate", "\033=", plain(0xE0, 015), "\033OM"},
      {"Alt-Enter, alternate", "\033=", extended(0x1C), "\033OM"},
      {"Enter", "", plain(0x1C, 015), "\r"},
      {"Enter in new-line mode", "\033[20h", plain(0x1C, 015), "\r\n"},
      {"Home keeps zq's code", "", extended(0x47), "\033c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zq::resetConsoleState();
    put("\033<\033>");
    put(c.modes);
    EXPECT_EQ(console.applicationKeypad(), zq::consoleState.alternateKeypad);
    console.push(c.key);
    std::string codes;
    while (zq::hostKeyWaiting() || zq::consoleKeyPending()) codes += char(zq::consoleGetKey());
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(ConsoleTest, CtrlRAndF9DrawTheRegistersAndSendDelete) {
  for (term::Key key : {plain(0x13, 022), extended(0x43)}) {
    screen().clearWindow();
    screen().gotoXY(5, 7);
    zq::cpu.registers[0] = 017;
    console.push(key);
    uint8_t code = zq::consoleGetKey();
    if (code == 033) code = zq::consoleGetKey();
    EXPECT_EQ(code, 0177);
    EXPECT_EQ(row(1), std::string(68, ' ') + "R0 = 000017");
    EXPECT_EQ((Cursor{screen().whereX(), screen().whereY()}), (Cursor{5, 7}));
  }
}

TEST_F(ConsoleTest, RegisterDisplayShowsNineRegistersInWhiteOnBlue) {
  for (int i = 0; i < 8; ++i) zq::cpu.registers[i] = uint16_t(0100 * i + i);
  zq::cpu.registers[0] = 017;
  zq::setPsw(0340 | zq::kPswC);
  screen().gotoXY(3, 20);
  zq::showRegisters();
  const char* expected[9] = {"R0 = 000017", "R1 = 000101", "R2 = 000202", "R3 = 000303",
                             "R4 = 000404", "R5 = 000505", "SP = 000606", "PC = 000707",
                             "PS = 000341"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(screen().rowText(i + 2).substr(68, 11), expected[i]);
    EXPECT_EQ(screen().cell(69, i + 2).attr, 0x17);
    EXPECT_EQ(screen().cell(79, i + 2).attr, 0x17);
    EXPECT_EQ(screen().cell(80, i + 2).attr, zq::kOutputAttribute);
  }
  EXPECT_EQ(row(10), "");
  EXPECT_EQ((Cursor{screen().whereX(), screen().whereY()}), (Cursor{3, 20}));
  EXPECT_EQ(screen().attribute(), zq::kOutputAttribute);
}

// The quit keys end the run with status 0 at the next service call.
TEST_F(ConsoleTest, CtrlXAndF10EndTheProgram) {
  for (term::Key key : {plain(0x2D, 030), extended(0x44)}) {
    load(R"(
          . = 1000
      1$: TSTB @#177560
          BPL 1$
          MOVB @#177562,R0
          BR 1$
    )");
    console.push(key);
    const zq::RunResult result = zq::runProcessor(100000);
    EXPECT_EQ(result.reason, zq::StopReason::stopRequested);
    EXPECT_EQ(result.exitStatus, 0);
    zq::resetConsoleState();
  }
}

// Ctrl-X and F10 end zq even when the guest never reads the keyboard, so that DONE stays set
// and the keys before them wait for ever; the other keys keep their order.
TEST_F(ConsoleTest, QuitKeysGetPastKeysTheGuestNeverReads) {
  for (term::Key quit : {plain(0x2D, 030), extended(0x44)}) {
    for (term::Key first : {plain(0x1E, 'a'), extended(0x48)}) {
      load(R"(
            . = 1000
        1$: BR 1$
      )");
      zq::memory[0177560] = 0200;  // a character the guest has not read
      zq::memory[0177562] = 'q';
      console.push(first);
      console.push(plain(0x30, 'b'));
      console.push(quit);
      const zq::RunResult result = zq::runProcessor(1'000'000);
      EXPECT_EQ(result.reason, zq::StopReason::stopRequested);
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_LE(result.instructions, 2000u) << "ended at the next poll";
      EXPECT_EQ(zq::memory[0177562], 'q');
      zq::resetConsoleState();
      zq::attachConsole(&console);  // what the keyboard had queued is gone with the run
      while (console.pending()) console.readKey();
    }
  }
}

TEST_F(ConsoleTest, KeysBeforeAQuitKeyAreDeliveredInOrder) {
  load(R"(
        . = 1000
        MOV #2000,R1
    1$: TSTB @#177560
        BPL 1$
        MOVB @#177562,(R1)+
        BR 1$
  )");
  for (uint8_t ch : {'x', 'y', 'z'}) console.push(plain(0x2D, ch));
  EXPECT_EQ(zq::runProcessor(40000).reason, zq::StopReason::instructionLimit);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(zq::memory + 02000), 3), "xyz");
}

}  // namespace
}  // namespace zqtest
