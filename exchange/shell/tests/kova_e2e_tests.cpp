// kova run in tmux as a user runs it, on copies of images in a private folder: the screen
// is read back as text, the images and host files are checked afterwards with the volume
// library and the file system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_files.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "image_diskette.h"
#include "shell_test_support.h"
#include "tmux_driver.h"
#include "volume.h"
#include "shared_folder.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

// A file of an RT-11 image as the volume library reads it.
struct RtFile {
  std::string name;  // without blanks, "README.TXT"
  int start = 0, length = 0;
  int year = 0, month = 0, day = 0;
  std::string data;  // length × 512 bytes
};

// The permanent files of an image read as MY; false when its directory does not read.
bool readImage(const fs::path& image, std::vector<RtFile>* files) {
  files->clear();
  diskette::ImageDiskette& drives = diskette::imageDrives();
  const std::string saved = drives.imagePath(0);
  drives.setImagePath(0, image.string());
  shell::ShellState s;  // a shell of its own, only to read the image
  shell::selectFormat(s.selection, 1, 0);
  bool ok = shell::readDirectory(s) == 0;
  if (ok) {
    for (const volume::Entry& e : s.rtListing.entries) {
      if (!e.isFile()) continue;
      RtFile f;
      f.start = int(e.start);
      f.length = int(e.length);
      f.name = e.name.text();
      f.year = volume::rt11Year(e.date);
      f.month = volume::rt11Month(e.date);
      f.day = volume::rt11Day(e.date);
      f.data.resize(size_t(f.length) * 512);
      if (f.length > 0) shell::readBlocks(s.selection, f.data.data(), f.length, f.start);
      files->push_back(f);
    }
  }
  drives.setImagePath(0, saved);
  return ok;
}

// Enters a file into an image with the volume library.
void addRtFile(const fs::path& image, const std::string& name, const std::string& data) {
  volume::ImageFile device;
  ASSERT_EQ(device.open(image.string()), volume::OpenResult::kOk);
  volume::Volume v(device);
  ASSERT_LE(v.read(), volume::kDirectoryUnderused);
  const uint32_t blocks = uint32_t((data.size() + 511) / 512);
  const volume::Allocation a = v.allocate(volume::FileName::parse(name), blocks);
  ASSERT_TRUE(a.ok());
  std::string padded = data;
  padded.resize(size_t(blocks) * 512);
  ASSERT_EQ(v.writeBlocks(a.start, blocks, padded.data()), volume::IoResult::kOk);
  ASSERT_EQ(v.enter(a, blocks, volume::makeRt11Date(2026, 1, 1)), volume::ChangeResult::kDone);
  ASSERT_EQ(v.commit(), volume::IoResult::kOk);
}

// The length word of the sample's last entry (its empty area of 1581 blocks at 19).
constexpr size_t kSampleEmptyLength = 6 * 512 + 10 + 4 * 14 + 8;

