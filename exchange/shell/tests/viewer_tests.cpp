// The viewer: the encodings as tables, the row layout going forward and back over the same
// rows, and F3 on both panels through scripted keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>

#include "command_keys.h"
#include "cp866.h"
#include "panels.h"
#include "screen_layout.h"
#include "shell_test_support.h"
#include "view_text.h"
#include "viewer.h"

namespace shelltest {
namespace {

using shell::Encoding;

class MemorySource : public shell::ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  // A failure shows only as a short count, never as an exception. With failFrom 8192, a read of
  // 8192 bytes at 4096 yields 4096 bytes, and a read at 8192 yields 0.
  size_t read(uint64_t offset, uint8_t* out, size_t n) override {
    ++reads;
    if (failFrom >= 0 && offset + n > uint64_t(failFrom)) {
      n = offset < uint64_t(failFrom) ? size_t(uint64_t(failFrom) - offset) : 0;
    }
    // The offset must not exceed size(): the subtraction is unsigned and would wrap, leaving n
    // unclamped.
    n = std::min<size_t>(n, bytes_.size() - size_t(offset));
    std::memcpy(out, bytes_.data() + offset, n);
    return n;
  }
  int reads = 0;
  // Negative means no failure. The sign is tested before the cast to uint64_t, which would turn -1
  // into a huge offset.
  int64_t failFrom = -1;

