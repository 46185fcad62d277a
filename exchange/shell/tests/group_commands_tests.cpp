// F5 and F8 on marked files: forty files each way with their bytes and dates, deleting a
// group on both sides, and Esc in the middle of a group copy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "command_keys.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "dos_files.h"
#include "formats.h"
#include "marks.h"
#include "open_device.h"
#include "panels.h"
#include "host_files.h"
#include "shell_test_support.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using shell::kDosPanel;
using shell::kRtPanel;

using namespace keys;

// File k of a group: its name, bytes (0 to a few blocks, not whole blocks) and date.
std::string groupName(int k) { return "F" + std::to_string(k) + ".DAT"; }
std::string groupData(int k) {
  std::string s(size_t(k * 97 % 1500), '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char((i * 31 + size_t(k) * 7) & 0xFF);
  return s;
}
int groupYear(int k) { return 1981 + 2 * k; }  // past 2003 too, with the age bits
int groupMonth(int k) { return 1 + k % 12; }
int groupDay(int k) { return 1 + k % 28; }

std::string padded(std::string s) {
  s.resize((s.size() + 511) / 512 * 512, '\0');
  return s;
}

const volume::Entry* rtRecord(const shell::ShellState& state, const std::string& name) {
  return listedRtFile(state, name);
}

std::vector<std::string> hiddenLeftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
  }
  return out;
}

class GroupTest : public ShellTest {
 protected:
  void TearDown() override {
    host::resetFileFaults();
    ShellTest::TearDown();
  }
  void fortyOnTheDiskette() {
    std::vector<ImageFile> files;
    for (int k = 0; k < 40; ++k) {
      files.push_back({groupName(k), groupData(k), groupYear(k), groupMonth(k), groupDay(k)});
    }
    makeImage(imageA_, 1, files);
  }
  void markAll() {
    con().type(kPlus);
    con().type(kEnter);  // "*.*"
    runKeys();
  }
};

TEST_F(GroupTest, FortyFilesToTheHostWithBytesAndDates) {
  fortyOnTheDiskette();
  start();
  con().type(kTab);
  runKeys();
  markAll();
  EXPECT_EQ(shell::markTotals(state(), kRtPanel).files, 40);
  con().type({fKey(5), keyOf('y')});
  runKeys();
  EXPECT_TRUE(con().sawText("копировать помеченные файлы (40)?"));
  for (int k = 0; k < 40; ++k) {
    const fs::path p = host_ / groupName(k);
    ASSERT_TRUE(fs::exists(p)) << k;
    EXPECT_EQ(kittest::readFile(p), padded(groupData(k))) << k;
    EXPECT_EQ(hostDate(p).date, host::makeDosDate(groupYear(k), groupMonth(k), groupDay(k))) << k;
  }
  EXPECT_TRUE(shell::markedEntries(state(), kRtPanel).empty());
  EXPECT_EQ(state().panels.panel[kDosPanel].count, 42);
  EXPECT_TRUE(hiddenLeftovers(host_).empty());
}

TEST_F(GroupTest, FortyFilesToTheDisketteWithBytesAndDates) {
  makeImage(imageA_, 1, {});
  fs::create_directory(host_ / "SUBDIR");  // directories are not marked
  for (int k = 0; k < 40; ++k) {
    hostFile(groupName(k), groupData(k));
    setModified(host_ / groupName(k), 1985 + k, groupMonth(k), groupDay(k));
  }
  start();
  markAll();
  EXPECT_EQ(shell::markTotals(state(), kDosPanel).files, 40);
  con().type({fKey(5), keyOf('y')});
  runKeys();
  EXPECT_TRUE(shell::markedEntries(state(), kDosPanel).empty());
  // What the diskette holds, read again.
  con().type({kTab, keyOf('r')});
  runKeys();
  EXPECT_EQ(state().rtListing.totals.files, 40);
  for (int k = 0; k < 40; ++k) {
    const volume::Entry* r = rtRecord(state(), groupName(k));
    ASSERT_NE(r, nullptr) << k;
    std::string data(size_t(r->length) * 512, '\0');
    ASSERT_EQ(shell::readBlocks(state().selection, data.data(), int(r->length), int(r->start)), 0);
    EXPECT_EQ(data, padded(groupData(k))) << k;
    EXPECT_EQ(volume::rt11Year(r->date), 1985 + k) << k;
    EXPECT_EQ(volume::rt11Month(r->date), groupMonth(k)) << k;
    EXPECT_EQ(volume::rt11Day(r->date), groupDay(k)) << k;
  }
}

