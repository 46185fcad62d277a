// The file transfer: F5 both ways with bytes and dates, the names host files get on RT-11,
// the overwrite question, every failure with what it leaves behind, the runs of the
// transfer buffer, and F7 on the RT-11 panel.
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "cp866.h"
#include "radix50.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "dos_files.h"
#include "dos_side.h"
#include "format.h"
#include "memory_service.h"
#include "panels.h"
#include "scripted_diskette.h"
#include "host_files.h"
#include "shell_test_support.h"
#include "transfer.h"

namespace {

namespace fs = std::filesystem;
using namespace shelltest;
using diskette::ScriptedDiskette;
using Op = diskette::ScriptedDiskette::Op;

const term::Key kEnterKey = scanKey(term::scan::kEnter, 0x0D);
const term::Key kEscKey = scanKey(term::scan::kEsc, 0x1B);
const term::Key kTabKey = scanKey(term::scan::kTab, 0x09);
const term::Key kAnyKey = keyOf(' ');

std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + size_t(seed) * 13 + i / 512) & 0xFF);
  return s;
}

// A permanent RT-11 file of the directory in memory, found by its name text.
// (by its name as listed, "NAME  .TXT").
const volume::Entry* rtRecord(const shell::ShellState& state, const std::string& nameText) {
  for (const volume::Entry& e : state.rtListing.entries)
    if (e.isFile() && e.name.padded() == nameText) return &e;
  return nullptr;
}

int permanentCount(const shell::ShellState& state) { return listedRtFiles(state); }

std::string rtData(shell::ShellState& state, const volume::Entry& r) {
  std::string data(size_t(r.length) * 512, '\0');
  EXPECT_EQ(shell::readBlocks(state.selection, data.data(), int(r.length), int(r.start)), 0);
  return data;
}

std::string padded(std::string s) {
  s.resize((s.size() + 511) / 512 * 512, '\0');
  return s;
}

class TransferTest : public ShellTest {
 protected:
  void TearDown() override {
    host::resetFileFaults();
    diskette::installService(nullptr);
    ShellTest::TearDown();
  }
  // Starts with drive A: holding these files and the RT-11 panel read and active.
  void startWithDiskette(const std::vector<ImageFile>& files) {
    makeImage(imageA_, 1, files);
    start();
    con().type(kTabKey);
    runKeys();
    ASSERT_EQ(state().panels.activePanel, shell::kRtPanel);
  }
  // Reads the RT-11 panel from the diskette again, as R does.
  void rereadDiskette() { ASSERT_EQ(shell::refreshPanel(state(), shell::kRtPanel), 0); }
  void rtCursorTo(const std::string& nameText) {
    int index = -1;
    for (int k = 0; k < state().rtListing.count; ++k) {
      const volume::Entry& e = state().rtListing.entries[size_t(k)];
      if (nameText == (e.isFile() ? e.name.padded() : "<unused>  ")) index = k;
    }
    ASSERT_GE(index, 0) << nameText;
    con().type(scanKey(term::scan::kHome));
    for (int k = 0; k < index; ++k) con().type(scanKey(term::scan::kDown));
  }
  void dosCursorTo(const std::string& hostName) {
    int index = -1;
    for (int j = 0; j < shell::dosEntryCount(state().dosListing); ++j) {
      if (hostName == shell::dosSearchResult(state().dosListing, j)->hostName) index = j;
    }
    ASSERT_GE(index, 0) << hostName;
    con().type(scanKey(term::scan::kHome));
    for (int k = 0; k < index; ++k) con().type(scanKey(term::scan::kDown));
  }
  // The DOS panel active (Tab from the RT-11 panel), the panel read again.
  void toDosPanel() {
    if (state().panels.activePanel == shell::kRtPanel) con().type(kTabKey);
    con().type(keyOf('r'));
    runKeys();
  }
  void copyFromDos(const std::string& hostName, std::initializer_list<term::Key> answers = {}) {
    toDosPanel();
    dosCursorTo(hostName);
    con().type(fKey(5));
    for (term::Key k : answers) con().type(k);
    runKeys();
  }
  void copyFromRt(const std::string& nameText, std::initializer_list<term::Key> answers = {}) {
    if (state().panels.activePanel != shell::kRtPanel) con().type(kTabKey);
    runKeys();
    rtCursorTo(nameText);
    con().type(fKey(5));
    for (term::Key k : answers) con().type(k);
    runKeys();
  }
  // Names of host files beside the copies that were never meant to stay.
  std::set<std::string> hiddenLeftovers() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(host_)) {
      const std::string n = e.path().filename().string();
      if (n[0] == '.') out.insert(n);
    }
    return out;
  }
};