const RtFile* findFile(const std::vector<RtFile>& files, const std::string& name) {
  for (const RtFile& f : files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The local calendar date of a host file's modification time.
std::tm localDate(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  std::tm t{};
  localtime_r(&st.st_mtime, &t);
  return t;
}

class KovaInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KOVA_PROGRAM
    GTEST_SKIP() << "kova is not built in this configuration";
#else
    KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
    host_ = root_ / "host";
    fs::create_directory(host_);
#endif
  }

  // Starts kova in host/ with the given drive images and closes the splash window.
  void startKova(const std::vector<std::string>& args, int rows = 25,
                 const std::string& term = "tmux-256color") {
#ifdef KOVA_PROGRAM
    // Through a shell that reports kova's exit status on the pane: tmux does not always
    // know the status of a pane whose program has just ended.
    std::vector<std::string> argv{"sh", "-c",
                                  beforeKova_ + "\"$0\" \"$@\"; echo \"[kova exit $?]\"",
                                  KOVA_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(tmux_.start(argv, 80, rows, {"LANG=C.UTF-8"}, term, host_.string()))
        << tmux_.lastError();
    ASSERT_TRUE(tmux_.waitForText("press any key")) << tmux_.capture();
    press("Space");
    ASSERT_TRUE(waitGone("press any key")) << tmux_.capture();
#endif
  }

  // One key, then wait until the screen has changed and settled.
  void press(const std::string& key) { ASSERT_TRUE(tmux_.pressAndSettle(key)); }
  void type(const std::string& text) {
    for (char ch : text) press(std::string(1, ch));
  }
  bool waitGone(const std::string& text) {
    for (int i = 0; i < 250; ++i) {
      if (tmux_.capture().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Moves the DOS cursor to the entry whose line holds `name` (the DOS panel is active and
  // its cursor on the first entry).
  void moveDosCursorTo(int index) {
    for (int i = 0; i < index; ++i) press("Down");
  }
  // kova's exit status as the shell around it reports it.
  std::optional<int> exitStatus() {
    const std::string mark = "[kova exit ";
    if (!tmux_.waitForText(mark)) return std::nullopt;
    const std::string screen = tmux_.capture(true);
    return std::atoi(screen.c_str() + screen.find(mark) + mark.size());
  }
  void quit() {
    press("q");
    auto status = exitStatus();
    ASSERT_TRUE(status.has_value()) << tmux_.capture();
    EXPECT_EQ(*status, 0);
  }
  fs::path copyImage(const fs::path& from, const std::string& as) {
    fs::path to = root_ / as;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
  }
  fs::path sample() {
#ifdef SAMPLE_DISKETTE
    return SAMPLE_DISKETTE;
#else
    return {};
#endif
  }

  tmuxtest::TmuxSession tmux_;
  kittest::ScratchFolder root_{"kova_e2e"};
  fs::path host_;
  std::string beforeKova_;  // shell commands run before kova in its pane
};

TEST_F(KovaInTmux, TabToARealVolumeAndPageThroughIt) {
  const fs::path fixtures = kittest::sharedFolder() / "fixtures";
  KIT_NEED_SHARED(fixtures / "rt11" / "turbo.dsk");
  copyImage(fixtures / "rt11" / "turbo.dsk", "a.dsk");
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("30 files 935 blocks; 647 free")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("SWAP  .SYS   26"), std::string::npos);
  press("NPage");
  press("NPage");  // the second page scrolls the list
  EXPECT_EQ(tmux_.capture().find("SWAP  .SYS"), std::string::npos) << tmux_.capture();
  press("End");
  EXPECT_NE(tmux_.capture().find("<unused>    638             962"), std::string::npos)
      << tmux_.capture();
  press("Home");
  EXPECT_NE(tmux_.capture().find("SWAP  .SYS   26"), std::string::npos);
  quit();
}

TEST_F(KovaInTmux, AnRk05DiskOpensAsAPlainImage) {
  const fs::path packed = kittest::sharedFolder() / "fixtures" / "rt11" / "rt11v4.rk05.zst";
  KIT_NEED_SHARED(packed);
  const fs::path image = root_ / "rk05.dsk";
  const std::string unpack = "zstd -q -dc '" + packed.string() + "' > '" + image.string() + "'";
  KIT_NEED_TOOL(std::system(unpack.c_str()) == 0, "zstd cannot unpack the RK05 image");
  startKova({"../rk05.dsk"});
  ASSERT_TRUE(tmux_.waitForText(" IMG")) << tmux_.capture();
  press("Tab");
  // RT-11 gives an RK05 4800 of its 4872 blocks: the note that the directory describes less.
  ASSERT_TRUE(tmux_.waitForText("меньший чем емкость тома.")) << tmux_.capture();
  press("Space");
  ASSERT_TRUE(tmux_.waitForText("117 files 3312 blocks; 1450 free")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("SWAP  .SYS   25  1-Feb-82"), std::string::npos)
      << tmux_.capture();
  quit();
}

TEST_F(KovaInTmux, MarkByPatternCopyTheGroupAndViewAFile) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("+");
  ASSERT_TRUE(tmux_.waitForText("шаблон имени")) << tmux_.capture();
  type("*.TXT");  // replaces the proposed *.*
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("помечено: файлов 3, блоков 4")) << tmux_.capture();
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("копировать помеченные файлы (3)?")) << tmux_.capture();
  press("y");
  ASSERT_TRUE(tmux_.waitForText("NOTES   .TXT")) << tmux_.capture();
  // The marks are gone: the status line counts the files again.
  EXPECT_NE(tmux_.capture().find("4 files 5 blocks; 1581 free"), std::string::npos) << tmux_.capture();
  for (const char* name : {"README.TXT", "KEYS.TXT", "NOTES.TXT"}) {
    const RtFile* f = findFile(files, name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(kittest::readFile(host_ / name), f->data) << name;
    const std::tm date = localDate(host_ / name);
    EXPECT_EQ(date.tm_year + 1900, f->year) << name;
    EXPECT_EQ(date.tm_mon + 1, f->month) << name;
    EXPECT_EQ(date.tm_mday, f->day) << name;
  }
  EXPECT_FALSE(fs::exists(host_ / "HELLO.MAC"));
  // F3 on the first file and back.
  const std::string panels = tmux_.capture();
  press("F3");
  ASSERT_TRUE(tmux_.waitForText("Кодировка KOI-7")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("THIS IS THE SAMPLE DISKETTE"), std::string::npos);
  press("Escape");
  ASSERT_TRUE(waitGone("Кодировка KOI-7")) << tmux_.capture();
  EXPECT_EQ(tmux_.capture(), panels);
  quit();
}

TEST_F(KovaInTmux, CopyToTheHostAndBackUnderANewNameKeepsBytesAndDates) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  std::vector<RtFile> before;
  ASSERT_TRUE(readImage(image, &before));
  const RtFile* readme = findFile(before, "README.TXT");
  ASSERT_NE(readme, nullptr);

  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("F5");  // README.TXT, the first entry, to the host
  ASSERT_TRUE(tmux_.waitForText("README  .TXT")) << tmux_.capture();
  ASSERT_EQ(kittest::readFile(host_ / "README.TXT"), readme->data);
  std::tm date = localDate(host_ / "README.TXT");
  EXPECT_EQ(date.tm_year + 1900, 1989);
  EXPECT_EQ(date.tm_mon + 1, 4);
  EXPECT_EQ(date.tm_mday, 12);

  // The user renames it on the host; kova reads the host directory again and copies it.
  fs::rename(host_ / "README.TXT", host_ / "BACK.TXT");
  press("Tab");
  press("r");
  ASSERT_TRUE(tmux_.waitForText("BACK    .TXT")) << tmux_.capture();
  moveDosCursorTo(2);  // ".", "..", BACK.TXT
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("BACK  .TXT")) << tmux_.capture();
  quit();

  std::vector<RtFile> after;
  ASSERT_TRUE(readImage(image, &after));
  const RtFile* back = findFile(after, "BACK.TXT");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->data, readme->data);
  EXPECT_EQ(back->year, 1989);
  EXPECT_EQ(back->month, 4);
  EXPECT_EQ(back->day, 12);
  EXPECT_NE(findFile(after, "README.TXT"), nullptr);
}