 private:
  std::string bytes_;
};

using namespace std::string_literals;

// Rows come out of the layout in CP866 while the expected literals are UTF-8, so results pass
// through here before they are compared.
std::string utf8(const std::string& cp866) { return term::cp866ToUtf8(cp866); }
// With start position 0, rfind can match only at the very beginning and does not search the rest
// of the text.
bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

TEST(ViewEncodings, CyrillicTables) {
  // Codes are octal. Shifted letters come out with the case reversed: 0101, Latin "A", gives small
  // "а", and 0141, Latin "a", gives capital "А". Digits ignore the shift, and 0341 is 0141 with
  // bit 7 set, so it gives the same "А".
  struct Case {
    uint8_t byte;
    bool shifted;
    const char* koi7;  // UTF-8 of what KOI-7 shows
  } koi7[] = {
      {0101, true, "а"},  {0141, true, "А"},  {0100, true, "ю"}, {0137, true, "ъ"},
      {0140, true, "Ю"},  {0176, true, "Ч"},  {0167, true, "В"}, {0141, false, "a"},
      {0101, false, "A"}, {0060, true, "0"},  {0341, true, "А"},  // bit 7 of a 7-bit code is not looked at
  };
  for (const Case& c : koi7) {
    EXPECT_EQ(utf8(std::string(1, char(shell::koi7ToCp866(c.byte, c.shifted)))), c.koi7)
        << int(c.byte) << " " << c.shifted;
  }
  // The upper half follows the shifted KOI-7 layout plus 0200: 0301 is 0101 + 0200 and gives "а".
  // Codes below 0200 stay ASCII, and 0200 itself comes out as "?".
  struct {
    uint8_t byte;
    const char* shown;
  } koi8[] = {{0301, "а"}, {0341, "А"}, {0300, "ю"}, {0377, "Ъ"}, {0321, "я"},
              {0361, "Я"}, {0243, "ё"}, {0263, "Ё"}, {0200, "?"}, {0101, "A"}};
  for (const auto& c : koi8) {
    EXPECT_EQ(utf8(std::string(1, char(shell::koi8ToCp866(c.byte)))), c.shown) << int(c.byte);
  }
}

TEST(ViewEncodings, RowsInEachEncoding) {
  // The shift codes \016 and \017 take no cell, and a second \016 while shifted changes nothing.
  // The tab after "a" fills up to column 8, seven blanks. The "\xff\xfe" literal is split because
  // a hex escape would swallow the following "a", and the one with NULs needs the s suffix to keep
  // them.
  struct Case {
    std::string bytes;
    Encoding e;
    const char* row;  // UTF-8 of the first row
  } cases[] = {
      {"\016PRIWET\017 ok\r\n", Encoding::kKoi7, "привет ok"},
      {"\016priwet, \016mir\017!\n", Encoding::kKoi7, "ПРИВЕТ, МИР!"},
      {"\320\322\311\327\305\324\n", Encoding::kKoi8, "привет"},
      {"\257\340\250\242\245\342 \n", Encoding::kCp866, "привет "},
      {"привет\n", Encoding::kUtf8, "привет"},
      {"\xff\xfe""a\n", Encoding::kUtf8, "??a"},
      {"a\tb\n", Encoding::kCp866, "a       b"},
      {"end\032\0\0\0"s, Encoding::kKoi7, "end→"},
      {"\f\n", Encoding::kCp866, "♀"},
  };
  for (const Case& c : cases) {
    MemorySource src(c.bytes);
    shell::PagedReader in(src);
    EXPECT_EQ(utf8(shell::layOutRow(in, 0, c.e, false).cells), c.row) << c.row;
  }
}

TEST(ViewEncodings, LongLinesWrapAndAFullRowKeepsItsLineEnd) {
  MemorySource src(std::string(80, 'x') + "\r\n" + std::string(81, 'y') + "\n");
  shell::PagedReader in(src);
  const shell::ViewRow a = shell::layOutRow(in, 0, Encoding::kCp866, false);
  EXPECT_EQ(a.cells, std::string(80, 'x'));
  // 80 characters and the two bytes of "\r\n" make 82. If the full row left its line end behind,
  // an empty row would follow it.
  EXPECT_EQ(a.next, 82u);
  const shell::ViewRow b = shell::layOutRow(in, a.next, Encoding::kCp866, false);
  EXPECT_EQ(b.cells, std::string(80, 'y'));
  // The second line starts at 82 and its first row takes 80 bytes, so this row starts at 162 with
  // the one "y" left over.
  EXPECT_EQ(shell::layOutRow(in, b.next, Encoding::kCp866, false).cells, "y");
}

// Going back row by row from the end meets exactly the rows that going forward made, in
// every encoding, with shifts, wrapped lines and lines past the forced break.
TEST(ViewEncodings, BackwardRowsAreTheForwardRows) {
  // The fixed seed gives the same bytes on every run, so a failing row number can be reproduced.
  std::mt19937 rng(11);
  std::string bytes;
  const std::string pieces[] = {"\016", "\017", "\n", "\r\n", "\t", "abc", "привет",
                                "\320\322", std::string(100, 'z')};
  std::string longRun(3 * shell::kForcedBreak + 17, 'L');
  for (int i = 0; i < 3000; ++i) {
    const int k = int(rng() % 10);
    // The array holds nine pieces, indexes 0 to 8, so a draw of 9 must take the other branch. A
    // new piece needs the modulus and this test changed with it.
    bytes += k == 9 ? (i == 1500 ? longRun : std::string(150, 'w')) : pieces[k];
  }
  for (Encoding e : {Encoding::kKoi7, Encoding::kKoi8, Encoding::kCp866, Encoding::kUtf8}) {
    MemorySource src(bytes);
    shell::PagedReader in(src);
    std::vector<shell::RowStart> forward;
    // A row start is an offset together with the shift state, because a shift can carry over from
    // one row to the next.
    for (shell::RowStart at{0, false}; at.offset < in.size();) {
      forward.push_back(at);
      const shell::ViewRow r = shell::layOutRow(in, at.offset, e, at.shifted);
      // A row that consumed nothing would keep this loop running forever, so the test stops here
      // instead.
      ASSERT_GT(r.next, at.offset);
      at = {r.next, r.shiftedAfter};
    }
    // The walk back has no earlier row to inherit a shift from, so the state at the end of the
    // data is computed first.
    shell::RowStart at{in.size(), shell::shiftedAt(in, in.size(), e)};
    for (size_t i = forward.size(); i-- > 0;) {
      at = shell::previousRowStart(in, at, e);
      ASSERT_EQ(at, forward[i]) << shell::encodingName(e) << " row " << i;
    }
    // At this point the position is the first row, and stepping back from there must stay put.
    EXPECT_EQ(shell::previousRowStart(in, at, e), (shell::RowStart{0, false}));
  }
}

TEST(ViewEncodings, HexRows) {
  // The length is given explicitly: 2 control bytes, 26 letters and 2 final bytes make 30, so the
  // second row has only 14.
  MemorySource src(std::string("\001\002ABCDEFGHIJKLMNOPQRSTUVWXYZ\301\n", 30));
  shell::PagedReader in(src);
  EXPECT_EQ(shell::hexRow(in, 0, true, Encoding::kKoi8),
            "000000000  01 02 41 42 43 44 45 46  47 48 49 4A 4B 4C 4D 4E  ..ABCDEFGHIJKLMN");
  // Eight hexadecimal digits and three blanks are as wide as nine octal digits and two, so the
  // byte columns line up. The two missing bytes are padded to keep the text column in place.
  EXPECT_EQ(utf8(shell::hexRow(in, 16, false, Encoding::kKoi8)),
            "00000010   4F 50 51 52 53 54 55 56  57 58 59 5A C1 0A        OPQRSTUVWXYZа.");
}

TEST(ViewEncodings, PagesAreReadOnceWhileTheyStayNear) {
  MemorySource src(std::string(100000, 'a'));
  shell::PagedReader in(src);
  for (uint64_t k = 0; k < 3 * shell::PagedReader::kPage; ++k) in.at(k);
  // The second pass goes back to the first page and must find all three still held, or the count
  // would exceed 3.
  for (uint64_t k = 0; k < 3 * shell::PagedReader::kPage; ++k) in.at(k);
  EXPECT_EQ(src.reads, 3);
}

class ViewerTest : public ShellTest {
 protected:
  const term::Key kEsc = scanKey(term::scan::kEsc, 0x1B);
  const term::Key kTab = scanKey(term::scan::kTab, 0x09);
  const term::Key kDown = scanKey(term::scan::kDown);
  // Runs the keys (the last must leave the viewer) and gives the screens seen at each.
  std::vector<std::string> screensWhile(std::initializer_list<term::Key> keys) {
    // Screens pile up over the whole test, so the count before typing marks where this run's
    // begin. Each screen is taken before its key acts: the effect of key i shows in entry i + 1,
    // and that of the last key only on the live screen.
    const size_t from = con().screensAtKeys().size();
    con().type(keys);
    runKeys();
    const auto& seen = con().screensAtKeys();
    return std::vector<std::string>(seen.begin() + long(from), seen.end());
  }
  // Rows count from 1, and r must not exceed the number of rows. The last row may lack a newline:
  // find then gives npos and substr stops at the end of the text.
  static std::string row(const std::string& screenText, int r) {
    size_t at = 0;
    for (int i = 1; i < r; ++i) at = screenText.find('\n', at) + 1;
    return screenText.substr(at, screenText.find('\n', at) - at);
  }
  std::vector<term::Cell> cells() {
    std::vector<term::Cell> out;
    scr().copyOut({1, 1, 80, 25}, out);
    return out;
  }
};

TEST_F(ViewerTest, Koi7FileOnTheDisketteAndPanelsRestoredCellForCell) {
  makeImage(imageA_, 1, {{"PRIWET.TXT", "\016PRIWET, MIR!\017\r\nline 2\r\n", 1990, 5, 1}});
  start();
  con().type(kTab);
  runKeys();
  // The snapshot comes after Tab has been handled, since the viewer must bring back the panels as
  // they were just before F3.
  const std::vector<term::Cell> before = cells();
  const bool cursor = scr().cursorVisible();
  const auto seen = screensWhile({fKey(3), fKey(4), fKey(8), kEsc});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(startsWith(row(seen[1], 2), "привет, мир!    ")) << row(seen[1], 2);
  EXPECT_TRUE(startsWith(row(seen[1], 3), "line 2  "));
  EXPECT_NE(row(seen[1], 1).find("PRIWET.TXT"), std::string::npos);
  EXPECT_NE(row(seen[1], 1).find("512"), std::string::npos);  // one block
  EXPECT_TRUE(startsWith(row(seen[1], 25), " 3Выход 4Hex 8Кодировка KOI-7 10Выход "))
      << row(seen[1], 25);
  // Hex, offsets in octal: the second row starts at 020.
  EXPECT_TRUE(startsWith(row(seen[2], 3), "000000020  6C 69 6E 65")) << row(seen[2], 3);
  EXPECT_NE(row(seen[3], 25).find("Кодировка KOI-8"), std::string::npos);
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(scr().cursorVisible(), cursor);
}

TEST_F(ViewerTest, HostFilesOpenAsUtf8OrCp866AndF8CyclesTheEncodings) {
  hostFile("A866.TXT", shell::cp866("Привет из DOS\r\n"));
  hostFile("B8.TXT", "Привет из Linux\n");
  start();
  // ".", "..", A866.TXT, B8.TXT
  const auto dos = screensWhile({kDown, kDown, fKey(3), fKey(10)});
  EXPECT_TRUE(startsWith(row(dos[3], 2), "Привет из DOS  ")) << row(dos[3], 2);
  EXPECT_NE(row(dos[3], 25).find("CP866"), std::string::npos);
  // The cursor is still on A866.TXT from the previous run, so one Down reaches B8.TXT. F8 goes
  // from UTF-8 to KOI-7, KOI-8 and CP866, and F3 also closes the viewer.
  const auto u = screensWhile({kDown, fKey(3), fKey(8), fKey(8), fKey(8), fKey(3)});
  EXPECT_TRUE(startsWith(row(u[2], 2), "Привет из Linux  ")) << row(u[2], 2);
  EXPECT_NE(row(u[2], 25).find("UTF-8"), std::string::npos);
  EXPECT_NE(row(u[3], 25).find("KOI-7"), std::string::npos);
  EXPECT_NE(row(u[5], 25).find("CP866"), std::string::npos);
  // Hex offsets of a host file are hexadecimal.
  const auto h = screensWhile({fKey(3), fKey(4), fKey(3)});
  // D0 9F is the UTF-8 form of "П", the first letter of the file.
  EXPECT_TRUE(startsWith(row(h[2], 2), "00000000   D0 9F")) << row(h[2], 2);
}

TEST_F(ViewerTest, PagingReachesTheEndOfALargeFileAndStopsThere) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += "line " + std::to_string(i) + "\n";
  hostFile("BIG.TXT", text);
  start();
  const term::Key pgDn = scanKey(term::scan::kPageDown), pgUp = scanKey(term::scan::kPageUp);
  const term::Key end = scanKey(term::scan::kEnd), home = scanKey(term::scan::kHome);
  const term::Key up = scanKey(term::scan::kUp);
  const auto s = screensWhile({kDown, kDown, fKey(3), pgDn, kDown, end, kDown, pgDn, up, pgUp,
                               home, kEsc});
  EXPECT_TRUE(startsWith(row(s[3], 2), "line 1  ")) << row(s[3], 2);
  EXPECT_TRUE(startsWith(row(s[4], 2), "line 23 ")) << row(s[4], 2);  // a page keeps one row
  EXPECT_TRUE(startsWith(row(s[5], 2), "line 24 ")) << row(s[5], 2);
  EXPECT_TRUE(startsWith(row(s[6], 24), "line 5000")) << row(s[6], 24);
  EXPECT_TRUE(startsWith(row(s[6], 2), "line 4978")) << row(s[6], 2);
  EXPECT_NE(row(s[6], 1).find("100%"), std::string::npos);
  EXPECT_EQ(row(s[7], 2), row(s[6], 2));  // Down and PgDn at the end stay
  EXPECT_EQ(row(s[8], 2), row(s[6], 2));
  EXPECT_TRUE(startsWith(row(s[9], 2), "line 4977")) << row(s[9], 2);
  EXPECT_TRUE(startsWith(row(s[10], 2), "line 4955")) << row(s[10], 2);
  EXPECT_TRUE(startsWith(row(s[11], 2), "line 1  ")) << row(s[11], 2);
}