TEST_F(TransferTest, ToDosKeepsBytesAndDates) {
  const std::string hello = pattern(700, 1);
  const std::string big = pattern(20 * 512, 2);
  startWithDiskette({{"HELLO.TXT", hello, 1991, 3, 12},
                     {"EMPTY.DAT", "", 1975, 4, 1},
                     {"BIG.BIN", big, 2010, 7, 31},
                     {"README", "no type", 2026, 12, 23}});
  hostFile("HELLO.TXT", "an older file of the same name");

  copyFromRt("HELLO .TXT");  // replaces the host file without a question
  copyFromRt("EMPTY .DAT");
  copyFromRt("BIG   .BIN");
  copyFromRt("README.   ");
  EXPECT_FALSE(con().sawText("перезаписать"));
  EXPECT_EQ(kittest::readFile(host_ / "HELLO.TXT"), padded(hello));  // whole blocks
  EXPECT_EQ(kittest::readFile(host_ / "EMPTY.DAT"), "");
  EXPECT_TRUE(kittest::readFile(host_ / "BIG.BIN") == big);
  EXPECT_EQ(kittest::readFile(host_ / "README"), padded("no type"));  // the full stop dropped
  EXPECT_EQ(hostDate(host_ / "HELLO.TXT"), (host::FileDateTime{0, host::makeDosDate(1991, 3, 12)}));
  // Before 1980 DOS has no date: the RT-11 date's day in 1980.
  EXPECT_EQ(hostDate(host_ / "EMPTY.DAT").date, host::makeDosDate(1980, 4, 1));
  EXPECT_EQ(hostDate(host_ / "BIG.BIN").date, host::makeDosDate(2010, 7, 31));
  EXPECT_EQ(hostDate(host_ / "README").date, host::makeDosDate(2026, 12, 23));
  EXPECT_TRUE(hiddenLeftovers().empty());
  // The DOS panel was read again and the RT-11 panel stays active.
  EXPECT_EQ(shell::dosEntryCount(state().dosListing), 6);
  EXPECT_EQ(state().panels.activePanel, shell::kRtPanel);
}

TEST_F(TransferTest, NamesDosCannotHaveAreRefused) {
  startWithDiskette({{".TXT", "blank name", 2000, 1, 1}, {"A*B.C", "star", 2000, 1, 1}});
  copyFromRt("<unused>  ", {kAnyKey});
  EXPECT_TRUE(con().sawText("    невозможно создать файл MS-DOS."));
  EXPECT_TRUE(con().sawText("      (дурацкое имя файла)"));
  copyFromRt("      .TXT", {kAnyKey});
  copyFromRt("A*B   .C  ", {kAnyKey});
  EXPECT_EQ(con().pending(), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(host_), fs::directory_iterator()), 0);
}

TEST_F(TransferTest, BlanksInsideAnRt11NameAreLeftOut) {
  startWithDiskette({{"MY FIL.TXT", "from a long host name", 2024, 5, 6}});
  copyFromRt("MY FIL.TXT");
  EXPECT_EQ(kittest::readFile(host_ / "MYFIL.TXT"), padded("from a long host name"));
}