TEST_F(KovaInTmux, DeletionReachesTheDisketteWithTheNextCopy) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  kittest::writeFile(host_ / "NEW.TXT", "new file\n");
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("F8");  // README.TXT
  ASSERT_TRUE(tmux_.waitForText("3 files")) << tmux_.capture();
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  EXPECT_NE(findFile(files, "README.TXT"), nullptr) << "F8 alone wrote the diskette";
  press("Tab");
  moveDosCursorTo(2);  // ".", "..", NEW.TXT
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("NEW   .TXT")) << tmux_.capture();
  quit();
  ASSERT_TRUE(readImage(image, &files));
  EXPECT_EQ(findFile(files, "README.TXT"), nullptr);
  ASSERT_NE(findFile(files, "NEW.TXT"), nullptr);
  EXPECT_EQ(findFile(files, "NEW.TXT")->data.substr(0, 9), "new file\n");
}

// Under a file-size limit a copy to the host that passes it fails as a full disk does:
// kova says so and goes on; the block that fitted is kept under the name (no file of that
// name was there) and no hidden file is left.
TEST_F(KovaInTmux, CopyPastTheFileSizeLimitFailsAndLeavesNothing) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  copyImage(sample(), "a.dsk");
  beforeKova_ = "ulimit -f 1; ";  // 512 bytes: KEYS.TXT has two blocks
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("Down");
  press("Down");  // README.TXT, HELLO.MAC, KEYS.TXT
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("файл MS-DOS вырос больше дозволенного")) << tmux_.capture();
  press("Space");
  // No part of the copy under its name, nor a hidden one.
  EXPECT_TRUE(fs::is_empty(host_)) << fs::directory_iterator(host_)->path();
  press("Up");
  press("F5");  // HELLO.MAC, one block, fits
  ASSERT_TRUE(tmux_.waitForText("HELLO   .MAC")) << tmux_.capture();
  quit();
  EXPECT_TRUE(fs::exists(host_ / "HELLO.MAC"));
}