TEST_F(ViewerTest, AReadFailureSaysSoAndTheFileEndsThere) {
  start();
  MemorySource src(std::string(20000, 'a') + "\n");
  src.failFrom = 8192;
  const std::vector<term::Cell> before = cells();
  con().type({scanKey(term::scan::kEnd), keyOf(' '), kEsc});
  shell::runViewer(state(), src, "X", true, Encoding::kKoi7);
  EXPECT_TRUE(con().sawText("ошибка при чтении в RT-11"));
  EXPECT_NE(row(con().screensAtKeys().back(), 1).find("8192"), std::string::npos);
  EXPECT_EQ(cells(), before);
}

TEST_F(ViewerTest, ADirectoryOrAFifoUnderTheCursorIsNotOpened) {
  std::filesystem::create_directory(host_ / "DIR");
  hostFile("X.TXT", "a file\n");
  start();
  // ".", "..", DIR, X.TXT; X.TXT becomes a FIFO after the listing: opening it would wait.
  std::filesystem::remove(host_ / "X.TXT");
  ASSERT_EQ(mkfifo((host_ / "X.TXT").c_str(), 0666), 0);
  const auto s = screensWhile({kDown, kDown, fKey(3), kDown, fKey(3), keyOf(' ')});
  // The checks below index up to s[5], so a wrong count must end the test here.
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[3], s[2]);  // F3 on DIR opens nothing
  EXPECT_NE(s[5].find("MS-DOS не хочет найти файл."), std::string::npos) << s[5];
  EXPECT_NE(s[5].find("(это не файл, а канал или устройство)"), std::string::npos);
  EXPECT_EQ(screenText(scr()), s[4]);  // the panels as they were
}

TEST_F(ViewerTest, HelpListsTheKeysOfBothPanels) {
  start();
  const std::vector<term::Cell> before = cells();
  // The first key opens the help and the second closes it, so s[1] is the screen with the help on
  // it.
  const auto s = screensWhile({fKey(1), keyOf('x')});
  for (const char* key : {"F3      просмотр (F4 hex, F8 кодировка)", "F6      переименовать файл",
                          "RT11: занести файл в каталог", "MS-DOS: создать подкаталог",
                          "+ -     пометить / снять по шаблону"}) {
    EXPECT_NE(s[1].find(key), std::string::npos) << key;
  }
  EXPECT_EQ(cells(), before);
}

}  // namespace
}  // namespace shelltest
