// rt11 against RT-11 itself, in SIMH's PDP-11: a volume made bootable by rt11 boot boots
// to RT-11's prompt on an RX01 diskette and on an RL02 disk, a volume rt11 initialised says
// it has no boot, and rt11 squeeze leaves a fragmented volume as RT-11's own SQUEEZE leaves
// a copy of it: the same files in the same order at the same blocks, every byte the same.
#include <gtest/gtest.h>

#include <memory>

#include "peer.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "tmux_driver.h"

namespace clitest {
namespace {

class Rt11InSimh : public ::testing::Test {
 protected:
  void SetUp() override {
    KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    KIT_NEED_TOOL(runProgram({"sh", "-c", "command -v pdp11"}).status == 0,
                  "pdp11 (SIMH, Debian package simh) is not on PATH");
    const fs::path packed = kittest::sharedFolder() / "fixtures" / "rt11" / "rt11v4.rk05.zst";
    KIT_NEED_SHARED(packed);
    ProgramRun z = runProgram({"sh", "-c", "zstd -dc \"$0\" > \"$1\"", packed.string(),
                               (dir_ / "rk05.dsk").string()});
    KIT_NEED_TOOL(z.status == 0, "zstd cannot unpack the RK05 image: " << z.err);
  }
  void startSimh(const std::string& script) {
    writeFile(dir_ / "run.ini", "set cpu 11/40\n" + script);
    simh_ = std::make_unique<tmuxtest::TmuxSession>();
    ASSERT_TRUE(simh_->start({"pdp11", "run.ini"}, 80, 30, {"LANG=C.UTF-8"}, "tmux-256color",
                            dir_.path().string()))
        << simh_->lastError();
  }
  void expectText(const std::string& text, int ms = 30000) {
    ASSERT_TRUE(simh_->waitForText(text, ms)) << text << "\n" << simh_->capture();
  }
  void type(const std::string& line) {
    ASSERT_TRUE(simh_->sendText(line));
    ASSERT_TRUE(simh_->sendKeys({"Enter"}));
  }
  // Ends SIMH: Ctrl-E stops the machine (unless it has halted by itself), then quit.
  void quitSimh(bool halted = false) {
    if (!halted) {
      ASSERT_TRUE(simh_->sendKeys({"C-e"}));
    }
    expectText("sim>");
    type("quit");
    ASSERT_TRUE(simh_->waitForExit(10000).has_value()) << simh_->capture();
  }
  ProgramRun run(const std::vector<std::string>& args) { return rt11(args, dir_.path()); }