// An RT-11 file named as the open image (A.DSK holding A.DSK, kova started without
// arguments) is not copied over the image: the copy is refused and says why.
TEST_F(KovaInTmux, CopyToTheHostNeverReplacesTheDriveImage) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::copy_file(sample(), host_ / "A.DSK");
  addRtFile(host_ / "A.DSK", "A.DSK", "an image inside");
  const std::string before = kittest::readFile(host_ / "A.DSK");
  startKova({});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("5 files")) << tmux_.capture();
  for (int i = 0; i < 4; ++i) press("Down");  // README, HELLO, KEYS, NOTES, A.DSK
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("(файл занят: это образ дискетки)")) << tmux_.capture();
  press("Space");
  quit();
  EXPECT_EQ(kittest::readFile(host_ / "A.DSK"), before);
  for (const auto& entry : fs::directory_iterator(host_))
    EXPECT_EQ(entry.path().filename(), "A.DSK");
}

// A FIFO never blocks kova: as an image it is a drive without a diskette, put in place of
// a listed host file it cannot be opened; both say so at once and keys go on working.
TEST_F(KovaInTmux, FifoAsTheImageIsADriveWithoutDiskette) {
  ASSERT_EQ(mkfifo((root_ / "fifo.dsk").c_str(), 0666), 0);
  startKova({"../fifo.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("Error reading directory")) << tmux_.capture();
  press("Space");
  quit();
}

TEST_F(KovaInTmux, FifoInPlaceOfAHostFileIsRefusedAtOnce) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  copyImage(sample(), "a.dsk");
  kittest::writeFile(host_ / "X.TXT", "a file\n");
  startKova({"../a.dsk"});
  fs::remove(host_ / "X.TXT");
  ASSERT_EQ(mkfifo((host_ / "X.TXT").c_str(), 0666), 0);
  moveDosCursorTo(2);  // ".", "..", X.TXT as listed before
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("MS-DOS не хочет найти файл.")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("(это не файл, а канал или устройство)"), std::string::npos);
  press("Space");
  quit();
}

// An image its owner may not write is a write-protected diskette, for root too: neither
// Init nor a copy changes it, and they say so.
TEST_F(KovaInTmux, ReadOnlyImageIsWriteProtected) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = kittest::readFile(image);
  kittest::writeFile(host_ / "NEW.TXT", "new\n");
  startKova({"../a.dsk"});
  moveDosCursorTo(2);
  press("F5");  // refused before a block is written
  ASSERT_TRUE(tmux_.waitForText("менять на ней ничего нельзя.")) << tmux_.capture();
  press("Space");
  press("Tab");
  press("F8");  // refused at once, not when the deletion would be written
  ASSERT_TRUE(tmux_.waitForText("менять на ней ничего нельзя.")) << tmux_.capture();
  press("Space");
  EXPECT_NE(tmux_.capture().find("4 files"), std::string::npos);
  press("F10");
  ASSERT_TRUE(tmux_.waitForText("Вы хотите инициализировать дискетку?")) << tmux_.capture();
  press("Enter");
  press("Enter");
  press("Enter");
  // The failure says why.
  ASSERT_TRUE(tmux_.waitForText("дискетка защищена от записи.")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("Инициализация не удалась"), std::string::npos);
  press("Space");
  quit();
  EXPECT_EQ(kittest::readFile(image), before);
}