TEST_F(TransferTest, ToRt11PadsTheLastBlockAndKeepsTheDate) {
  makeImage(imageA_, 1, {});
  const std::string thousand = pattern(1000, 3), exact = pattern(1024, 4);
  hostFile("data.bin", thousand);
  hostFile("exact.bin", exact);
  hostFile("zero.txt", "");
  setModified(host_ / "data.bin", 2015, 6, 7);
  setModified(host_ / "zero.txt", 1977, 1, 1);
  start();
  // The RT-11 panel has not been read yet: the copy reads it first.
  copyFromDos("data.bin");
  copyFromDos("exact.bin");
  copyFromDos("zero.txt");
  EXPECT_EQ(state().panels.activePanel, shell::kDosPanel);
  EXPECT_FALSE(state().panels.rtNeedsRead);

  const volume::Entry* data = rtRecord(state(), "DATA  .BIN");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->length, 2);
  const std::string got = rtData(state(), *data);
  EXPECT_EQ(got.substr(0, 1000), thousand);
  EXPECT_EQ(got.substr(1000), std::string(24, '\0'));
  EXPECT_EQ(volume::rt11Year(data->date), 2015);  // past 2003: the age bits
  EXPECT_EQ(volume::rt11Month(data->date), 6);
  EXPECT_EQ(volume::rt11Day(data->date), 7);
  const volume::Entry* ex = rtRecord(state(), "EXACT .BIN");
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->length, 2);
  EXPECT_EQ(rtData(state(), *ex), exact);
  const volume::Entry* zero = rtRecord(state(), "ZERO  .TXT");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->length, 0);
  EXPECT_EQ(volume::rt11Year(zero->date), 1980);
  // And back: the bytes (padded) and the date survive the round trip.
  fs::create_directory(host_ / "back");
  ASSERT_EQ(chdir((host_ / "back").c_str()), 0);
  copyFromRt("DATA  .BIN");
  EXPECT_EQ(kittest::readFile(host_ / "back" / "DATA.BIN"), padded(thousand));
  EXPECT_EQ(hostDate(host_ / "back" / "DATA.BIN").date, host::makeDosDate(2015, 6, 7));
}

TEST_F(TransferTest, HostNamesBecomeRt11NamesByTheNameRules) {
  makeImage(imageA_, 1, {});
  struct Case {
    const char* host;
    const char* rt11;  // name text, blanks kept
  } cases[] = {
      {"LONGNAME.TXT", "LONGNA.TXT"},
      {"my file.txt", "MY FIL.TXT"},
      {"file-name.txt", "FILE N.TXT"},
      {"verylongfilename.text", "VERYLO.TEX"},
      {"archive.tar.gz", "ARCHIV.TAR"},
      {"файл1.txt", "FAJL1 .TXT"},  // Cyrillic as the Latin letters of its KOI-7 places
      {"noext", "NOEXT .   "},
      {"x_y$z.c", "X Y$Z .C  "},
  };
  for (const auto& c : cases) hostFile(c.host, c.host);
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    copyFromDos(c.host);
    const volume::Entry* r = rtRecord(state(), c.rt11);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rtData(state(), *r), padded(c.host));
  }
  EXPECT_EQ(permanentCount(state()), int(std::size(cases)));
}

// A host name whose RT-11 name would be blank or begin with a blank could never be copied
// back: it is refused with the bad-name message and nothing is written.
TEST_F(TransferTest, HostNamesWithoutAnRt11NameAreRefused) {
  makeImage(imageA_, 1, {});
  const char* names[] = {"-rf", "юэ.txt", "щука.dat", "日本"};
  for (const char* name : names) hostFile(name, "data");
  start();
  const std::string imageBefore = kittest::readFile(imageA_);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    copyFromDos(name, {kAnyKey});
    EXPECT_EQ(permanentCount(state()), 0);
  }
  EXPECT_TRUE(con().sawText(" из этого имени не выйдет имя RT-11:"));
  EXPECT_EQ(kittest::readFile(imageA_), imageBefore);
}

