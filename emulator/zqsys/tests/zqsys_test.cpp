// zqsys on small volumes built here: the boot it writes, the monitor it chooses, and the
// failures, after which the image is byte for byte what it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bootable.h"
#include "host_files.h"
#include "media.h"
#include "radix50.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

uint16_t word(const std::vector<uint8_t>& bytes, size_t offset) {
  return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}
void setWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

constexpr uint16_t kRadixBot = 07354;

// A monitor file of eight blocks: its blocks 1-4 are a secondary bootstrap with ^RBOT for
// the unit, the SYSGEN word and the handler suffix; every other byte tells its place.
std::vector<uint8_t> monitorFile(uint16_t sysgen, uint16_t suffix = 0) {
  std::vector<uint8_t> file(8 * 512);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + i / 512);
  setWord(file, 04716, 070254);  // ^RRK, as a volume booted from an RK05 had it
  setWord(file, 04722, kRadixBot);
  setWord(file, 04774, suffix);
  setWord(file, 04776, sysgen);
  return file;
}

// A volume with the given files (and, where `bootName` is given, blocks 2-5 of a volume
// booted with that monitor).
std::vector<uint8_t> volumeWith(std::vector<zqboot::VolumeFile> files, int blocks = 1600,
                                const std::string& bootName = "") {
  zqboot::VolumeLayout layout;
  layout.blocks = blocks;
  layout.year = 1989;
  layout.files = std::move(files);
  if (!bootName.empty()) {
    layout.monitor.assign(2048, 0);
    setWord(layout.monitor, 03724, *volume::radix50Word(bootName.substr(0, 3)));
    setWord(layout.monitor, 03726, *volume::radix50Word(bootName.substr(3, 3)));
  }
  return zqboot::buildVolume(layout);
}

// The first block of a permanent file of the directory in segment 1, or -1.
int fileStart(const std::vector<uint8_t>& image, const std::string& name6,
              const std::string& type) {
  const uint16_t w1 = *volume::radix50Word(name6.substr(0, 3)),
                 w2 = *volume::radix50Word(name6.substr(3, 3)), w3 = *volume::radix50Word(type);
  const size_t segment = 6 * 512;
  const size_t entryBytes = 14 + word(image, segment + 6);
  int block = word(image, segment + 8);
  for (size_t e = segment + 10; !(word(image, e) & 04000); e += entryBytes) {
    if ((word(image, e) & 02000) && word(image, e + 2) == w1 && word(image, e + 4) == w2 &&
        word(image, e + 6) == w3)
      return block;
    block += word(image, e + 8);
  }
  return -1;
}

int countFiles(const std::vector<uint8_t>& image, uint16_t w1) {
  const size_t segment = 6 * 512;
  const size_t entryBytes = 14 + word(image, segment + 6);
  int count = 0;
  for (size_t e = segment + 10; !(word(image, e) & 04000); e += entryBytes)
    count += (word(image, e) & 02000) && word(image, e + 2) == w1;
  return count;
}