TEST_F(GroupTest, EscBetweenFilesStopsAndLeavesWholeFilesOnly) {
  fortyOnTheDiskette();
  start();
  con().type(kTab);
  runKeys();
  markAll();
  con().type({fKey(5), keyOf('y')});
  con().typeDuring(kEsc, 12);
  runKeys();
  int copied = 0;
  for (int k = 0; k < 40; ++k) {
    const fs::path p = host_ / groupName(k);
    if (!fs::exists(p)) continue;
    ++copied;
    EXPECT_EQ(k, copied - 1) << "copied in listing order";
    EXPECT_EQ(kittest::readFile(p), padded(groupData(k))) << k;
  }
  EXPECT_GT(copied, 0);
  EXPECT_LT(copied, 40);
  // The Esc was taken with the window naming the last file copied.
  EXPECT_TRUE(con().sawText(groupName(copied - 1))) << copied;
  EXPECT_TRUE(con().sawText("файл " + std::to_string(copied) + " из 40")) << copied;
  EXPECT_TRUE(hiddenLeftovers(host_).empty());
  EXPECT_TRUE(shell::markedEntries(state(), kRtPanel).empty());
}

TEST_F(GroupTest, AFailureShowsItsMessageAndStopsTheGroup) {
  fortyOnTheDiskette();
  start();
  con().type(kTab);
  runKeys();
  markAll();
  // F0 is empty, F1 .. F3 take a block each: the fourth file's block does not go.
  host::fileFaults().failWritesAfter = 2 * 512 + 100;
  con().type({fKey(5), keyOf('y'), keyOf(' ')});
  runKeys();
  EXPECT_TRUE(con().sawText("мало места на диске!"));  // part of a block went
  for (int k = 0; k < 3; ++k) EXPECT_EQ(kittest::readFile(host_ / groupName(k)), padded(groupData(k))) << k;
  for (int k = 4; k < 40; ++k) EXPECT_FALSE(fs::exists(host_ / groupName(k))) << k;
  EXPECT_TRUE(hiddenLeftovers(host_).empty());
}

TEST_F(GroupTest, NoToTheQuestionCopiesNothingAndKeepsTheMarks) {
  fortyOnTheDiskette();
  start();
  con().type(kTab);
  runKeys();
  markAll();
  con().type({fKey(5), keyOf('n')});
  runKeys();
  EXPECT_FALSE(fs::exists(host_ / groupName(0)));
  EXPECT_EQ(shell::markTotals(state(), kRtPanel).files, 40);
}

// A group copy to the diskette meeting files of its names. Host files in listing order;
// F0..F3 are on the diskette already. `after`: what the diskette holds then, per host
// file: N the host's bytes, O the old file, - nothing.
struct OverwriteCase {
  std::vector<term::Key> answers;
  const char* after;
};