// The diskette has the blocks but its one-segment directory has no entry left: the message
// says the directory is full, not that the disk is.
TEST_F(TransferTest, FullDirectoryWithFreeBlocksSaysSo) {
  makeImage(imageA_, 1, {});
  {
    // One segment of 71 one-block files and the empty rest: 72 entries, all it holds.
    std::fstream image(imageA_, std::ios::in | std::ios::out | std::ios::binary);
    uint16_t seg[512] = {1, 0, 1, 0, 8};
    int w = 5;
    for (int k = 0; k < 71; ++k, w += 7) {
      const std::string name = "F" + std::to_string(100 + k);
      seg[w] = 02000;
      volume::encodeRadix50(name.c_str(), &seg[w + 1], 2);
      volume::encodeRadix50("TXT", &seg[w + 3], 1);
      seg[w + 4] = 1;
    }
    seg[w] = 01000;
    seg[w + 4] = uint16_t(1600 - 8 - 71);
    seg[w + 7] = 04000;
    image.seekp(6 * 512);
    image.write(reinterpret_cast<const char*>(seg), sizeof seg);
  }
  hostFile("NEW.TXT", "new");
  start();
  copyFromDos("NEW.TXT", {kAnyKey});
  EXPECT_TRUE(con().sawText("     каталог дискетки переполнен!"));
  EXPECT_EQ(permanentCount(state()), 71);
}

TEST_F(TransferTest, OverwriteQuestionNamesTheHostFile) {
  makeImage(imageA_, 1, {});
  hostFile("LONGNAME.TXT", "first");
  start();
  copyFromDos("LONGNAME.TXT");
  ASSERT_NE(rtRecord(state(), "LONGNA.TXT"), nullptr);
  hostFile("LONGNAME.TXT", "second version");

  copyFromDos("LONGNAME.TXT", {keyOf('n')});
  EXPECT_TRUE(con().sawText(" файл  LONGNAME.TXT перезаписать?"));
  EXPECT_TRUE(con().sawText(" Y=Enter=YES; N=Esc=NO "));
  EXPECT_EQ(rtData(state(), *rtRecord(state(), "LONGNA.TXT")), padded("first"));
  copyFromDos("LONGNAME.TXT", {kEscKey});
  EXPECT_EQ(rtData(state(), *rtRecord(state(), "LONGNA.TXT")), padded("first"));

  copyFromDos("LONGNAME.TXT", {keyOf('y')});
  EXPECT_EQ(rtData(state(), *rtRecord(state(), "LONGNA.TXT")), padded("second version"));
  EXPECT_EQ(permanentCount(state()), 1);
  hostFile("LONGNAME.TXT", "third");
  copyFromDos("LONGNAME.TXT", {kEnterKey});
  EXPECT_EQ(rtData(state(), *rtRecord(state(), "LONGNA.TXT")), padded("third"));
  EXPECT_EQ(permanentCount(state()), 1);
}

TEST_F(TransferTest, NoRoomWritesNothingWhateverTheSize) {
  makeImage(imageA_, 1, {{"KEEP.TXT", "keep", 1999, 9, 9}});
  struct Case {
    const char* name;
    uint64_t size;
  } cases[] = {
      {"over.dat", 1590ull * 512},              // more than the free blocks
      {"wrap16.dat", 65537ull * 512},           // 65537 blocks: 1 in 16 bits
      {"wrap32.dat", (1ull << 32) + 512},       // 2^32 + 512 bytes: 1 block in 32 bits
  };
  for (const auto& c : cases) {
    hostFile(c.name, "");
    fs::resize_file(host_ / c.name, c.size);  // sparse
  }
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    copyFromDos(c.name, {kAnyKey});
    EXPECT_EQ(permanentCount(state()), 1);
  }
  EXPECT_TRUE(con().sawText("         мало места на диске!"));
  rereadDiskette();
  EXPECT_EQ(permanentCount(state()), 1);
}