TEST(Zqsys, WritesTheHandlerAndTheBootAsCopyBootDoes) {
  const std::vector<uint8_t> monitor = monitorFile(4);
  std::vector<uint8_t> image = volumeWith({{"SWAP.SYS", std::vector<uint8_t>(512 * 27)},
                                           {"RT11SJ.SYS", monitor},
                                           {"TT.SYS", {1, 2, 3}}});
  const std::vector<uint8_t>& handler = zqsys::builtHandler();
  const zqsys::Outcome outcome = zqsys::makeBootable(image, handler, "");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.monitor, "RT11SJ.SYS");
  EXPECT_EQ(outcome.sysgen, 4);

  // ZQ.SYS: the built file with the monitor's SYSGEN word and the volume's size.
  const int zq = fileStart(image, "ZQ    ", "SYS");
  ASSERT_GT(zq, 0);
  std::vector<uint8_t> entered(image.begin() + zq * 512, image.begin() + (zq + 3) * 512);
  EXPECT_EQ(word(entered, 060), 4);
  EXPECT_EQ(word(entered, 054), 1600);
  setWord(entered, 060, 0);
  setWord(entered, 054, word(handler, 054));
  EXPECT_EQ(entered, std::vector<uint8_t>(handler.begin(), handler.begin() + 3 * 512));

  // Block 0: the boot section. Blocks 2-5: the monitor's blocks 1-4 but for four words.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 512, handler.begin() + 02000));
  std::vector<uint8_t> secondary(image.begin() + 2 * 512, image.begin() + 6 * 512);
  EXPECT_EQ(word(secondary, 03716), 0122450);                  // B$DEVN ^RZQ
  EXPECT_EQ(word(secondary, 03724), *volume::radix50Word("RT1"));  // B$FNAM
  EXPECT_EQ(word(secondary, 03726), *volume::radix50Word("1SJ"));
  EXPECT_EQ(word(secondary, 03730), 0210);  // B$READ
  for (size_t offset : {03716, 03724, 03726, 03730})
    setWord(secondary, offset, word(monitor, 01000 + offset));
  EXPECT_EQ(secondary, std::vector<uint8_t>(monitor.begin() + 512, monitor.begin() + 5 * 512));

  // Again: the older ZQ.SYS is replaced, not joined by a second one.
  const std::vector<uint8_t> once = image;
  ASSERT_TRUE(zqsys::makeBootable(image, handler, "").ok);
  EXPECT_EQ(countFiles(image, *volume::radix50Word("ZQ ")), 1);
  EXPECT_EQ(fileStart(image, "ZQ    ", "SYS"), zq);
  // (The directory's empty entries may differ in the words RT-11 does not read.)
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 6 * 512, once.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 14 * 512, image.end(), once.begin() + 14 * 512));
}

// The handler's device size (what V4 takes for every unit) is the volume's blocks, but no
// more than zq's disk reaches (blocks 0-32767).
TEST(Zqsys, TheDeviceSizeIsWhatTheDiskReaches) {
  for (const auto& [blocks, size] : std::vector<std::pair<int, int>>{
           {4872, 4872}, {32767, 32767}, {32768, 32768}, {40000, 32768}, {65535, 32768}}) {
    std::vector<uint8_t> image = volumeWith({{"RT11SJ.SYS", monitorFile(0)}}, blocks);
    ASSERT_TRUE(zqsys::makeBootable(image, zqsys::builtHandler(), "").ok) << blocks;
    const int zq = fileStart(image, "ZQ    ", "SYS");
    ASSERT_GT(zq, 0);
    EXPECT_EQ(word(image, size_t(zq) * 512 + 054), size) << blocks;
  }
}

TEST(Zqsys, ChoosesTheMonitor) {
  struct Case {
    std::vector<std::string> monitors;  // on the volume
    std::string bootName;               // what blocks 2-5 name ("": nothing)
    std::string option;                 // --monitor
    std::string chosen;                 // or the error's start
  };
  const std::vector<Case> cases = {
      {{"RT11SJ.SYS", "RT11FB.SYS"}, "", "", "RT11SJ.SYS"},
      {{"RT11SJ.SYS", "RT11FB.SYS"}, "RT11FB", "", "RT11FB.SYS"},
      {{"RT11SJ.SYS", "RT11FB.SYS"}, "RT11FB", "rt11sj.sys", "RT11SJ.SYS"},
      {{"RT11SJ.SYS", "RTUKSJ.SYS"}, "RTUKSJ", "", "RTUKSJ.SYS"},
      {{"RT11SJ.SYS"}, "RT11XX", "", "RT11SJ.SYS"},  // named, but not on the volume
      {{"RT11FB.SYS", "MY.SYS"},
       "",
       "",
       "error: no RT11SJ.SYS and no monitor named by the boot; choose one with --monitor: "
       "RT11FB.SYS, MY.SYS"},
      {{"RT11FB.SYS"}, "", "RT11SJ.SYS", "error: no monitor RT11SJ.SYS on the volume"},
      {{"RT11FB.SYS"}, "", "TT.SYS", "error: TT.SYS is not an RT-11 monitor"},
      {{}, "", "", "error: no RT-11 monitor on the volume"},
      {{"RT11XM.SYS"}, "", "RT11XM.SYS", "error: RT11XM.SYS needs memory management"},
  };
  for (const Case& c : cases) {
    std::vector<zqboot::VolumeFile> files = {{"TT.SYS", std::vector<uint8_t>(1024)}};
    for (const std::string& name : c.monitors)
      files.push_back({name, monitorFile(uint16_t(name.size()), name == "RT11XM.SYS" ? 0110 : 0)});
    std::vector<uint8_t> image = volumeWith(files, 1600, c.bootName);
    const std::vector<uint8_t> before = image;
    const zqsys::Outcome outcome = zqsys::makeBootable(image, zqsys::builtHandler(), c.option);
    const std::string got = outcome.ok ? outcome.monitor : "error: " + outcome.error;
    EXPECT_EQ(got.substr(0, c.chosen.size()), c.chosen) << got;
    if (!outcome.ok) {
      EXPECT_EQ(image, before) << c.chosen;
    }
  }
}

