// The DOS side: the lines of the listing, the listing of a host directory and its memory,
// and Enter, F8, F7 and the drive dialog driven by keys.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "cp866.h"
#include "dos_side.h"
#include "memory_service.h"
#include "panels.h"
#include "shell_program.h"
#include "shell_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using term::scan::kDown;
using term::scan::kEnter;
using term::scan::kEsc;
using term::scan::kHome;

const term::Key kEnterKey = scanKey(kEnter, 0x0D);
const term::Key kEscKey = scanKey(kEsc, 0x1B);
const term::Key kAnyKey = keyOf(' ');

// Builds a search result without touching the disk. displayName fills both the short name and
// dosName, while hostName keeps the full name, cut to its array if it is too long.
host::SearchResult result(const char* hostName, uint64_t size, int y, int mo, int d,
                          bool dir = false) {
  host::SearchResult r;
  r.attribute = dir ? host::kAttrDirectory : host::kAttrArchive;
  r.size = size;
  r.dateTime.date = host::makeDosDate(y, mo, d);
  host::displayName(hostName, r.name, &r.dosName);
  std::snprintf(r.hostName, sizeof r.hostName, "%s", hostName);
  return r;
}

// Sizes are shown in blocks of 512 bytes, rounded up: 513 bytes give 2. The field holds four
// digits, so 5119488 bytes give 9999 and one byte more leaves it blank. FOUR.GB is 2^32 + 512
// bytes; counted in 32 bits it would wrongly show 1 block.
TEST(DosLine, TextsByColumn) {
  struct Case {
    // A name that fits eight and three characters gets its dot in a fixed column, even in lower
    // case or Cyrillic. Others are shown as they are: one with a blank, one with an extension of
    // four letters, or one with a character CP866 lacks, which becomes '?'. Names over 12
    // characters keep 11 and end in '~'.
    host::SearchResult entry;
    const char* line;  // UTF-8, 28 characters
  } cases[] = {
      {result("README.TXT", 513, 1991, 3, 5), "README  .TXT     2  05.03.91"},
      {result("COMMAND.COM", 0, 1980, 1, 1), "COMMAND .COM     0  01.01.80"},
      {result("SUB", 0, 2026, 12, 23, true), "SUB          <dir>  23.12.26"},
      {result(".", 0, 2000, 1, 1, true), "        .    <dir>  01.01.00"},
      {result("..", 0, 1999, 12, 31, true), "        ..   <dir>  31.12.99"},
      {result("BIG.DAT", 5119488, 2099, 2, 9), "BIG     .DAT  9999  09.02.99"},
      {result("BIGGER.DAT", 5119489, 2010, 10, 10), "BIGGER  .DAT        10.10.10"},
      {result("FOUR.GB", 4294967808ull, 2010, 10, 10), "FOUR    .GB         10.10.10"},
      {result("noext", 1, 2004, 2, 29), "noext            1  29.02.04"},
      {result("my file.txt", 1024, 2024, 1, 2), "my file.txt      2  02.01.24"},
      {result("verylongfilename.txt", 512, 2024, 1, 2), "verylongfil~     1  02.01.24"},
      {result("\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt", 512, 2024, 1, 2),
       "отчёт   .txt     1  02.01.24"},
      {result("\xE2\x82\xAC-rate.txt", 512, 2024, 1, 2), "?-rate.txt       1  02.01.24"},
      {result("\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.text", 512, 2024, 1, 2),
       "отчёт.text       1  02.01.24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.hostName);
    char line[shell::kDosLineLength + 1];
    shell::formatDosLine(c.entry, line);
    // Length is measured on the CP866 bytes, one per column. After the conversion to UTF-8 a
    // Cyrillic line has more bytes than columns.
    EXPECT_EQ(std::strlen(line), 28u);
    EXPECT_EQ(term::cp866ToUtf8(line), c.line);
  }
}

TEST(DosLine, NameLayoutAndBackWithoutBlanks) {
  // The name is padded to eight columns before the dot, and a name without an extension gets no
  // padding. "." and ".." count as an empty name, so eight blanks come first.
  struct Case {
    const char* name;
    const char* laidOut;
  } cases[] = {{"README.TXT", "README  .TXT"}, {"COMMAND.COM", "COMMAND .COM"},
               {"A", "A"}, {".", "        ."}, {"..", "        .."}, {"X.C", "X       .C"}};
  for (const auto& c : cases) {
    char text[13] = {};
    shell::formatDosName(c.name, text);
    EXPECT_STREQ(text, c.laidOut);
    char back[13];
    // Taking out the blanks undoes the layout, which works because none of these names has a blank
    // of its own.
    shell::copyWithoutBlanks(text, back, 12);
    EXPECT_STREQ(back, c.name);
  }
  char back[13];
  // The limit counts characters read, not written: the first five are "AB CD", and dropping the
  // blank leaves four.
  shell::copyWithoutBlanks("AB CD EF GH IJ", back, 5);
  EXPECT_STREQ(back, "ABCD");
}

// "F100", "F101", ...
std::string numbered(char letter, int i) {
  char name[16];
  // Starting at 100 keeps three digits for i up to 899, so the names sort in the order of their
  // numbers and F130 comes last of 31.
  std::snprintf(name, sizeof name, "%c%d", letter, 100 + i);
  return name;
}

class DosSideTest : public ShellTest {
 protected:
  // The DOS panel's line of entry j as UTF-8.
  std::string line(int j) { return term::cp866ToUtf8(shell::dosLineText(state().dosListing, j)); }
  std::string hostNameOf(int j) { return shell::dosSearchResult(state().dosListing, j)->hostName; }
  int indexOf(const std::string& hostName) {
    for (int j = 0; j < shell::dosEntryCount(state().dosListing); ++j) {
      if (hostNameOf(j) == hostName) return j;
    }
    ADD_FAILURE() << hostName << " not listed";
    return 0;
  }
  // Keys that put the DOS panel's cursor on the entry of this host name.
  void cursorTo(const std::string& hostName) {
    con().type(scanKey(kHome));
    for (int j = indexOf(hostName); j > 0; --j) con().type(scanKey(kDown));
  }
  std::string cwd() { return fs::current_path().string(); }
};

TEST_F(DosSideTest, ListsTheDirectoryInOrderWithFullNames) {
  hostFile("b.txt", "x");
  hostFile("A.TXT", std::string(600, 'a'));
  hostFile(".profile", "hidden");
  hostFile("a long name with blanks.text", "");
  fs::create_directory(host_ / "Sub");
  setModified(host_ / "A.TXT", 1975, 6, 1);
  setModified(host_ / "b.txt", 2026, 12, 23);
  start();

  ASSERT_EQ(shell::dosEntryCount(state().dosListing), 6);
  EXPECT_EQ(hostNameOf(0), ".");
  EXPECT_EQ(hostNameOf(1), "..");
  EXPECT_EQ(hostNameOf(2), "A.TXT");
  EXPECT_EQ(hostNameOf(3), "Sub");
  EXPECT_EQ(hostNameOf(4), "a long name with blanks.text");
  EXPECT_EQ(hostNameOf(5), "b.txt");
  EXPECT_EQ(line(2), "A       .TXT     2  01.01.80");  // before 1980: 1 January 1980
  EXPECT_EQ(line(4).substr(0, 20), "a long name~     0  ");
  EXPECT_EQ(line(5), "b       .txt     1  23.12.26");
  EXPECT_EQ(shell::dosSearchResult(state().dosListing, 6), nullptr);
  // The panel shows the lines, the title is the absolute path.
  EXPECT_EQ(textAt(scr(), 45, 5, 28), line(2));
  EXPECT_EQ(state().panels.panel[shell::kDosPanel].title, term::utf8ToCp866(cwd()));
  for (int j = 0; j < 6; ++j) EXPECT_EQ(shell::dosMarks(state().dosListing)[j], 0);
}

TEST_F(DosSideTest, ChunksGrowOnceAndListingMemoryIsGivenBack) {
  for (int i = 0; i < 31; ++i) hostFile(numbered('F', i), "");
  start();
  shell::DosListing& listing = state().dosListing;
  EXPECT_EQ(listing.count, 33);
  EXPECT_EQ(listing.chunkCount, 2);
  EXPECT_EQ(hostNameOf(32), "F130");  // slot 0 of the second chunk
  EXPECT_EQ(listing.first->next->count, 1);

  const size_t held = host::memoryService().blocksHeld();
  fs::remove(host_ / "F130");
  ASSERT_EQ(shell::readDosListing(state().dosListing), 0);
  EXPECT_EQ(listing.count, 32);
  EXPECT_EQ(listing.chunkCount, 2);  // the second chunk stays and is reused
  hostFile("F130", "");
  ASSERT_EQ(shell::readDosListing(state().dosListing), 0);
  EXPECT_EQ(listing.chunkCount, 2);
  EXPECT_EQ(host::memoryService().blocksHeld(), held);

  // A third chunk refused, the listing blocks refused, a block not taken back.
  for (int i = 0; i < 40; ++i) hostFile(numbered('G', i), "");
  host::memoryService().refuseRequests(true);
  EXPECT_EQ(shell::readDosListing(state().dosListing), 15);
  host::memoryService().reset();
  ASSERT_EQ(shell::readDosListing(state().dosListing), 0);
  EXPECT_EQ(listing.chunkCount, 3);
  host::memoryService().capFreeBytes(host::memoryService().bytesHeld() - 1);
  EXPECT_EQ(shell::readDosListing(state().dosListing),
            15);  // the chunks are there; the texts are refused
  host::memoryService().reset();
  ASSERT_EQ(shell::readDosListing(state().dosListing), 0);
  host::memoryService().refuseReleases(true);
  EXPECT_EQ(shell::readDosListing(state().dosListing), 14);
  host::memoryService().reset();
}

// A host directory may hold more entries than the panel's 16-bit cursor can reach: the
// listing stops at the last one it can, and every move stays on the list.
TEST_F(DosSideTest, HugeDirectoryListsWhatTheCursorCanReach) {
  for (int i = 0; i < shell::kMaxDosEntries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", i);
    std::ofstream(host_ / name);
  }
  start();
  EXPECT_EQ(shell::dosEntryCount(state().dosListing),
            shell::kMaxDosEntries);  // ".", "..", f00000..f32764
  con().type({scanKey(term::scan::kEnd), scanKey(kDown), scanKey(term::scan::kPageDown),
              scanKey(term::scan::kRight), scanKey(kDown)});
  runKeys();
  const shell::Panel& p = state().panels.panel[shell::kDosPanel];
  EXPECT_EQ(p.cursor, shell::kMaxDosEntries - 1);
  EXPECT_EQ(p.top, shell::kMaxDosEntries - 21);
  EXPECT_EQ(textAt(scr(), 45, 23, 12), "f32764      ");
  EXPECT_EQ(scr().cell(45, 23).attr, shell::colours(state()).cursorBar);
}

TEST_F(DosSideTest, MemoryRefusedAtStartOrOnReadEndsTheProgram) {
  host::memoryService().refuseRequests(true);
  EXPECT_EQ(shell::initDosListing(state().dosListing), 1);
  host::memoryService().reset();

  start();
  host::memoryService().refuseReleases(true);
  con().type({keyOf('r'), kAnyKey});
  try {
    runKeys();
    FAIL() << "the program went on";
  } catch (const ShellExited& e) {
    EXPECT_EQ(e.code, 14);
  }
  EXPECT_TRUE(con().sawText("программа не работает"));
}

TEST_F(DosSideTest, EnterChangesIntoDirectoriesByTheirFullName) {
  fs::create_directory(host_ / "a directory with a long name");
  hostFile("a directory with a long name/inside.txt", "1");
  hostFile("plain.txt", "");
  const std::string top = cwd();
  start();

  cursorTo("plain.txt");
  con().type(kEnterKey);  // a file: nothing changes
  runKeys();
  EXPECT_EQ(cwd(), top);
  EXPECT_EQ(state().panels.panel[shell::kDosPanel].cursor, indexOf("plain.txt"));

  cursorTo("a directory with a long name");
  con().type(kEnterKey);
  runKeys();
  EXPECT_EQ(cwd(), top + "/a directory with a long name");
  const shell::Panel& p = state().panels.panel[shell::kDosPanel];
  EXPECT_EQ(p.cursor, 0);
  EXPECT_EQ(p.top, 0);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(hostNameOf(2), "inside.txt");
  // The cursor bar on entry 0 and the highlighted title with the new path.
  EXPECT_EQ(scr().cell(45, 3).attr, shell::colours(state()).cursorBar);
  EXPECT_EQ(scr().cell(43, 1).attr, shell::colours(state()).activePanelTitle);

  con().type(kEnterKey);  // "." reads the same directory again
  runKeys();
  EXPECT_EQ(cwd(), top + "/a directory with a long name");
  con().type({scanKey(kDown), kEnterKey});  // ".." goes up
  runKeys();
  EXPECT_EQ(cwd(), top);
}

TEST_F(DosSideTest, F8DeletesFilesOnlyWithoutAQuestion) {
  hostFile("delete me please.txt", "x");
  hostFile("readonly.txt", "x");
  fs::permissions(host_ / "readonly.txt", fs::perms::owner_read);
  fs::create_directory(host_ / "dir");
  start();

  cursorTo("delete me please.txt");
  con().type(shelltest::fKey(8));
  runKeys();
  EXPECT_FALSE(fs::exists(host_ / "delete me please.txt"));
  EXPECT_EQ(shell::dosEntryCount(state().dosListing), 4);
  const int cursor = state().panels.panel[shell::kDosPanel].cursor;
  EXPECT_EQ(scr().cell(45, 3 + cursor).attr, shell::colours(state()).cursorBar);

  for (const char* stays : {"readonly.txt", "dir", ".", ".."}) {
    cursorTo(stays);
    con().type(shelltest::fKey(8));
    runKeys();
    EXPECT_EQ(shell::dosEntryCount(state().dosListing), 4) << stays;
  }
  EXPECT_TRUE(fs::exists(host_ / "readonly.txt"));
  EXPECT_TRUE(fs::is_directory(host_ / "dir"));
}

TEST_F(DosSideTest, F7CreatesASubdirectory) {
  fs::create_directory(host_ / "EXISTS");
  start();

  con().type(shelltest::fKey(7));
  con().typeText("NEWDIR");
  con().type({kEnterKey, kAnyKey});
  runKeys();
  EXPECT_TRUE(fs::is_directory(host_ / "NEWDIR"));
  EXPECT_TRUE(con().sawText("создать подкаталог MS-DOS"));
  EXPECT_TRUE(con().sawText("имя подкаталога:   NEWDIR"));
  EXPECT_TRUE(con().sawText(" O.K. !"));
  EXPECT_TRUE(con().sawText("  press any key ... "));
  EXPECT_EQ(shell::dosEntryCount(state().dosListing), 4);  // read again after the creation

  con().type(shelltest::fKey(7));
  con().typeText("EXISTS");
  con().type({kEnterKey, kAnyKey});
  runKeys();
  EXPECT_TRUE(con().sawText(" так нельзя !"));

  // A typed Cyrillic name becomes a UTF-8 host name.
  con().type(shelltest::fKey(7));
  con().typeText(term::utf8ToCp866("Папка"));
  con().type({kEnterKey, kAnyKey});
  runKeys();
  EXPECT_TRUE(fs::is_directory(host_ / "Папка"));

  // An empty line closes the window at once.
  const auto before = scr().rowText(12);
  con().type({shelltest::fKey(7), kEnterKey});
  runKeys();
  EXPECT_EQ(scr().rowText(12), before);
  EXPECT_EQ(con().pending(), 0u);
}

TEST_F(DosSideTest, DriveDialogKeepsTheOneHostDrive) {
  start();
  const std::string top = cwd();
  // F4 opens a menu whose second item leads to the question for a drive letter; one Down selects
  // it.
  const term::Key secondItem = scanKey(kDown);

  // C keeps the drive; the panel is read again.
  con().type({shelltest::fKey(4), secondItem, kEnterKey, keyOf('c')});
  runKeys();
  EXPECT_TRUE(con().sawText("укажите драйв DOS (буква от A до Z)"));
  EXPECT_TRUE(con().sawText("  C: >"));
  // This has to stand before the refused letters below, since sawText looks back over the screens
  // already shown.
  EXPECT_FALSE(con().sawText("ФИГВАМ"));

  // Any other letter is not a drive.
  for (char letter : {'a', 'B', 'z'}) {
    con().type({shelltest::fKey(4), secondItem, kEnterKey, keyOf(letter), kAnyKey});
    runKeys();
    // The letter is echoed in upper case, whichever way it was typed.
    EXPECT_TRUE(con().sawText(std::string("  C: >") + char(std::toupper(letter)))) << letter;
  }
  EXPECT_TRUE(con().sawText("  ФИГВАМ  (жилище Индейцев)."));
  EXPECT_TRUE(con().sawText("нажмите что-нибудь ..."));
  EXPECT_EQ(cwd(), top);
}

TEST_F(DosSideTest, DriveDialogResults) {
  start();
  con().type(kEscKey);
  EXPECT_EQ(shell::chooseDosDrive(state()), 1);
  con().type(shelltest::fKey(1));
  EXPECT_EQ(shell::chooseDosDrive(state()), 1);
  con().type(keyOf('c'));
  EXPECT_EQ(shell::chooseDosDrive(state()), 0);
  con().type({keyOf('q'), kAnyKey});
  EXPECT_EQ(shell::chooseDosDrive(state()), 0);
  EXPECT_EQ(con().pending(), 0u);
}

}  // namespace
