// RT-11 system volumes that real RT-11 made on DEC's devices in SIMH (an RX01 and an RL02 in
// one run, an RX02 in another, by the shared folder's make-simh-volumes.py) boot in zq with
// their own option, list their directory, and copy files to a second drive of their own
// controller (which RT-11 initialises first); the RK05 they came from copies to and from
// each controller; the copies are the bytes of the RK05's files, on the host. A write-locked
// drive refuses the copy. The volumes are made once and kept in the build tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_files.h"
#include "rt11_session.h"
#include "shared_folder.h"

namespace {

namespace fs = std::filesystem;

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The volumes of make-simh-volumes.py, made by the first test that needs them (under a lock,
// so that tests run side by side make them once) in the test's working directory.
fs::path simhVolumes() {
  const fs::path cache = fs::current_path() / "simh-volumes";
  const fs::path done = cache / "rx02.dsk";
  const int lock = ::open((fs::current_path() / "simh-volumes.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0) return {};
  flock(lock, LOCK_EX);
  if (!fs::exists(done)) {
    const fs::path making = fs::current_path() / "simh-volumes.new";
    std::error_code ignored;
    fs::remove_all(making, ignored);
    const fs::path script = kittest::sharedFolder() / "peers" / "simh-devices" / "make-simh-volumes.py";
    if (run("timeout 600 python3 " + quoted(script) + " " + quoted(making)) == 0 &&
        fs::exists(making / "rx02.dsk")) {
      fs::remove_all(cache, ignored);
      fs::rename(making, cache);
    }
  }
  flock(lock, LOCK_UN);
  ::close(lock);
  return fs::exists(done) ? cache : fs::path();
}

struct VolumeCase {
  const char* name;
  const char* image;    // made by the script
  const char* format;   // rt11 --format for its short image
  const char* unit0;    // zq's option
  const char* unit1;
  const char* device;   // RT-11's name
  const char* banner;
  bool blankSecond;     // the second drive's image starts empty, else as a copy of the first
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class Rt11OnDecVolumes : public dectest::Rt11Session,
                         public ::testing::WithParamInterface<VolumeCase> {
 protected:
  void SetUp() override {
    dectest::Rt11Session::SetUp();
    if (IsSkipped()) return;
    KIT_NEED_TOOL(run("command -v pdp11") == 0, "pdp11 (SIMH, Debian package simh) is not on PATH");
    KIT_NEED_TOOL(run("command -v zstd") == 0, "zstd is not installed");
    KIT_NEED_TOOL(run("python3 -c 'import pexpect'") == 0, "python3-pexpect is not installed");
    KIT_NEED_SHARED(kittest::sharedFolder() / "peers" / "simh-devices" / "make-simh-volumes.py");
    volumes_ = simhVolumes();
    ASSERT_FALSE(volumes_.empty()) << "make-simh-volumes.py made no volumes";
  }

  // The file `name` of `image`, taken out by rt11 into `into`.
  std::vector<uint8_t> fileOf(const fs::path& image, const char* format, const std::string& name,
                              const std::string& into) {
    fs::create_directories(dir_ / into);
    std::string command = std::string(RT11_PATH) + " get " + quoted(image) + " " + name + " -o " +
                          quoted(dir_ / into);
    if (format) command += std::string(" --format ") + format;
    EXPECT_EQ(run(command), 0) << command;
    return fs::exists(dir_ / into / name) ? kittest::readBytes(dir_ / into / name) : std::vector<uint8_t>{};
  }

  fs::path volumes_;
};

TEST_P(Rt11OnDecVolumes, BootsListsAndCopiesToItsSecondDrive) {
  const VolumeCase& c = GetParam();
  const fs::path system = dir_ / "system.dsk";
  const fs::path work = dir_ / "work.dsk";
  fs::copy_file(volumes_ / c.image, system);
  if (c.blankSecond) {
    kittest::writeBytes(work, {});  // a diskette never written
  } else {
    fs::copy_file(volumes_ / c.image, work);
  }
  const std::string dev0 = std::string(c.device) + "0:";
  const std::string dev1 = std::string(c.device) + "1:";

  ASSERT_TRUE(startZq({"--clock", "60", c.unit0, system.string(), c.unit1, work.string()}))
      << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText(c.banner, 60000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();

  command("DIR " + dev0);
  const std::string listing = after("DIR " + dev0);
  for (const char* file : {"SWAP  .SYS", "CHASER.MAC", "MACRO .SAV"})
    EXPECT_NE(listing.find(file), std::string::npos) << file << "\n" << listing;
  EXPECT_NE(listing.find(std::string(c.device) + "    .SYS"), std::string::npos) << listing;

  command("INITIALIZE/NOQUERY " + dev1);
  command("COPY " + dev0 + "CHASER.MAC " + dev1 + "CHASER.MAC");
  command("COPY " + dev0 + "MACRO.SAV " + dev1 + "MACRO.SAV");
  command("DIR " + dev1);
  const std::string copies = after("DIR " + dev1);
  EXPECT_NE(copies.find("CHASER.MAC     2"), std::string::npos) << copies;
  EXPECT_NE(copies.find("MACRO .SAV    51"), std::string::npos) << copies;
  quit();

  // The copies hold the bytes of the distribution's files.
  for (const char* name : {"CHASER.MAC", "MACRO.SAV"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> original = fileOf(volumes_ / "sys.rk05", nullptr, name, "rk05");
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(fileOf(system, c.format, name, "system"), original);
    EXPECT_EQ(fileOf(work, c.format, name, "work"), original);
  }
}

// Booted from the V4 RK05, RT-11 copies a file to a diskette or disk of the other controller
// (initialised first) and back to the RK05 under a new name: both copies are the original's
// bytes on the host.
TEST_P(Rt11OnDecVolumes, CopiesBetweenTheRk05AndTheOtherController) {
  const VolumeCase& c = GetParam();
  const fs::path rk05 = dir_ / "rk05.dsk";
  const fs::path other = dir_ / "other.dsk";
  fs::copy_file(volumes_ / "sys.rk05", rk05);
  fs::permissions(rk05, fs::perms::owner_write, fs::perm_options::add);
  if (c.blankSecond) {
    kittest::writeBytes(other, {});
  } else {
    fs::copy_file(volumes_ / c.image, other);
  }
  const std::string dev = std::string(c.device) + "0:";
  ASSERT_TRUE(startZq({"--clock", "60", "--rk0", rk05.string(), c.unit0, other.string()}))
      << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("RT-11SJ  V04.00C", 60000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  command("INITIALIZE/NOQUERY " + dev);
  command("COPY RK0:FORTH.MAC " + dev + "FORTH.MAC");
  command("COPY " + dev + "FORTH.MAC RK0:FORTH2.MAC");
  command("DIR " + dev);
  EXPECT_NE(after("DIR " + dev).find("FORTH .MAC   146"), std::string::npos) << tmux->capture();
  quit();

  const std::vector<uint8_t> original = fileOf(volumes_ / "sys.rk05", nullptr, "FORTH.MAC", "original");
  ASSERT_EQ(original.size(), 146u * 512);
  EXPECT_EQ(fileOf(other, c.format, "FORTH.MAC", "other"), original);
  EXPECT_EQ(fileOf(rk05, nullptr, "FORTH2.MAC", "back"), original);
}

// Drive 0 without a diskette (its image not there): RT-11 reports its own error for it, and
// drive 1 serves as ever.
TEST_P(Rt11OnDecVolumes, DriveOneWorksWithDriveZeroEmpty) {
  const VolumeCase& c = GetParam();
  const fs::path rk05 = dir_ / "rk05.dsk";
  fs::copy_file(volumes_ / "sys.rk05", rk05);
  fs::permissions(rk05, fs::perms::owner_write, fs::perm_options::add);
  fs::copy_file(volumes_ / c.image, dir_ / "volume.dsk");
  ASSERT_TRUE(startZq({"--clock", "60", "--rk0", rk05.string(), c.unit0, (dir_ / "absent.dsk").string(),
                       c.unit1, (dir_ / "volume.dsk").string()}))
      << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("not found " + (dir_ / "absent.dsk").string(), 20000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  const std::string dev0 = std::string(c.device) + "0:";
  const std::string dev1 = std::string(c.device) + "1:";
  command("DIR " + dev0);
  EXPECT_NE(after("DIR " + dev0).find("?DIR-F-"), std::string::npos) << tmux->capture();
  command("DIR " + dev1 + "*.MAC");
  EXPECT_NE(after("DIR " + dev1 + "*.MAC").find("CHASER.MAC     2"), std::string::npos) << tmux->capture();
  quit();
}

// A second drive whose image its owner may not write is write-locked: RT-11 reports its own
// error for the copy and nothing changes on the host.
TEST_P(Rt11OnDecVolumes, AWriteLockedDriveRefusesTheCopy) {
  const VolumeCase& c = GetParam();
  const fs::path system = dir_ / "system.dsk";
  const fs::path locked = dir_ / "locked.dsk";
  fs::copy_file(volumes_ / c.image, system);
  fs::copy_file(volumes_ / c.image, locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
  const std::vector<uint8_t> before = kittest::readBytes(locked);

  ASSERT_TRUE(startZq({"--clock", "60", c.unit0, system.string(), c.unit1, locked.string()}))
      << tmux->lastError();
  ASSERT_TRUE(tmux->waitForText("read-only " + locked.string(), 20000)) << tmux->capture();
  ASSERT_TRUE(waitForPrompt()) << tmux->capture();
  const std::string dev1 = std::string(c.device) + "1:";
  command("COPY " + std::string(c.device) + "0:CHASER.MAC " + dev1 + "NEW.MAC");
  // SJ says "?MON-F-Directory I/O error", FB "?MON-F-Dir IO err".
  EXPECT_NE(after("COPY").find("?MON-F-Dir"), std::string::npos) << tmux->capture();
  command("DIR " + dev1 + "*.MAC");
  EXPECT_EQ(after("DIR " + dev1 + "*.MAC").find("NEW"), std::string::npos) << tmux->capture();
  quit();
  EXPECT_EQ(kittest::readBytes(locked), before);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, Rt11OnDecVolumes,
    ::testing::Values(
        VolumeCase{"RX01", "rx01.dsk", "RX01", "--dx0", "--dx1", "DX", "RT-11SJ  V04.00C", true},
        VolumeCase{"RX02", "rx02.dsk", "RX02", "--dy0", "--dy1", "DY", "RT-11SJ  V04.00C", true},
        VolumeCase{"RL02", "rl02.dsk", nullptr, "--dl0", "--dl1", "DL", "RT-11FB  V04.00G", false}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

}  // namespace