class ZqsysProgram : public ::testing::Test {
 protected:
  // Runs zqsys; its exit status, the standard error in errors_.
  int run(const std::string& arguments) {
    const std::string command = std::string(ZQSYS_PATH) + " " + arguments + " >" +
                                (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    const int status = std::system(command.c_str());
    errors_ = kittest::readFile(dir_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  kittest::ScratchFolder dir_{"zqsys"};
  std::string errors_;
};

TEST_F(ZqsysProgram, FailuresLeaveTheImageAsItWas) {
  const std::vector<uint8_t> monitor = monitorFile(0);
  std::vector<uint8_t> noise(1600 * 512);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 31 + i / 509);
  struct Case {
    std::string name;
    std::vector<uint8_t> image;
    std::string arguments;
    std::string message;
    bool readOnly = false;
  };
  // The empty area at the end made 65530 blocks long: the running total wraps past 65535.
  std::vector<uint8_t> wraps = volumeWith({{"RT11SJ.SYS", monitor}});
  {
    const size_t segment = 6 * 512, entryBytes = 14 + word(wraps, segment + 6);
    size_t last = segment + 10;
    while (!(word(wraps, last + entryBytes) & 04000)) last += entryBytes;
    ASSERT_EQ(word(wraps, last), 01000);  // an empty area
    setWord(wraps, last + 8, 65530);
  }
  const std::vector<Case> cases = {
      {"noise.dsk", noise, "", "not an RT-11 volume (no valid directory)"},
      {"wraps.dsk", wraps, "", "the directory describes more blocks than the volume; it is not changed"},
      {"short.dsk", std::vector<uint8_t>(3 * 512 + 7), "", "not an RT-11 volume (too small)"},
      {"nomon.dsk", volumeWith({{"TT.SYS", {1}}}), "", "no RT-11 monitor on the volume"},
      // 14 blocks of directory and outside it, 8 of monitor, 2 free: no room for three.
      {"full.dsk", volumeWith({{"RT11SJ.SYS", monitor}}, 24), "",
       "no room for ZQ.SYS (3 blocks) on the volume"},
      {"locked.dsk", volumeWith({{"RT11SJ.SYS", monitor}}), "", "read-only image: nothing written",
       true},
      {"other.dsk", volumeWith({{"RT11SJ.SYS", monitor}}), "--monitor RT11FB.SYS",
       "no monitor RT11FB.SYS on the volume"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir_ / c.name;
    kittest::writeBytes(path, c.image);
    if (c.readOnly) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(run(path.string() + " " + c.arguments), 1) << c.name;
    EXPECT_EQ(errors_, "zqsys: " + path.string() + ": " + c.message + "\n");
    EXPECT_EQ(kittest::readBytes(path), c.image) << c.name;
  }
  EXPECT_EQ(run(""), 1);
  EXPECT_NE(errors_.find("usage: zqsys IMAGE [--monitor NAME.SYS]"), std::string::npos);
  EXPECT_EQ(run((dir_ / "missing.dsk").string()), 1);
  EXPECT_NE(errors_.find("No such file"), std::string::npos) << errors_;
}

// A FIFO (or a device) is never opened for blocking reads: it is refused at once.
TEST_F(ZqsysProgram, AFifoIsRefusedAtOnce) {
  const fs::path fifo = dir_ / "fifo.dsk";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string command = "timeout 10 " + std::string(ZQSYS_PATH) + " " + fifo.string() +
                              " 2>" + (dir_ / "err").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "124: it waited for a writer";
  EXPECT_EQ(kittest::readFile(dir_ / "err"), "zqsys: " + fifo.string() + ": not a regular file\n");
}

TEST_F(ZqsysProgram, WritesOnlyTheChangedBlocks) {
  const std::vector<uint8_t> image = volumeWith({{"RT11SJ.SYS", monitorFile(0)}});
  std::vector<uint8_t> expected = image;
  ASSERT_TRUE(zqsys::makeBootable(expected, zqsys::builtHandler(), "").ok);
  // A tail shorter than a block is not part of the volume and stays.
  std::vector<uint8_t> withTail = image;
  withTail.insert(withTail.end(), {1, 2, 3});
  expected.insert(expected.end(), {1, 2, 3});
  kittest::writeBytes(dir_ / "a.dsk", withTail);
  ASSERT_EQ(run((dir_ / "a.dsk").string()), 0) << errors_;
  EXPECT_EQ(kittest::readBytes(dir_ / "a.dsk"), expected);
  EXPECT_NE(kittest::readBytes(dir_ / "out").size(), 0u);
}

// What zqsys cannot serve is refused before a byte is read: a volume larger than zq's disk
// reaches (a 1 TB sparse file too: nothing is read into memory), a path that is no regular
// file, an image another program holds.
TEST_F(ZqsysProgram, RefusesWhatItCannotServeBeforeReading) {
  const fs::path huge = dir_ / "huge.dsk", large = dir_ / "large.dsk";
  { std::ofstream(huge.string()); }
  fs::resize_file(huge, uint64_t(1) << 40);
  kittest::writeBytes(large, volumeWith({{"RT11SJ.SYS", monitorFile(0)}}, 40000));
  for (const fs::path& p : {huge, large}) {
    const auto size = fs::file_size(p);
    EXPECT_EQ(run(p.string()), 1);
    EXPECT_EQ(errors_, "zqsys: " + p.string() +
                           ": larger than the 32768 blocks zq's disk reaches; nothing written\n");
    EXPECT_EQ(fs::file_size(p), size);
  }
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  std::vector<fs::path> strange{dir_ / "folder", dir_ / "dangling"};
  if (mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) strange.push_back(dir_ / "null");
  for (const fs::path& p : strange) {
    EXPECT_EQ(run(p.string()), 1) << p;
    EXPECT_NE(errors_.find("zqsys: " + p.string() + ": "), std::string::npos) << errors_;
    EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
  }
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  const fs::path busy = dir_ / "busy.dsk";
  const std::vector<uint8_t> image = volumeWith({{"RT11SJ.SYS", monitorFile(0)}});
  kittest::writeBytes(busy, image);
  const int fd = open(busy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(run(busy.string()), 1);
  EXPECT_EQ(errors_, "zqsys: " + busy.string() + ": in use by zqsys_tests (process " +
                         std::to_string(getpid()) + "); nothing written\n");
  close(fd);
  EXPECT_EQ(kittest::readBytes(busy), image);
}

// Under a small address-space limit a large image is refused before it is read, and no
// exception ends the program (the sanitizers' own memory does not fit such a limit).
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ZqsysProgram, ALargeImageUnderAMemoryLimitIsOneLine) {
  const fs::path image = dir_ / "big.dsk";
  { std::ofstream(image.string()); }
  fs::resize_file(image, uint64_t(32) << 20);
  const std::string command = "ulimit -v 50000; " + std::string(ZQSYS_PATH) + " " +
                              image.string() + " 2>" + (dir_ / "err").string();
  const int status = std::system(("sh -c '" + command + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(kittest::readFile(dir_ / "err"),
            "zqsys: " + image.string() +
                ": larger than the 32768 blocks zq's disk reaches; nothing written\n");
}
#endif

}  // namespace