TEST_F(TransferTest, ASourceThatCannotBeOpened) {
  makeImage(imageA_, 1, {});
  fs::create_directory(host_ / "subdir");
  hostFile("gone.txt", "x");
  start();
  for (const char* directory : {"subdir", ".", ".."}) {
    SCOPED_TRACE(directory);
    copyFromDos(directory, {kAnyKey});
    EXPECT_TRUE(con().sawText("     MS-DOS не хочет найти файл."));
    EXPECT_TRUE(con().sawText("      (это каталог, а не файл)"));
  }
  EXPECT_FALSE(con().sawText("      (дурацкое имя файла)"));  // "." and ".." are directories
  toDosPanel();
  dosCursorTo("gone.txt");
  runKeys();
  fs::remove(host_ / "gone.txt");  // removed after it was listed
  con().type({fKey(5), kAnyKey});
  runKeys();
  rereadDiskette();
  EXPECT_EQ(permanentCount(state()), 0);
}

TEST_F(TransferTest, WithoutAReadableDisketteNothingIsCopied) {
  hostFile("file.txt", "x");  // drive A: has no image: the read fails
  start();
  copyFromDos("file.txt", {kAnyKey});
  EXPECT_TRUE(con().sawText("Error reading directory"));
  EXPECT_EQ(con().pending(), 0u);
  EXPECT_FALSE(fs::exists(imageA_));
  EXPECT_EQ(state().panels.activePanel, shell::kDosPanel);
  EXPECT_TRUE(state().panels.rtNeedsRead);
}

TEST_F(TransferTest, HostReadFailureEntersNothing) {
  makeImage(imageA_, 1, {});
  hostFile("source.bin", pattern(3000, 5));
  start();
  host::fileFaults().failReadsAfter = 1024;
  copyFromDos("source.bin", {kAnyKey});
  EXPECT_TRUE(con().sawText("    ошибка при чтении файла MS-DOS"));
  EXPECT_TRUE(con().sawText("         (сдох винчестер?!)"));
  host::resetFileFaults();
  rereadDiskette();
  EXPECT_EQ(permanentCount(state()), 0);
  // The host file was closed: it can be copied at once.
  copyFromDos("source.bin");
  EXPECT_EQ(permanentCount(state()), 1);
}

// Copies to the host that fail at some point: a file that was there before stays as it
// was; a new file keeps what was written.
TEST_F(TransferTest, HostWriteFailuresNeverDestroyTheOldFile) {
  const std::string data = pattern(4 * 512, 6);
  startWithDiskette({{"DATA.BIN", data, 2001, 2, 3}});
  struct Case {
    const char* what;
    int64_t writesAfter;
    int writeError;
    bool failClose;
    const char* message;
  } cases[] = {
      {"write fault", 1024, host::kDosWriteFault, false, "    ошибка при записи файла MS-DOS"},
      {"disk full", 1300, host::kDosDiskFull, false, "         мало места на диске!"},
      {"full at a block edge", 1536, host::kDosDiskFull, false, "         мало места на диске!"},
      {"close fails", -1, 0, true, "  файл MS-DOS почему-то не закрывается"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool existed : {true, false}) {
      fs::remove(host_ / "DATA.BIN");
      if (existed) hostFile("DATA.BIN", "precious");
      host::fileFaults().failWritesAfter = c.writesAfter;
      host::fileFaults().writeError = c.writeError;
      host::fileFaults().failClose = c.failClose;
      copyFromRt("DATA  .BIN", {kAnyKey});
      host::resetFileFaults();
      EXPECT_TRUE(con().sawText(c.message));
      if (existed) {
        EXPECT_EQ(kittest::readFile(host_ / "DATA.BIN"), "precious");
      } else {
        EXPECT_FALSE(fs::exists(host_ / "DATA.BIN"));  // no part of a copy under its name
      }
      EXPECT_TRUE(hiddenLeftovers().empty());
      EXPECT_EQ(con().pending(), 0u);
    }
  }
  EXPECT_TRUE(con().sawText("      (не пишется директория?!)"));
  EXPECT_TRUE(con().sawText("         (сдох винчестер?!)"));
}