// A protected file stays: F8 says so in a message window, and Q writes nothing.
TEST_F(KovaInTmux, F8RefusesAProtectedFile) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  {
    volume::ImageFile device;
    ASSERT_EQ(device.open(image.string()), volume::OpenResult::kOk);
    volume::Volume v(device);
    ASSERT_EQ(v.read(), volume::kDirectoryExact);
    ASSERT_EQ(v.setProtected(volume::FileName::parse("README.TXT"), true),
              volume::ChangeResult::kDone);
    ASSERT_EQ(v.commit(), volume::IoResult::kOk);
  }
  const std::string before = kittest::readFile(image);
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("F8");  // README.TXT, the first file
  ASSERT_TRUE(tmux_.waitForText("удалять его нельзя.")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("README.TXT  защищен:"), std::string::npos) << tmux_.capture();
  press("Space");
  EXPECT_NE(tmux_.capture().find("4 files"), std::string::npos) << tmux_.capture();
  quit();
  EXPECT_EQ(kittest::readFile(image), before);
}

// A deletion the panel shows is written when kova ends; when it cannot be, Q says so and
// stays, and a second Q ends kova all the same.
TEST_F(KovaInTmux, QuitWritesTheDeletionFirst) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("F8");  // README.TXT
  ASSERT_TRUE(tmux_.waitForText("3 files")) << tmux_.capture();
  quit();
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  EXPECT_EQ(findFile(files, "README.TXT"), nullptr);
  EXPECT_EQ(files.size(), 3u);
}

// Ended by a signal while it waits for a key (closing its window sends SIGHUP), at the
// panels or in the help window, kova writes the deletion first, and ends as the signal says.
class KovaEndedBySignal : public KovaInTmux, public ::testing::WithParamInterface<int> {};

TEST_P(KovaEndedBySignal, WritesTheDeletionFirst) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  const int sig = GetParam();
  fs::path image = copyImage(sample(), "a.dsk");
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("F8");  // README.TXT
  ASSERT_TRUE(tmux_.waitForText("3 files")) << tmux_.capture();
  if (sig == SIGHUP) press("F1");
  // kova is the child of the shell in the pane.
  const std::string pane = std::to_string(tmux_.panePid());
  const std::string children = kittest::readFile("/proc/" + pane + "/task/" + pane + "/children");
  const int kova = std::atoi(children.c_str());
  ASSERT_GT(kova, 0) << children;
  ASSERT_EQ(kill(kova, sig), 0);
  EXPECT_EQ(exitStatus(), 128 + sig);
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  EXPECT_EQ(findFile(files, "README.TXT"), nullptr);
  EXPECT_EQ(files.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Signals, KovaEndedBySignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(KovaInTmux, QuitSaysSoWhenTheDeletionCannotBeWritten) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  const std::string before = kittest::readFile(image);
  startKova({"../a.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files")) << tmux_.capture();
  press("F8");
  ASSERT_TRUE(tmux_.waitForText("3 files")) << tmux_.capture();
  // The image becomes write-protected after the deletion (a write-protected image refuses
  // F8 itself).
  fs::permissions(image, fs::perms::owner_read);
  press("q");
  ASSERT_TRUE(tmux_.waitForText("удаленные файлы остались на ней.")) << tmux_.capture();
  press("Space");
  EXPECT_NE(tmux_.capture().find("3 files"), std::string::npos) << "kova stayed";
  quit();
  EXPECT_EQ(kittest::readFile(image), before);
}

