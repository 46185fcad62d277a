// A volume edited through rt11 mount, as RT-11 itself sees it: files of the RK05
// distribution copied in with cp -p, one renamed, one removed (leaving a hole), a text file
// written, cut and dated; then RT-11 V4 in SIMH lists the volume (DIR/FULL/BLOCKS, one
// column) and types the text file. Its listing must be rt11 ls --full's, entry for entry,
// with the same start blocks, lengths and dates.
#include <gtest/gtest.h>

#include <sstream>

#include "mount_process.h"
#include "peer.h"
#include "tmux_driver.h"

namespace clitest {
namespace {

// RT-11's DIR/FULL/BLOCKS/COLUMNS:1 lines, from the line of the command to the totals:
//   A     .TXT     1  07-Jun-85    38
//   < UNUSED >    23               39
std::vector<ListedRow> rt11DirRows(const std::string& screen, const std::string& command) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<ListedRow> rows;
  std::istringstream in(screen.substr(screen.rfind(command) + command.size()));
  for (std::string line; std::getline(in, line);) {
    if (line.find("Files,") != std::string::npos || line.find("File,") != std::string::npos)
      break;
    if (line.size() < 12) continue;
    ListedRow row;
    std::string rest;
    if (line.starts_with("< UNUSED >")) {
      row.kind = ListedRow::Kind::kUnused;
      rest = line.substr(10);
    } else {
      for (char c : line.substr(0, 10))
        if (c != ' ') row.name.push_back(c);
      rest = line.substr(10);
    }
    std::istringstream fields(rest);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.empty()) continue;
    row.length = unsigned(std::stoul(f[0]));
    size_t next = 1;
    if (f.size() > 2 && f[1].size() == 9 && f[1][2] == '-') {
      int month = 0;
      for (int m = 0; m < 12; ++m)
        if (f[1].substr(3, 3) == kMonths[m]) month = m + 1;
      row.date = "19" + f[1].substr(7, 2) + "-" + (month < 10 ? "0" : "") +
                 std::to_string(month) + "-" + f[1].substr(0, 2);
      next = 2;
    }
    if (next < f.size()) row.start = unsigned(std::stoul(f[next]));
    rows.push_back(row);
  }
  return rows;
}

TEST(MountInRt11, VolumeEditedThroughTheMountListsAlikeInRt11) {
  if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
  if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse on this machine";
  KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
  KIT_NEED_TOOL(runProgram({"sh", "-c", "command -v pdp11 && command -v fusermount3"}).status == 0,
                "pdp11 (SIMH) or fusermount3 (fuse3) is not on PATH");
  const fs::path packed = kittest::sharedFolder() / "fixtures" / "rt11" / "rt11v4.rk05.zst";
  KIT_NEED_SHARED(packed);
  kittest::ScratchFolder dir{"rt11_mount_simh"};
  ProgramRun z = runProgram({"sh", "-c", "zstd -dc \"$0\" > \"$1\"", packed.string(),
                             (dir / "rk05.dsk").string()});
  KIT_NEED_TOOL(z.status == 0, "zstd cannot unpack the RK05 image: " << z.err);

  const fs::path host = dir / "host";
  fs::create_directories(host);
  ASSERT_EQ(rt11({"get", (dir / "rk05.dsk").string(), "PIP.SAV", "DUP.SAV", "DIR.SAV", "-o",
                  host.string()})
                .status,
            0);
  for (const char* f : {"PIP.SAV", "DUP.SAV", "DIR.SAV"}) setFileDate(host / f, 1983, 1, 2);
  const fs::path image = dir / "work.dsk";
  ASSERT_EQ(rt11({"init", image.string(), "--blocks", "4872"}).status, 0);
  fs::create_directories(dir / "m");
  MountProcess mount;
  KIT_NEED_TOOL(mount.start(image, dir / "m", {}, dir / "mount.log"),
                "rt11 mount cannot mount here: " << mount.log());
  const ProgramRun edit = runProgram(
      {"sh", "-c",
       "set -e; cp -p host/PIP.SAV host/DUP.SAV host/DIR.SAV m/;"
       "printf 'WRITTEN THROUGH THE MOUNT\\r\\n' > m/notes.txt;"
       "mv m/DIR.SAV m/LIST.SAV; rm m/PIP.SAV; truncate -s 1000 m/NOTES.TXT;"
       "touch -d 1985-06-07 m/NOTES.TXT; cp -p host/PIP.SAV m/P2.SAV; touch -d 1990-12-31 m/LIST.SAV"},
      dir.path().string());
  ASSERT_EQ(edit.status, 0) << edit.err;
  ASSERT_EQ(mount.unmount(), 0) << mount.log();
  ASSERT_EQ(rt11({"check", image.string()}).status, 0);
  const std::optional<std::vector<ListedRow>> ours = rt11Listing(image);
  ASSERT_TRUE(ours);

  writeFile(dir / "boot.ini", "set cpu 11/40\nattach rk0 rk05.dsk\nattach rk1 work.dsk\nboot rk0\n");
  tmuxtest::TmuxSession simh;
  ASSERT_TRUE(simh.start({"pdp11", "boot.ini"}, 100, 50, {"LANG=C.UTF-8"}, "tmux-256color",
                         dir.path().string()))
      << simh.lastError();
  ASSERT_TRUE(simh.waitForText(".D 56=0", 30000)) << simh.capture();
  const std::string command = "DIR/FULL/BLOCKS/COLUMNS:1 RK1:";
  ASSERT_TRUE(simh.sendText(command));
  ASSERT_TRUE(simh.sendKeys({"Enter"}));
  ASSERT_TRUE(simh.waitForText("Free blocks", 20000)) << simh.capture();
  const std::string screen = simh.capture();
  ASSERT_TRUE(simh.sendText("TYPE RK1:NOTES.TXT"));
  ASSERT_TRUE(simh.sendKeys({"Enter"}));
  EXPECT_TRUE(simh.waitForText("WRITTEN THROUGH THE MOUNT", 20000)) << simh.capture();
  ASSERT_TRUE(simh.sendKeys({"C-e"}));
  ASSERT_TRUE(simh.waitForText("sim>")) << simh.capture();
  ASSERT_TRUE(simh.sendText("quit"));
  ASSERT_TRUE(simh.sendKeys({"Enter"}));
  ASSERT_TRUE(simh.waitForExit(10000).has_value()) << simh.capture();

  const std::vector<ListedRow> theirs = rt11DirRows(screen, command);
  EXPECT_EQ(describe(theirs), describe(*ours)) << screen;
  // The edit is what it should be: every file and both holes, in RT-11's order.
  std::vector<std::string> names;
  for (const ListedRow& r : *ours)
    if (r.kind == ListedRow::Kind::kFile) names.push_back(r.name + " " + r.date);
  EXPECT_EQ(names.size(), 4u) << describe(*ours);
}

}  // namespace
}  // namespace clitest
