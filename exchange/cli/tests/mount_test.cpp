// rt11 mount through the kernel: the everyday tools (cp, mv, rm, truncate, df) on a mounted
// image, a long random run of file operations against a model folder on the host, and the
// mount process killed while files are being written. After each, the image is unmounted
// and rt11 itself checks and lists it. Needs /dev/fuse and fusermount3; without them the
// tests are skipped (under CI a machine with /dev/fuse must mount).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "mount_process.h"
#include "peer.h"

namespace clitest {
namespace {

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse on this machine: FUSE mounts cannot be tried";
    KIT_NEED_TOOL(runProgram({"sh", "-c", "command -v fusermount3"}).status == 0,
                  "fusermount3 (Debian package fuse3) is not on PATH");
    fs::create_directories(dir_ / "m");
    ASSERT_EQ(rt11({"init", image_.string(), "--blocks", "3000"}).status, 0);
    // A machine may have /dev/fuse and still refuse mounts (a container without the right):
    // skipped, but not under CI.
    const bool mounted = mount_.start(image_, mountDir(), {}, dir_ / "mount.log");
    KIT_NEED_TOOL(mounted, "rt11 mount cannot mount here: " << mount_.log());
  }
  void TearDown() override {
    if (mount_.mounted()) mount_.kill();
  }

  fs::path mountDir() const { return dir_ / "m"; }
  fs::path in(const std::string& name) const { return mountDir() / name; }
  void unmount() { ASSERT_EQ(mount_.unmount(), 0) << mount_.log(); }
  void remount(const std::vector<std::string>& extra = {}) {
    ASSERT_TRUE(mount_.start(image_, mountDir(), extra, dir_ / "mount.log")) << mount_.log();
  }
  ProgramRun sh(const std::string& script) {
    return runProgram({"sh", "-c", script}, dir_.path().string());
  }
  // rt11 ls's totals line: "N files, U blocks used, F free".
  std::string totals() {
    const ProgramRun r = rt11({"ls", image_.string()});
    const size_t at = r.out.rfind('\n', r.out.size() - 2);
    return r.out.substr(at == std::string::npos ? 0 : at + 1);
  }

  kittest::ScratchFolder dir_{"rt11_mount"};
  fs::path image_ = dir_ / "work.dsk";
  MountProcess mount_;
};

// What is refused before anything is mounted, with its reason and exit status 1.
TEST(MountRefusals, ImageAndFolderCheckedFirst) {
  if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
  kittest::ScratchFolder dir{"rt11_mount"};
  fs::create_directories(dir / "m");
  ASSERT_EQ(rt11({"init", (dir / "ro.dsk").string(), "--blocks", "100"}).status, 0);
  fs::permissions(dir / "ro.dsk", fs::perms::owner_read | fs::perms::group_read);
  writeFile(dir / "junk.dsk", std::string(100 * 512, 'j'));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"missing.dsk", "m"}, "rt11: missing.dsk: not found"},
      {{"junk.dsk", "m"}, "rt11: junk.dsk: not an RT-11 volume"},
      {{"ro.dsk", "m"}, "rt11: ro.dsk: write-protected"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"mount"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun r = rt11(args, dir.path());
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
  }
  // Without FUSE on the machine the rest cannot be tried.
  if (!fs::exists("/dev/fuse")) return;
  const ProgramRun noFolder = rt11({"mount", "ro.dsk", "nowhere", "--read-only", "-f"}, dir.path());
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.err.find("rt11: ro.dsk: cannot mount it on nowhere"), std::string::npos)
      << noFolder.err;
}

