// rt11 against paths it must not touch and against other programs holding the image: a
// refused path stays as it was, and of two writers one waits or is told who holds it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <thread>
#include <vector>

#include "block_device.h"
#include "image_lock.h"
#include "volume.h"
#include "peer.h"

namespace clitest {
namespace {

// What a path is, to see it unchanged: its kind and device/inode as lstat gives them, and
// where a symbolic link points.
std::string identity(const fs::path& p) {
  struct stat st{};
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  std::string id = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino) + ":" +
                   std::to_string(st.st_rdev) + ":" + std::to_string(st.st_size);
  if (S_ISLNK(st.st_mode)) id += "->" + fs::read_symlink(p).string();
  return id;
}

class ImageSafety : public ::testing::Test {
 protected:
  // The non-regular paths every writing command meets, made at `at` + a kind's name: a
  // FIFO, a directory, a dangling and a looping symbolic link, and (as root) a character
  // device made here.
  static std::vector<fs::path> strangePaths(const fs::path& at) {
    std::vector<fs::path> paths;
    fs::create_directories(at);
    const fs::path fifo = at / "fifo";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    paths.push_back(fifo);
    fs::create_directory(at / "folder");
    paths.push_back(at / "folder");
    fs::create_symlink(at / "nowhere", at / "dangling");
    paths.push_back(at / "dangling");
    fs::create_symlink(at / "loop", at / "loop");
    paths.push_back(at / "loop");
    const fs::path device = at / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) paths.push_back(device);
    return paths;
  }

  fs::path makeVolume(const std::string& name, int blocks = 400) {
    const fs::path image = dir_ / name;
    EXPECT_EQ(rt11({"init", image.string(), "--blocks", std::to_string(blocks)}).status, 0);
    return image;
  }

  kittest::ScratchFolder dir_{"image-safety"};
};

TEST_F(ImageSafety, EveryWritingCommandLeavesANonRegularPathAlone) {
  const fs::path source = dir_ / "a.txt";
  writeFile(source, "text\n");
  const fs::path volumeImage = makeVolume("v.dsk");
  ASSERT_EQ(rt11({"put", volumeImage.string(), source.string()}).status, 0);
  for (const fs::path& p : strangePaths(dir_ / "images")) {
    SCOPED_TRACE(p.filename().string());
    const std::string before = identity(p);
    const std::vector<std::vector<std::string>> commands = {
        {"init", p.string(), "--blocks", "100"},
        {"init", p.string(), "--blocks", "100", "--force"},
        {"init", p.string(), "--format", "RX01", "--force"},
        {"put", p.string(), source.string()},
        {"rm", p.string(), "*"},
    };
    for (const auto& command : commands) {
      const ProgramRun run = rt11(command);
      EXPECT_NE(run.status, 0) << command[0];
      EXPECT_EQ(identity(p), before) << command[0];
    }
  }
  // As the target of a copy out: a path of the file's name in the output folder.
  for (const fs::path& p : strangePaths(dir_ / "out")) {
    SCOPED_TRACE(p.filename().string());
    const fs::path target = dir_ / "out" / "a.txt";
    fs::rename(p, target);
    const std::string before = identity(target);
    const ProgramRun run = rt11({"get", volumeImage.string(), "A.TXT", "--lower", "-o", (dir_ / "out").string()});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(identity(target), before);
    fs::remove(target);
  }
}

TEST_F(ImageSafety, AWriterFindingTheImageBusyNamesTheHolderAndChangesNothing) {
  const fs::path image = makeVolume("busy.dsk");
  const fs::path source = dir_ / "b.txt";
  writeFile(source, "bee\n");
  // A program that holds the lock as zq and kova hold it: an exclusive flock.
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const std::string before = readFile(image);
  const ProgramRun put = rt11({"put", image.string(), source.string()});
  EXPECT_EQ(put.status, 1);
  // This test process holds it: the message names it and its process number.
  EXPECT_NE(put.err.find("in use by cli_tests (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << put.err;
  EXPECT_EQ(readFile(image), before);
  // Readers still read (after a moment's wait for the writer).
  EXPECT_EQ(rt11({"ls", image.string()}).status, 0);
  // --wait waits until the holder lets go.
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
  });
  const ProgramRun waited = rt11({"put", image.string(), source.string(), "--wait"});
  release.join();
  EXPECT_EQ(waited.status, 0) << waited.err;
  EXPECT_NE(rt11({"ls", image.string()}).out.find("B.TXT"), std::string::npos);
}

TEST_F(ImageSafety, TwoPutsAtOnceLoseNothing) {
  // Two writers in a loop on one image: each put either enters its file or is told the
  // image is busy; no file a put reported entered goes missing.
  const fs::path image = makeVolume("two.dsk", 2000);
  std::vector<std::string> entered[2];
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&, w] {
      for (int k = 0; k < 20; ++k) {
        const std::string name = std::string(1, char('a' + w)) + std::to_string(k) + ".txt";
        const fs::path file = dir_ / name;
        writeFile(file, name);
        const ProgramRun run = rt11({"put", image.string(), file.string()});
        if (run.status == 0) {
          entered[w].push_back(name);
        } else {
          EXPECT_NE(run.err.find("in use by rt11 (process "), std::string::npos) << run.err;
        }
      }
    });
  }
  for (std::thread& t : writers) t.join();
  const std::string listing = rt11({"ls", image.string()}).out;
  size_t total = 0;
  for (const auto& names : entered) {
    total += names.size();
    for (std::string name : names) {
      for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_NE(listing.find(name), std::string::npos) << name << " vanished";
    }
  }
  EXPECT_GT(total, 0u);
  EXPECT_EQ(rt11({"check", image.string()}).status, 0);
}

