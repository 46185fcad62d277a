// RX01 and RX02 images as RT-11 itself reads and writes them: RT-11 V4 from the RK05
// distribution boots in SIMH's PDP-11 with an image rt11 made on its RX11 or RX211
// controller; RT-11's own handler (DX, DY) types the file rt11 put there and copies a file
// of its own in, which rt11 then copies out to the same bytes. SIMH keeps the images in
// physical sector order, so this checks the interleave, the skew and track 0 against the
// real thing.
#include <gtest/gtest.h>

#include "peer.h"
#include "scratch_folder.h"
#include "shared_folder.h"
#include "tmux_driver.h"

namespace clitest {
namespace {

struct RxCase {
  const char* format;      // rt11 --format
  const char* controller;  // SIMH's device
  const char* device;      // RT-11's name for unit 0
  const char* install;     // a command that makes RT-11 take the device, or ""
};
void PrintTo(const RxCase& c, std::ostream* os) { *os << c.format; }

class RxInRt11 : public ::testing::TestWithParam<RxCase> {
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
  // Types a command at RT-11's prompt and waits for what it should print.
  void command(const std::string& line, const std::string& expect) {
    ASSERT_TRUE(simh_.sendText(line));
    ASSERT_TRUE(simh_.sendKeys({"Enter"}));
    ASSERT_TRUE(simh_.waitForText(expect, 20000)) << line << "\n" << simh_.capture();
  }

  kittest::ScratchFolder dir_{"rt11_test"};
  tmuxtest::TmuxSession simh_;
};

TEST_P(RxInRt11, ReadsAndWritesWhatRt11Made) {
  const RxCase& c = GetParam();
  const std::string image = (dir_ / "rx.dsk").string();
  writeFile(dir_ / "hostnote.txt", "written on the host\n");
  ASSERT_EQ(rt11({"init", image, "--format", c.format}).status, 0);
  ASSERT_EQ(rt11({"put", image, (dir_ / "hostnote.txt").string()}).status, 0);

  // Only the controller under test answers at the RX CSR.
  writeFile(dir_ / "boot.ini", std::string("set cpu 11/40\nattach rk0 rk05.dsk\n") +
                                   "set rx disabled\nset ry disabled\nset " + c.controller +
                                   " enabled\nattach " + c.controller + "0 rx.dsk\nboot rk0\n");
  ASSERT_TRUE(simh_.start({"pdp11", "boot.ini"}, 80, 30, {"LANG=C.UTF-8"}, "tmux-256color",
                          dir_.path().string()))
      << simh_.lastError();
  ASSERT_TRUE(simh_.waitForText(".D 56=0", 30000)) << simh_.capture();
  const std::string dev = c.device;
  if (*c.install) command(c.install, ".");
  command("TYPE " + dev + ":HOSTNO.TXT", "written on the host");
  command("COPY DUP.SAV " + dev + ":", "to " + dev + ":DUP.SAV");
  command("DIR " + dev + ":", "2 Files, 42 Blocks");
  ASSERT_TRUE(simh_.sendKeys({"C-e"}));
  ASSERT_TRUE(simh_.waitForText("sim>")) << simh_.capture();
  ASSERT_TRUE(simh_.sendText("quit"));
  ASSERT_TRUE(simh_.sendKeys({"Enter"}));
  ASSERT_TRUE(simh_.waitForExit(10000).has_value()) << simh_.capture();

  fs::create_directories(dir_ / "rx");
  fs::create_directories(dir_ / "rk");
  ASSERT_EQ(rt11({"check", image}).status, 0);
  ASSERT_EQ(rt11({"get", image, "*", "-o", (dir_ / "rx").string()}).status, 0);
  ASSERT_EQ(rt11({"get", (dir_ / "rk05.dsk").string(), "DUP.SAV", "-o", (dir_ / "rk").string()})
                .status,
            0);
  EXPECT_EQ(readFile(dir_ / "rx" / "DUP.SAV"), readFile(dir_ / "rk" / "DUP.SAV"));
  EXPECT_EQ(readFile(dir_ / "rx" / "HOSTNO.TXT").substr(0, 20), "written on the host\n");
}

INSTANTIATE_TEST_SUITE_P(Controllers, RxInRt11,
                         ::testing::Values(RxCase{"RX01", "rx", "DX0", ""},
                                           RxCase{"RX02", "ry", "DY0", "INSTALL DY"}),
                         [](const auto& info) { return std::string(info.param.format); });

}  // namespace
}  // namespace clitest