TEST_F(MountTest, CopyInAndOutKeepsTheDates) {
  writeFile(dir_ / "notes.txt", "notes of 1999\n");
  setFileDate(dir_ / "notes.txt", 1999, 4, 5);
  ASSERT_EQ(sh("cp -p notes.txt m/ && cp notes.txt m/today.txt").status, 0);
  EXPECT_EQ(fileDate(in("NOTES.TXT")), "1999-04-05");
  EXPECT_EQ(fs::file_size(in("NOTES.TXT")), 512u);  // whole blocks
  ASSERT_EQ(sh("touch -d 1985-06-07 m/TODAY.TXT").status, 0);
  // A name RT-11 cannot hold as it stands is refused, never cut.
  const ProgramRun bad = sh("cp notes.txt m/longname.txt");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("Invalid argument"), std::string::npos) << bad.err;
  EXPECT_NE(sh("cp notes.txt 'm/a%.txt'").status, 0);
  unmount();

  const std::optional<std::vector<ListedRow>> rows = rt11Listing(image_);
  ASSERT_TRUE(rows);
  std::map<std::string, std::string> dates;
  for (const ListedRow& r : *rows)
    if (r.kind == ListedRow::Kind::kFile) dates[r.name] = r.date;
  EXPECT_EQ(dates, (std::map<std::string, std::string>{{"NOTES.TXT", "1999-04-05"},
                                                       {"TODAY.TXT", "1985-06-07"}}));
  remount();
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(sh("cp -p m/NOTES.TXT m/TODAY.TXT out/").status, 0);
  EXPECT_EQ(fileDate(dir_ / "out" / "NOTES.TXT"), "1999-04-05");
  EXPECT_EQ(fileDate(dir_ / "out" / "TODAY.TXT"), "1985-06-07");
  EXPECT_EQ(readFile(dir_ / "out" / "NOTES.TXT").substr(0, 14), "notes of 1999\n");
  unmount();
  EXPECT_EQ(rt11({"check", image_.string()}).status, 0);
}

TEST_F(MountTest, MoveRemoveTruncateAndDf) {
  ASSERT_EQ(sh("head -c 5000 /dev/urandom > r.bin && cp r.bin m/A.DAT && cp r.bin m/B.DAT").status, 0);
  ASSERT_EQ(sh("mv m/A.DAT m/C.DAT && rm m/B.DAT && truncate -s 1200 m/C.DAT").status, 0);
  EXPECT_EQ(sh("mv m/C.DAT m/toolongname.dat").status, 1);
  EXPECT_NE(sh("mkdir m/SUB").status, 0);
  std::string expect = readFile(dir_ / "r.bin").substr(0, 1200);
  expect.resize(1536, '\0');
  EXPECT_EQ(readFile(in("C.DAT")), expect);
  EXPECT_FALSE(fs::exists(in("A.DAT")));
  EXPECT_FALSE(fs::exists(in("B.DAT")));

  struct statvfs s;
  ASSERT_EQ(statvfs(mountDir().c_str(), &s), 0);
  EXPECT_EQ(s.f_frsize, 512u);
  EXPECT_EQ(s.f_blocks, 3000u);
  const ProgramRun df = sh("df -B512 --output=size,avail m | tail -1");
  ASSERT_EQ(df.status, 0) << df.err;
  unmount();
  // 3000 blocks: 38 for boot, home and a directory of 16 segments, 3 for C.DAT.
  EXPECT_EQ(totals(), "1 file, 3 blocks used, 2959 free\n");
  EXPECT_EQ(s.f_bfree, 2959u);
  std::istringstream words(df.out);
  unsigned size = 0, avail = 0;
  words >> size >> avail;
  EXPECT_EQ(size, 3000u) << df.out;
  EXPECT_EQ(avail, 2959u) << df.out;
  EXPECT_EQ(rt11({"check", image_.string()}).status, 0);
}

TEST_F(MountTest, ReadOnlyMountRefusesChanges) {
  ASSERT_EQ(sh("echo kept > m/KEPT.TXT").status, 0);
  unmount();
  remount({"--read-only"});
  EXPECT_EQ(readFile(in("KEPT.TXT")).substr(0, 5), "kept\n");
  const ProgramRun r = sh("echo x > m/NEW.TXT; rm m/KEPT.TXT; echo y >> m/KEPT.TXT");
  EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
  unmount();
  EXPECT_EQ(totals(), "1 file, 1 block used, 2961 free\n");
}