TEST_F(ImageSafety, ACopyOutThatCannotFinishLeavesNothing) {
  // Past the file-size limit (its own message) and on a full host disk (a small tmpfs, as
  // root): no part of the copy stays, neither under its name nor hidden.
  const fs::path image = makeVolume("out.dsk");
  const fs::path big = dir_ / "big.txt";
  writeFile(big, std::string(20 * 512, 'b'));  // more than the tmpfs below holds
  ASSERT_EQ(rt11({"put", image.string(), big.string()}).status, 0);
  const fs::path out = dir_ / "limited";
  fs::create_directory(out);
  const ProgramRun limited = runProgram(
      {"sh", "-c", "ulimit -f 1; exec \"$0\" get \"$1\" BIG.TXT -o \"$2\"",
       rt11Program().string(), image.string(), out.string()});
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.err.find("the host's file-size limit"), std::string::npos) << limited.err;
  EXPECT_TRUE(fs::is_empty(out));

  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  const ProgramRun full = rt11({"get", image.string(), "BIG.TXT", "-o", small.string()});
  const bool empty = fs::is_empty(small);
  ::umount(small.c_str());
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("no room on the host disk"), std::string::npos) << full.err;
  EXPECT_TRUE(empty);
}

TEST_F(ImageSafety, NamesRt11PatternsCannotNameAloneAreRefusedAndSkipped) {
  // Host files whose RT-11 names would hold a wildcard are refused before anything is
  // copied; $ is an RT-11 character and is taken.
  const fs::path image = makeVolume("names.dsk");
  for (const std::string name : {"*", "*.*", "a%b.txt", "data.*"}) {
    SCOPED_TRACE(name);
    const fs::path source = dir_ / name;
    writeFile(source, "wild\n");
    const ProgramRun put = rt11({"put", image.string(), source.string()});
    EXPECT_EQ(put.status, 1);
    EXPECT_NE(put.err.find("would hold * or %"), std::string::npos) << put.err;
    fs::remove(source);
  }
  writeFile(dir_ / "$sys.sav", "dollar\n");
  ASSERT_EQ(rt11({"put", image.string(), (dir_ / "$sys.sav").string()}).status, 0);
  EXPECT_NE(rt11({"ls", image.string()}).out.find("$SYS.SAV"), std::string::npos);
  ASSERT_EQ(rt11({"rm", image.string(), "$SYS.SAV"}).status, 0);

  // A file whose name no host file can take (a blank name: ".TXT") is skipped and told by
  // get; the rest is copied, and the command fails.
  writeFile(dir_ / "good.txt", "good\n");
  ASSERT_EQ(rt11({"put", image.string(), (dir_ / "good.txt").string()}).status, 0);
  {
    volume::ImageFile file;
    ASSERT_EQ(file.open(image.string()), volume::OpenResult::kOk);
    volume::Volume v(file);
    ASSERT_LE(v.read(), volume::kDirectoryUnderused);
    const volume::Entry free = v.list().back();
    ASSERT_TRUE(free.isEmpty());
    ASSERT_EQ(v.enterAt(volume::FileName::parse(".TXT"), free.start, 1, 0),
              volume::ChangeResult::kDone);
    ASSERT_EQ(v.commit(), volume::IoResult::kOk);
  }
  const fs::path out = dir_ / "got";
  fs::create_directory(out);
  const ProgramRun get = rt11({"get", image.string(), "*", "-o", out.string()});
  EXPECT_EQ(get.status, 1);
  EXPECT_NE(get.err.find(".TXT: has no name a host file can take; skipped"), std::string::npos)
      << get.err;
  EXPECT_EQ(readFile(out / "GOOD.TXT").substr(0, 5), "good\n");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
  EXPECT_EQ(files, 1u);
}

#ifdef ZQ_PROGRAM
TEST_F(ImageSafety, AUnitZqRunsIsRefusedToWritersAndReadByReaders) {
  // zq boots the demonstration volume and waits for keys for three seconds: meanwhile a
  // put is refused naming zq, and ls and get still read the volume.
  const fs::path image = dir_ / "demo.dsk";
  fs::copy_file(ZQ_DEMO_VOLUME, image);
  const fs::path source = dir_ / "c.txt";
  writeFile(source, "sea\n");
  const std::string before = readFile(image);
  ProgramRun zq;
  std::thread running([&] {
    zq = runProgram({"sh", "-c", "sleep 3 | exec \"$0\" --batch \"$1\"", ZQ_PROGRAM, image.string()},
                    dir_.path().string());
  });
  // zq has taken its lock once /proc/locks names it.
  struct stat st{};
  ASSERT_EQ(::stat(image.c_str(), &st), 0);
  std::string holder;
  for (int k = 0; k < 100 && holder.empty(); ++k) {
    holder = volume::lockHolderOf(st.st_dev, st.st_ino);
    if (holder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(holder.rfind("zq (process ", 0), 0u) << holder;
  const ProgramRun put = rt11({"put", image.string(), source.string()});
  EXPECT_EQ(put.status, 1);
  EXPECT_NE(put.err.find("in use by zq (process "), std::string::npos) << put.err;
  const ProgramRun ls = rt11({"ls", image.string()});
  EXPECT_EQ(ls.status, 0) << ls.err;
  running.join();
  EXPECT_EQ(readFile(image), before);
  EXPECT_EQ(ls.out.find("C.TXT"), std::string::npos);
  // Once zq has ended, the put goes through.
  EXPECT_EQ(rt11({"put", image.string(), source.string()}).status, 0);
}
#endif

}  // namespace
}  // namespace clitest