  kittest::ScratchFolder dir_{"rt11_test"};
  std::unique_ptr<tmuxtest::TmuxSession> simh_;  // one a run of SIMH
};

struct BootCase {
  const char* label;
  std::vector<std::string> init;  // rt11 init's options
  const char* attach;             // SIMH's commands for the volume, ending in its boot
};
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.label; }

class BootInSimh : public Rt11InSimh, public ::testing::WithParamInterface<BootCase> {};

// The V4 distribution's monitor, swap file, terminal handler, both handlers and a few
// programs, put on a volume rt11 initialised and made bootable with rt11 boot (the device
// from the format), boot to RT-11's prompt, and RT-11 lists its own system volume.
TEST_P(BootInSimh, AVolumeMadeBootableBootsToTheRt11Prompt) {
  const BootCase& c = GetParam();
  const std::string rk = (dir_ / "rk05.dsk").string();
  fs::create_directories(dir_ / "files");
  ASSERT_EQ(run({"get", rk, "RT11SJ.SYS", "SWAP.SYS", "TT.SYS", "DX.SYS", "DL.SYS", "DIR.SAV",
                 "PIP.SAV", "-o", (dir_ / "files").string()})
                .status,
            0);
  std::vector<std::string> init{"init", "sys.dsk"};
  init.insert(init.end(), c.init.begin(), c.init.end());
  ASSERT_EQ(run(init).status, 0);

  // Before boot: the volume says it has no boot.
  ASSERT_NO_FATAL_FAILURE(startSimh(c.attach));
  ASSERT_NO_FATAL_FAILURE(expectText("?BOOT-F-No boot on volume"));
  ASSERT_NO_FATAL_FAILURE(expectText("HALT instruction"));
  ASSERT_NO_FATAL_FAILURE(quitSimh(true));

  std::vector<std::string> put{"put", "sys.dsk"};
  for (const auto& [name, bytes] : folderFiles(dir_ / "files")) put.push_back("files/" + name);
  ASSERT_EQ(run(put).status, 0);
  const ProgramRun boot = run({"boot", "sys.dsk"});
  ASSERT_EQ(boot.status, 0) << boot.err;

  ASSERT_NO_FATAL_FAILURE(startSimh(c.attach));
  ASSERT_NO_FATAL_FAILURE(expectText("RT-11SJ  V04.00C"));
  type("DIR");
  ASSERT_NO_FATAL_FAILURE(expectText("7 Files"));
  ASSERT_NO_FATAL_FAILURE(quitSimh());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, BootInSimh,
    ::testing::Values(
        BootCase{"DX", {"--format", "RX01"}, "set rx enabled\nattach rx0 sys.dsk\nboot rx0\n"},
        BootCase{"DL", {"--blocks", "20480"}, "set rl0 rl02\nattach rl0 sys.dsk\nboot rl0\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A fragmented RX01 diskette: files of one to nine blocks, every third removed, so that
// some files are longer than the hole before them. RT-11's SQUEEZE on one copy (the RK05
// booted, the diskette in DX0:) and rt11 squeeze on the other end the same.
TEST_F(Rt11InSimh, SqueezeLeavesWhatRt11sSqueezeLeaves) {
  ASSERT_EQ(run({"init", "frag.dsk", "--format", "RX01"}).status, 0);
  std::vector<std::string> put{"put", "frag.dsk"};
  std::vector<std::string> removed{"rm", "frag.dsk"};
  fs::create_directories(dir_ / "host");
  for (int k = 0; k < 24; ++k) {
    const std::string name = "f" + std::to_string(k) + ".dat";
    std::string bytes;
    for (int n = 0; n < 512 * (1 + (k * 7) % 9) - 30; ++n) bytes.push_back(char('A' + (n + k) % 26));
    writeFile(dir_ / "host" / name, bytes);
    setFileDate(dir_ / "host" / name, 1985, 3, 15);
    put.push_back("host/" + name);
    if (k % 3 == 1) removed.push_back(name);
  }
  ASSERT_EQ(run(put).status, 0);
  ASSERT_EQ(run(removed).status, 0);
  fs::copy_file(dir_ / "frag.dsk", dir_ / "rt.dsk");

  const ProgramRun own = run({"squeeze", "frag.dsk"});
  ASSERT_EQ(own.status, 0) << own.err;

  ASSERT_NO_FATAL_FAILURE(
      startSimh("attach rk0 rk05.dsk\nset rx enabled\nattach rx0 rt.dsk\nboot rk0\n"));
  ASSERT_NO_FATAL_FAILURE(expectText(".D 56=0"));
  type("SQUEEZE DX0:");
  ASSERT_NO_FATAL_FAILURE(expectText("Are you sure?"));
  type("Y");
  type("DIR/FULL DX0:");
  ASSERT_NO_FATAL_FAILURE(expectText("Free blocks"));
  ASSERT_NO_FATAL_FAILURE(quitSimh());

  const ProgramRun check = run({"check", "rt.dsk"});
  ASSERT_EQ(check.status, 0) << check.out;
  const ProgramRun theirs = run({"ls", "rt.dsk", "--machine"});
  const ProgramRun ours = run({"ls", "frag.dsk", "--machine"});
  ASSERT_EQ(theirs.status, 0);
  EXPECT_EQ(ours.out, theirs.out);
  // One empty area, at the end, in both.
  for (const char* image : {"rt.dsk", "frag.dsk"}) {
    const std::string full = run({"ls", image, "--full"}).out;
    EXPECT_EQ(full.find("<unused>"), full.rfind("<unused>")) << image << "\n" << full;
  }
  fs::create_directories(dir_ / "by_rt11");
  fs::create_directories(dir_ / "by_simh");
  ASSERT_EQ(run({"get", "frag.dsk", "*", "-o", "by_rt11"}).status, 0);
  ASSERT_EQ(run({"get", "rt.dsk", "*", "-o", "by_simh"}).status, 0);
  EXPECT_EQ(folderFiles(dir_ / "by_rt11"), folderFiles(dir_ / "by_simh"));
  EXPECT_EQ(folderFiles(dir_ / "by_rt11").size(), 16u);
}

}  // namespace
}  // namespace clitest