// The mount holds the image's write lock for its whole run: other writers are refused, a
// second mount too, until the unmount.
TEST_F(MountTest, HoldsTheImageAgainstOtherWriters) {
  writeFile(dir_ / "h.txt", "host\n");
  fs::create_directories(dir_ / "m2");
  const ProgramRun put = rt11({"put", image_.string(), (dir_ / "h.txt").string()});
  EXPECT_EQ(put.status, 1);
  EXPECT_NE(put.err.find("in use by"), std::string::npos) << put.err;
  const ProgramRun second = rt11({"mount", image_.string(), (dir_ / "m2").string(), "-f"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("in use by"), std::string::npos) << second.err;
  unmount();
  EXPECT_EQ(rt11({"put", image_.string(), (dir_ / "h.txt").string()}).status, 0);
}

TEST_F(MountTest, ProtectedFileIsReadOnly) {
  ASSERT_EQ(sh("echo keep > m/KEEP.SAV").status, 0);
  unmount();
  ASSERT_EQ(rt11({"protect", image_.string(), "KEEP.SAV"}).status, 0);
  remount();
  struct stat st;
  ASSERT_EQ(::stat(in("KEEP.SAV").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(readFile(in("KEEP.SAV")).substr(0, 5), "keep\n");
  for (const char* change : {"echo x >> m/KEEP.SAV", "rm -f m/KEEP.SAV", "mv m/KEEP.SAV m/OTHER.SAV",
                             "truncate -s 0 m/KEEP.SAV", "echo y > m/NEW.SAV && mv -f m/NEW.SAV m/KEEP.SAV"}) {
    const ProgramRun r = sh(change);
    EXPECT_NE(r.status, 0) << change;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << change << ": " << r.err;
  }
  unmount();
  EXPECT_EQ(rt11({"cat", image_.string(), "KEEP.SAV"}).out.substr(0, 5), "keep\n");
}

// Thousands of operations, each done on the mount and on a host folder that models it: a
// closed file on the volume is its bytes padded with zeros to whole blocks, so the model
// pads each file it closes. The two must agree all along, and rt11 must find the same
// files, blocks and dates after the unmount.
TEST_F(MountTest, RandomOperationsAgreeWithAModelFolder) {
  const fs::path model = dir_ / "model";
  fs::create_directories(model);
  std::mt19937 rng(2020);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  const std::vector<std::string> names = {"A.TXT", "B.TXT", "C.MAC", "D", "E.SAV", "F.DAT",
                                          "G1.X", "H.OBJ"};
  auto pad = [](const fs::path& p) {
    const uintmax_t size = fs::file_size(p);
    fs::resize_file(p, (size + 511) / 512 * 512);
  };
  auto writeBoth = [&](const std::string& name, size_t at, const std::string& bytes, bool trunc) {
    for (const fs::path& p : {in(name), model / name}) {
      const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | (trunc ? O_TRUNC : 0), 0644);
      ASSERT_GE(fd, 0) << p << ": " << std::strerror(errno);
      ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size())) << p;
      ASSERT_EQ(close(fd), 0) << p << ": " << std::strerror(errno);
    }
    pad(model / name);
  };
  auto dayOf = [](const fs::path& p) { return fileDate(p); };
  auto compareAll = [&] {
    std::map<std::string, std::pair<std::string, std::string>> a, b;
    for (const auto& e : fs::directory_iterator(mountDir()))
      a[e.path().filename().string()] = {readFile(e.path()), dayOf(e.path())};
    for (const auto& e : fs::directory_iterator(model))
      b[e.path().filename().string()] = {readFile(e.path()), dayOf(e.path())};
    return a == b;
  };

  for (int step = 0; step < 2500; ++step) {
    const std::string name = names[pick(names.size())];
    const std::string other = names[pick(names.size())];
    const bool exists = fs::exists(model / name);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
    switch (pick(7)) {
      case 0:
      case 1: {
        const size_t at = exists ? pick(size_t(fs::file_size(model / name)) + 2000) : pick(1500);
        writeBoth(name, at, std::string(pick(6000) + 1, char('a' + pick(26))), false);
        break;
      }
      case 2:
        writeBoth(name, 0, std::string(pick(3000) + 1, char('A' + pick(26))), true);
        break;
      case 3:
        if (exists) {
          const size_t to = pick(9000);
          ASSERT_EQ(::truncate(in(name).c_str(), off_t(to)), 0) << std::strerror(errno);
          fs::resize_file(model / name, to);
          pad(model / name);
        }
        break;
      case 4:
        if (exists) {
          ASSERT_EQ(::rename(in(name).c_str(), in(other).c_str()), 0) << std::strerror(errno);
          fs::rename(model / name, model / other);
        }
        break;
      case 5:
        if (exists) {
          ASSERT_EQ(::unlink(in(name).c_str()), 0) << std::strerror(errno);
          fs::remove(model / name);
        }
        break;
      case 6:
        if (exists) {
          const int year = 1972 + int(pick(50));
          const int month = 1 + int(pick(12));
          const int day = 1 + int(pick(28));
          setFileDate(in(name), year, month, day);
          setFileDate(model / name, year, month, day);
        }
        break;
    }
    if (step % 50 == 0) {
      ASSERT_TRUE(compareAll());
    }
  }
  ASSERT_TRUE(compareAll());
  unmount();

  const ProgramRun check = rt11({"check", image_.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  fs::create_directories(dir_ / "out");
  if (!fs::is_empty(model)) {
    ASSERT_EQ(rt11({"get", image_.string(), "*", "-o", (dir_ / "out").string()}).status, 0);
  }
  std::map<std::string, std::pair<std::string, std::string>> got, expect;
  for (const auto& e : fs::directory_iterator(dir_ / "out")) {
    std::string n = e.path().filename().string();
    if (n.back() == '.') n.pop_back();  // rt11 get names a file without type "D."
    got[n] = {readFile(e.path()), fileDate(e.path())};
  }
  for (const auto& e : fs::directory_iterator(model))
    expect[e.path().filename().string()] = {readFile(e.path()), fileDate(e.path())};
  EXPECT_EQ(got, expect);
}

// The mount process killed (SIGKILL, then SIGTERM, which ends it as an unmount does) while
// a writer rewrites files over and over and appends to a log (which grows where it is):
// after the mount is taken away, the volume passes rt11 check, each file holds one whole
// generation of its contents and the log whole appends in order.
TEST_F(MountTest, KillDuringWritesLeavesEachFileOldOrNew) {
  constexpr int kFiles = 4;
  constexpr size_t kBytes = 24 * 512;
  auto fill = [](int generation, int file) { return char('A' + (generation * kFiles + file) % 26); };
  auto writeGeneration = [&](int generation, int file) {
    const int fd = ::open(in("F" + std::to_string(file) + ".DAT").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::string chunk(2048, fill(generation, file));
    bool ok = true;
    for (size_t done = 0; ok && done < kBytes; done += chunk.size())
      ok = write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
    return close(fd) == 0 && ok;
  };
  auto append = [&](int generation) {
    const int fd = ::open(in("LOG.DAT").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    const std::string chunk(1024, fill(generation, kFiles));
    const bool ok = write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
    return close(fd) == 0 && ok;
  };
  std::mt19937 rng(21);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) remount();
    for (int f = 0; f < kFiles; ++f) ASSERT_TRUE(writeGeneration(0, f));
    std::atomic<int> reached{0};
    std::thread writer([&] {
      for (int g = 1; g < 100000; ++g) {
        reached = g;
        for (int f = 0; f < kFiles; ++f)
          if (!writeGeneration(g, f)) return;
        if (!append(g)) return;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + rng() % 600));
    mount_.kill(round == 2 ? SIGTERM : SIGKILL);
    writer.join();
    ASSERT_GT(reached.load(), 1) << "the writer did not get going";

    const ProgramRun check = rt11({"check", image_.string()});
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    const fs::path out = dir_ / ("out" + std::to_string(round));
    fs::create_directories(out);
    ASSERT_EQ(rt11({"get", image_.string(), "*", "-o", out.string()}).status, 0);
    for (int f = 0; f < kFiles; ++f) {
      const std::string bytes = readFile(out / ("F" + std::to_string(f) + ".DAT"));
      ASSERT_EQ(bytes.size(), kBytes) << f;
      bool whole = false;
      for (int g = std::max(0, reached.load() - 1); g <= reached.load() && !whole; ++g)
        whole = bytes == std::string(kBytes, fill(g, f));
      EXPECT_TRUE(whole) << "file " << f << " holds no whole generation near " << reached.load();
    }
    // The log: the appends of the earlier rounds and of this one, each whole, in order.
    static std::string log;
    if (round == 0) log.clear();
    const std::string got = readFile(out / "LOG.DAT");
    ASSERT_GE(got.size(), log.size());
    EXPECT_EQ(got.substr(0, log.size()), log);
    ASSERT_EQ((got.size() - log.size()) % 1024, 0u);
    for (size_t at = log.size(), g = 1; at < got.size(); at += 1024, ++g)
      ASSERT_EQ(got.substr(at, 1024), std::string(1024, fill(int(g), kFiles))) << "append " << g;
    log = got;
  }
}

}  // namespace
}  // namespace clitest