// A directory that describes more blocks than the diskette, or whose running block total
// wraps past 65535, is listed and copied from, never changed. `length` replaces the
// sample's empty area of 1581 blocks.
class KovaOnABadDirectory : public KovaInTmux, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(KovaOnABadDirectory, RefusesChangesAndCopiesOut) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  const uint16_t length = GetParam();
  fs::path image = copyImage(sample(), "a.dsk");
  std::string bytes = kittest::readFile(image);
  ASSERT_EQ(uint8_t(bytes[kSampleEmptyLength]) | uint8_t(bytes[kSampleEmptyLength + 1]) << 8,
            1581);
  bytes[kSampleEmptyLength] = char(length & 0xFF);
  bytes[kSampleEmptyLength + 1] = char(length >> 8);
  kittest::writeFile(image, bytes);
  kittest::writeFile(host_ / "NEW.TXT", "new\n");
  startKova({"../a.dsk"});
  press("Tab");
  // The note: more blocks than the diskette has, also when the total wrapped to fewer.
  ASSERT_TRUE(tmux_.waitForText("больший чем емкость тома.")) << tmux_.capture();
  press("Space");
  ASSERT_TRUE(tmux_.waitForText("README.TXT")) << tmux_.capture();
  press("F5");  // out: still works
  press("F8");
  ASSERT_TRUE(tmux_.waitForText("менять нельзя, копировать с нее можно.")) << tmux_.capture();
  press("Space");
  press("Tab");
  moveDosCursorTo(2);  // ".", "..", NEW.TXT, README.TXT
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("менять нельзя, копировать с нее можно.")) << tmux_.capture();
  press("Space");
  ASSERT_TRUE(tmux_.waitForText("RT11:")) << tmux_.capture();  // read again: the note again
  press("Space");
  quit();
  EXPECT_EQ(kittest::readFile(image), bytes);
  EXPECT_TRUE(fs::exists(host_ / "README.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, KovaOnABadDirectory,
                         ::testing::Values(uint16_t(1700), uint16_t(65530)),
                         [](const auto& info) {
                           return info.param == 1700 ? std::string("describes_more")
                                                     : std::string("wraps");
                         });

TEST_F(KovaInTmux, FormatOnAMissingImageMakesAnEmptyDiskette) {
  startKova({"../fresh.dsk"});
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("Error reading directory")) << tmux_.capture();
  press("Space");
  press("F9");
  ASSERT_TRUE(tmux_.waitForText("Вы что, хотите форматировать дискетку?")) << tmux_.capture();
  press("y");
  ASSERT_TRUE(tmux_.waitForText("устройство для RT-11")) << tmux_.capture();
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("формат дискеты RT-11")) << tmux_.capture();
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("0 files 0 blocks; 1586 free", 20000)) << tmux_.capture();
  quit();
  EXPECT_EQ(fs::file_size(root_ / "fresh.dsk"), 1600u * 512u);
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(root_ / "fresh.dsk", &files));
  EXPECT_TRUE(files.empty());
}

TEST_F(KovaInTmux, InitialiseEmptiesTheDirectory) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  startKova({"../a.dsk"});
  press("F10");
  ASSERT_TRUE(tmux_.waitForText("Вы хотите инициализировать дискетку?")) << tmux_.capture();
  press("Enter");
  press("Enter");
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("0 files 0 blocks; 1586 free")) << tmux_.capture();
  quit();
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  EXPECT_TRUE(files.empty());
}

TEST_F(KovaInTmux, LongAndBlankHostNamesBecomeRt11Names) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  kittest::writeFile(host_ / "longfilename.text", std::string(1000, 'L'));
  kittest::writeFile(host_ / "my file.txt", "blank in the name");
  kittest::setFileDate(host_ / "longfilename.text", 2026, 3, 5);
  startKova({"../a.dsk"});
  ASSERT_TRUE(tmux_.waitForText("longfilenam~")) << tmux_.capture();
  moveDosCursorTo(2);  // ".", "..", "longfilename.text", "my file.txt"
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("LONGFI.TEX")) << tmux_.capture();
  press("Down");
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("MY FIL.TXT")) << tmux_.capture();
  quit();
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  const RtFile* longName = findFile(files, "LONGFI.TEX");
  ASSERT_NE(longName, nullptr);
  EXPECT_EQ(longName->length, 2);
  EXPECT_EQ(longName->data, std::string(1000, 'L') + std::string(24, '\0'));
  EXPECT_EQ(longName->year, 2026);
  EXPECT_EQ(longName->month, 3);
  EXPECT_EQ(longName->day, 5);
  bool blankName = false;
  for (const RtFile& f : files) blankName |= f.data.substr(0, 17) == "blank in the name";
  EXPECT_TRUE(blankName);
}