class GroupOverwriteTest : public GroupTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(GroupOverwriteTest, AnswersForOneFileForAllOfThemOrStopTheGroup) {
  const std::vector<std::string> names = {"A.NEW", "F0.DAT", "F1.DAT", "F2.DAT", "F3.DAT",
                                          "Z.NEW"};
  std::vector<ImageFile> old;
  for (int k = 0; k < 4; ++k) old.push_back({"F" + std::to_string(k) + ".DAT", "old", 1990, 1, 1});
  makeImage(imageA_, 1, old);
  for (const std::string& n : names) hostFile(n, "new " + n);
  start();
  markAll();
  con().type({fKey(5), keyOf('y')});
  for (term::Key k : GetParam().answers) con().type(k);  // a question too many ends the script
  runKeys();
  EXPECT_TRUE(con().sawText("A - да, и все следующие тоже;"));
  con().type({kTab, keyOf('r')});
  runKeys();
  for (size_t k = 0; k < names.size(); ++k) {
    const volume::Entry* r = rtRecord(state(), names[k]);
    const char want = GetParam().after[k];
    ASSERT_EQ(r != nullptr, want != '-') << names[k];
    if (!r) continue;
    std::string data(size_t(r->length) * 512, '\0');
    ASSERT_EQ(shell::readBlocks(state().selection, data.data(), int(r->length), int(r->start)), 0);
    EXPECT_EQ(data, padded(want == 'N' ? "new " + names[k] : "old")) << names[k];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GroupOverwriteTest,
    ::testing::Values(OverwriteCase{{keyOf('n'), keyOf('y'), keyOf('a')}, "NONNNN"},  // F3 not asked
                      OverwriteCase{{kEnter, keyOf('s')}, "NNOOON"},  // F2, F3 not asked
                      OverwriteCase{{keyOf('y'), kEsc}, "NNOOO-"}));   // nothing after F1

TEST_F(GroupTest, GroupDeleteOnBothSides) {
  makeImage(imageA_, 1, {{"A.TXT", "a", 1990, 1, 1}, {"B.MAC", "b", 1990, 1, 1},
                         {"C.TXT", "c", 1990, 1, 1}});
  hostFile("x1.txt", "1");
  hostFile("x2.txt", "2");
  hostFile("x3.txt", "3");
  hostFile("y.txt", "y");
  chmod((host_ / "x2.txt").c_str(), 0444);  // read-only: will not go
  start();
  con().type(kTab);
  runKeys();
  con().type(kPlus);
  for (int i = 0; i < 3; ++i) con().type(kBackspace);
  con().typeText("*.TXT");
  con().type({kEnter, fKey(8), keyOf('y')});
  runKeys();
  EXPECT_TRUE(con().sawText("удалить помеченные файлы (2)?"));
  EXPECT_EQ(state().rtListing.totals.files, 1);
  EXPECT_EQ(textAt(scr(), 5, 4, 10), "B     .MAC");
  EXPECT_TRUE(shell::markedEntries(state(), kRtPanel).empty());

  // Host: x1 goes, x2 refuses and stops the group, x3 stays.
  con().type({kTab, kPlus});
  for (int i = 0; i < 3; ++i) con().type(kBackspace);
  con().typeText("x*.*");
  con().type({kEnter, fKey(8), keyOf('y'), keyOf(' ')});
  runKeys();
  EXPECT_TRUE(con().sawText("не удаляется файл"));
  EXPECT_FALSE(fs::exists(host_ / "x1.txt"));
  EXPECT_TRUE(fs::exists(host_ / "x2.txt"));
  EXPECT_TRUE(fs::exists(host_ / "x3.txt"));
  EXPECT_TRUE(fs::exists(host_ / "y.txt"));
  EXPECT_TRUE(shell::markedEntries(state(), kDosPanel).empty());
}

// A protected file among the marked ones keeps every one of them, as rt11 rm does; the
// marks stay for another try.
TEST_F(GroupTest, AProtectedFileInTheGroupKeepsTheWholeGroup) {
  makeImage(imageA_, 1, {{"A.TXT", "a", 1990, 1, 1}, {"B.TXT", "b", 1990, 1, 1},
                         {"C.TXT", "c", 1990, 1, 1}});
  {
    std::unique_ptr<volume::BlockDevice> device;
    ASSERT_EQ(volume::openImageDevice(volume::kFormatMY, imageA_.string(), true, &device),
              volume::OpenResult::kOk);
    volume::Volume v(*device);
    ASSERT_EQ(v.read(), volume::kDirectoryExact);
    ASSERT_EQ(v.setProtected(volume::FileName::parse("B.TXT"), true), volume::ChangeResult::kDone);
    ASSERT_EQ(v.commit(), volume::IoResult::kOk);
  }
  start();
  con().type({kTab, kPlus});
  con().typeText("*.TXT");
  con().type({kEnter, fKey(8), keyOf('y'), keyOf(' ')});
  EXPECT_TRUE(runAndSee("файл  B.TXT  защищен:"));
  EXPECT_EQ(state().rtListing.totals.files, 3);
  EXPECT_FALSE(state().volume->hasUnwrittenChanges());
  EXPECT_EQ(shell::markedEntries(state(), kRtPanel), (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace shelltest