// The volume on a scripted diskette, for the diskette failures.
class ScriptedTransferTest : public TransferTest {
 protected:
  void build(const std::vector<ImageFile>& files) {
    diskette::installService(&disk_);
    shell::selectFormat(state().selection, 1, 0);
    fillSelectedVolume(state(), files);
    start();
  }
  // The block ranges [first, end) of the diskette reads since the last clearCalls.
  std::vector<std::pair<int, int>> readRanges() {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : disk_.callsOf(Op::kRead)) {
      const int first = (c.cylinder * 2 + c.head) * 10 + c.sector - 1;
      out.emplace_back(first, first + c.count);
    }
    return out;
  }
  ScriptedDiskette disk_;
};

TEST_F(ScriptedTransferTest, FailedDisketteWriteEntersNothing) {
  build({{"OLD.TXT", "the old contents", 1990, 1, 2}});
  hostFile("OLD.TXT", pattern(5000, 7));
  disk_.failNext(Op::kWrite, 3);  // the first data piece fails all three attempts
  copyFromDos("OLD.TXT", {keyOf('y'), kAnyKey});
  EXPECT_TRUE(con().sawText("    ошибка при записи в RT-11"));
  EXPECT_TRUE(con().sawText("     (дискетка не пишется)"));
  // Read from the diskette again: the old file as it was, nothing new.
  rereadDiskette();
  EXPECT_EQ(permanentCount(state()), 1);
  const volume::Entry* old = rtRecord(state(), "OLD   .TXT");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->length, 1);
  EXPECT_EQ(rtData(state(), *old), padded("the old contents"));
  EXPECT_EQ(volume::rt11Year(old->date), 1990);
}

TEST_F(ScriptedTransferTest, FailedDirectoryWrite) {
  build({});
  hostFile("NEW.TXT", "new");
  con().type(kTabKey);
  runKeys();
  disk_.failOn({Op::kWrite, 0, 0}, 3);  // the side holding the directory segments
  copyFromDos("NEW.TXT", {kAnyKey});
  EXPECT_TRUE(con().sawText("не пишется каталог на дискетке RT-11."));
  EXPECT_EQ(permanentCount(state()), 0);  // the panel shows the diskette as it is
}

TEST_F(ScriptedTransferTest, FailedDisketteReadKeepsAnOldHostFile) {
  build({{"DATA.BIN", pattern(3 * 512, 8), 2003, 3, 3}});
  con().type(kTabKey);
  runKeys();
  hostFile("DATA.BIN", "precious");
  disk_.failNext(Op::kRead, 3);
  copyFromRt("DATA  .BIN", {kAnyKey});
  EXPECT_TRUE(con().sawText("    ошибка при чтении в RT-11"));
  EXPECT_TRUE(con().sawText("     (дискетка не читается)"));
  EXPECT_EQ(kittest::readFile(host_ / "DATA.BIN"), "precious");
  fs::remove(host_ / "DATA.BIN");
  disk_.failNext(Op::kRead, 3);
  copyFromRt("DATA  .BIN", {kAnyKey});
  EXPECT_FALSE(fs::exists(host_ / "DATA.BIN"));  // new: no empty file left in its place
  EXPECT_TRUE(hiddenLeftovers().empty());
}