TEST_F(KovaInTmux, NoRoomAndOverwrite) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  fs::path image = copyImage(sample(), "a.dsk");
  kittest::writeFile(host_ / "BIG.DAT", std::string(1582 * 512, 'B'));  // one block more than is free
  kittest::writeFile(host_ / "README.TXT", "replaced\n");
  const std::string imageBefore = kittest::readFile(image);
  startKova({"../a.dsk"});
  moveDosCursorTo(2);  // ".", "..", BIG.DAT, README.TXT
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("мало места на диске!")) << tmux_.capture();
  press("Space");
  EXPECT_EQ(kittest::readFile(image), imageBefore);

  press("Down");
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("файл  README.TXT перезаписать?")) << tmux_.capture();
  press("n");
  EXPECT_EQ(kittest::readFile(image), imageBefore);
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("перезаписать?")) << tmux_.capture();
  press("y");
  ASSERT_TRUE(waitGone("перезаписать?")) << tmux_.capture();
  quit();
  std::vector<RtFile> files;
  ASSERT_TRUE(readImage(image, &files));
  ASSERT_NE(findFile(files, "README.TXT"), nullptr);
  EXPECT_EQ(findFile(files, "README.TXT")->data.substr(0, 9), "replaced\n");
  int copies = 0;
  for (const RtFile& f : files) copies += f.name == "README.TXT";
  EXPECT_EQ(copies, 1);
}

TEST_F(KovaInTmux, MonochromeTerminalOfTwentyFourRows) {
  if (sample().empty() || !fs::exists(sample())) GTEST_SKIP() << "no sample diskette";
  copyImage(sample(), "a.dsk");
  startKova({"../a.dsk"}, 24, "vt100");
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("4 files 5 blocks; 1581 free")) << tmux_.capture();
  std::vector<std::string> rows;
  const std::string screen = tmux_.capture();
  for (size_t at = 0, next; (next = screen.find('\n', at)) != std::string::npos; at = next + 1)
    rows.push_back(screen.substr(at, next - at));
  ASSERT_GE(rows.size(), 24u);
  EXPECT_NE(rows[21].find("4 files"), std::string::npos);  // the status line on row R-2
  EXPECT_NE(rows[23].find(" 1Help 2Menu"), std::string::npos);
  // Without colours the cursor bar is reverse video.
  EXPECT_NE(tmux_.captureWithAttributes().find("\x1b[7mREADME.TXT    1 12-Apr-89    14"),
            std::string::npos);
  quit();
}

TEST_F(KovaInTmux, QuitRestoresTheTerminalAndPrintsTheBanner) {
  startKova({"../a.dsk"});
  press("M-q");
  auto status = exitStatus();
  ASSERT_TRUE(status.has_value()) << tmux_.capture();
  EXPECT_EQ(*status, 0);
  const std::string screen = tmux_.capture(true);
  EXPECT_NE(screen.find("KOVA V1.00\n" + std::string(53, '_') +
                        "\n  Обмен с дискетами DZ, MY, MZ\n       для микроЭВМ\n"
                        "ЭЛЕКТРОНИКА-85, ДВК и УКНЦ МС0511\n       под ОС RT-11\n" +
                        std::string(53, '_')),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("╔"), std::string::npos) << "the panels stayed on the screen";
}

TEST_F(KovaInTmux, CommandLine) {
#ifdef KOVA_PROGRAM
  // In a session of its own: without a controlling terminal even when the tests run in one
  // (else kova without a terminal on its standard input would open /dev/tty and wait).
  auto run = [](const std::string& args) {
    std::string cmd = "setsid -w " + std::string(KOVA_PROGRAM) + " " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    return std::make_pair(WEXITSTATUS(status), out);
  };
  auto [helpCode, help] = run("--help");
  EXPECT_EQ(helpCode, 0);
  EXPECT_NE(help.find("Usage: kova [IMAGE-A [IMAGE-B]]"), std::string::npos);
  auto [versionCode, version] = run("--version");
  EXPECT_EQ(versionCode, 0);
  EXPECT_EQ(version.rfind("kova ", 0), 0u);
  auto [badCode, bad] = run("--colour");
  EXPECT_EQ(badCode, 2);
  auto [manyCode, many] = run("a b c");
  EXPECT_EQ(manyCode, 2);
  auto [ttyCode, tty] = run("< /dev/null");
  EXPECT_EQ(ttyCode, 1);
#endif
}

}  // namespace
}  // namespace shelltest