TEST_F(ScriptedTransferTest, RunsAsLongAsTheTransferBuffer) {
  const std::string data = pattern(100 * 512, 9);
  build({{"HUNDRE.BIN", data, 2020, 2, 2}});
  con().type(kTabKey);
  runKeys();
  const volume::Entry* r = rtRecord(state(), "HUNDRE.BIN");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->start, 14u);
  // Room for 39 blocks and a little more: the buffer gets 39.
  host::memoryService().capFreeBytes(host::memoryService().bytesHeld() + 39 * 512 + 300);
  disk_.clearCalls();
  copyFromRt("HUNDRE.BIN");
  host::memoryService().capFreeBytes(std::nullopt);
  EXPECT_TRUE(kittest::readFile(host_ / "HUNDRE.BIN") == data);
  // Runs [14, 53), [53, 92), [92, 114), each cut at the ends of track sides.
  const std::vector<std::pair<int, int>> expected = {
      {14, 20}, {20, 30}, {30, 40}, {40, 50}, {50, 53}, {53, 60}, {60, 70}, {70, 80},
      {80, 90}, {90, 92}, {92, 100}, {100, 110}, {110, 114}};
  EXPECT_EQ(readRanges(), expected);
  EXPECT_EQ(state().transfer.data, nullptr);  // given back

  // No memory for a buffer at all: a message, nothing copied.
  fs::remove(host_ / "HUNDRE.BIN");
  host::memoryService().capFreeBytes(host::memoryService().bytesHeld() + 100);
  copyFromRt("HUNDRE.BIN", {kAnyKey});
  host::memoryService().capFreeBytes(std::nullopt);
  EXPECT_TRUE(con().sawText("мало памяти!"));
  EXPECT_FALSE(fs::exists(host_ / "HUNDRE.BIN"));
}

class EnterFileTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    shell::setDateSource([] { return shell::CalendarDate{2026, 12, 23}; });
  }
  void TearDown() override {
    shell::setDateSource(nullptr);
    TransferTest::TearDown();
  }
  void enter(const std::string& name, const std::string& start, const std::string& size,
             std::initializer_list<term::Key> answers) {
    con().type(fKey(7));
    con().typeText(name);
    con().type(kEnterKey);
    con().typeText(start);
    con().type(kEnterKey);
    con().typeText(size);
    con().type(kEnterKey);
    for (term::Key k : answers) con().type(k);
    runKeys();
  }
};

TEST_F(EnterFileTest, EntersBlocksAlreadyOnTheDiskette) {
  startWithDiskette({{"FIRST.TXT", "1", 1999, 1, 1}});
  enter("found.dat", "020", "5", {keyOf('y')});
  EXPECT_TRUE(con().sawText("занесение файла в каталог RT11"));
  EXPECT_TRUE(con().sawText("имя файла          found.dat"));
  EXPECT_TRUE(con().sawText("No блока начала    20"));
  EXPECT_TRUE(con().sawText("размер (в блоках)  5"));
  EXPECT_TRUE(con().sawText("     Вы согласны ?(Y/N)"));
  EXPECT_TRUE(con().sawText("проверьте себя:"));
  const volume::Entry* r = rtRecord(state(), "FOUND .DAT");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->start, 20u);
  EXPECT_EQ(r->length, 5);
  EXPECT_EQ(volume::rt11Year(r->date), 2026);
  rereadDiskette();  // on the diskette
  EXPECT_NE(rtRecord(state(), "FOUND .DAT"), nullptr);
}

TEST_F(EnterFileTest, RefusalsEnterNothingAndSayNothing) {
  startWithDiskette({{"FIRST.TXT", "1", 1999, 1, 1}});
  // An existing name and a name with a blank close the window after the name.
  for (const char* name : {"FIRST.TXT", "A B"}) {
    con().type(fKey(7));
    con().typeText(name);
    con().type(kEnterKey);
    runKeys();
    EXPECT_EQ(permanentCount(state()), 1) << name;
  }
  con().type({fKey(7), kEnterKey});  // an empty name
  runKeys();
  enter("NO.DAT", "20", "5", {keyOf('n')});  // not confirmed
  enter("USED.DAT", "14", "1", {keyOf('y')});  // block 14 belongs to FIRST.TXT
  enter("HUGE.DAT", "20", "40000", {keyOf('y')});
  EXPECT_TRUE(con().sawText("размер (в блоках)  -25536"));
  EXPECT_EQ(permanentCount(state()), 1);
  EXPECT_FALSE(con().sawText("press any key ... "));
  rereadDiskette();
  EXPECT_EQ(permanentCount(state()), 1);
}

}  // namespace
