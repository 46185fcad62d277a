// rt11's commands that change entries, move files and make volumes bootable, run as a user
// runs them: cat, mv, protect, unprotect, date, squeeze, boot and ls --machine, each on a
// volume built here with the ways that work and those that must change nothing; then on a
// real volume, read back by the outside tool; and a squeeze stopped after each write.
#include <gtest/gtest.h>

#include <memory>

#include "bootstrap.h"
#include "formats.h"
#include "open_device.h"
#include "peer.h"
#include "volume.h"

namespace clitest {
namespace {

class Rt11Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    image_ = (dir_ / "v.dsk").string();
  }
  std::string hostFile(const std::string& name, const std::string& bytes) {
    writeFile(dir_ / name, bytes);
    setFileDate(dir_ / name, 1999, 3, 4);
    return (dir_ / name).string();
  }
  ProgramRun run(const std::vector<std::string>& args) { return rt11(args, dir_.path()); }
  std::string machine(const std::string& image) { return run({"ls", image, "--machine"}).out; }

  kittest::ScratchFolder dir_{"rt11_test"};
  std::string image_;
};

TEST_F(Rt11Commands, EachCommandDoesItsWorkOrRefusesAndChangesNothing) {
  ASSERT_EQ(run({"init", image_, "--format", "MZ"}).status, 0);
  ASSERT_EQ(run({"put", image_, hostFile("a.mac", "a"), hostFile("bb.mac", "b"),
                 hostFile("c.sav", std::string(1300, 'c'))})
                .status,
            0);
  ASSERT_EQ(run({"protect", image_, "C.SAV"}).status, 0);
  const std::string base = readFile(image_);
  const std::string listed =
      "A.MAC\t1\t1999-03-04\t14\t\n"
      "BB.MAC\t1\t1999-03-04\t15\t\n"
      "C.SAV\t3\t1999-03-04\t16\tprotected\n";
  ASSERT_EQ(machine(image_), listed);

  const struct {
    std::vector<std::string> args;  // after the command word: the image comes second
    int status;
    std::string out;     // standard output exactly (cat, ls)
    std::string err;     // a part of standard error
    std::string after;   // ls --machine afterwards; "" for unchanged (every byte)
  } cases[] = {
      {{"cat", "A.MAC"}, 0, "a" + std::string(511, '\0'), "", ""},
      {{"cat", "a.mac"}, 0, "a" + std::string(511, '\0'), "", ""},
      {{"cat", "*.MAC"}, 1, "", "*.MAC: fits 2 files; cat takes one", ""},
      {{"cat", "A"}, 1, "", "A: no such file", ""},
      {{"ls", "--machine", "C.SAV"}, 0, "C.SAV\t3\t1999-03-04\t16\tprotected\n", "", ""},
      {{"ls", "--machine", "A"}, 1, "", "A: no such file", ""},
      {{"ls", "--machine", "--full"}, 2, "", "--full and --machine do not go together", ""},
      {{"mv", "a.mac", "z.mac"}, 0, "", "",
       "Z.MAC\t1\t1999-03-04\t14\t\nBB.MAC\t1\t1999-03-04\t15\t\nC.SAV\t3\t1999-03-04\t16\tprotected\n"},
      {{"mv", "A.MAC", "BB.MAC"}, 1, "", "BB.MAC exists; nothing is renamed", ""},
      {{"mv", "C.SAV", "D.SAV"}, 1, "", "C.SAV: protected; it is not renamed", ""},
      {{"mv", "*.MAC", "D.MAC"}, 1, "", "*.MAC: fits 2 files; mv renames one", ""},
      {{"mv", "A.MAC", "*.X"}, 2, "", "holds * or %", ""},
      {{"mv", "A.MAC", "A B.MAC"}, 1, "", "A B.MAC: not an RT-11 file name", ""},
      {{"mv", "A.MAC"}, 2, "", "'mv' needs two names, the old and the new", ""},
      {{"protect", "*.MAC"}, 0, "", "",
       "A.MAC\t1\t1999-03-04\t14\tprotected\nBB.MAC\t1\t1999-03-04\t15\tprotected\n"
       "C.SAV\t3\t1999-03-04\t16\tprotected\n"},
      {{"protect", "A.MAC", "Q.MAC"}, 1, "", "Q.MAC: no such file", ""},
      {{"unprotect", "C.SAV"}, 0, "", "",
       "A.MAC\t1\t1999-03-04\t14\t\nBB.MAC\t1\t1999-03-04\t15\t\nC.SAV\t3\t1999-03-04\t16\t\n"},
      {{"rm", "C.SAV"}, 1, "", "C.SAV: protected", ""},
      {{"date", "*.MAC", "--date", "2031-12-31"}, 0, "", "",
       "A.MAC\t1\t2031-12-31\t14\t\nBB.MAC\t1\t2031-12-31\t15\t\nC.SAV\t3\t1999-03-04\t16\tprotected\n"},
      {{"date", "A.MAC", "X.MAC", "--date", "2000-01-01"}, 1, "", "X.MAC: no such file", ""},
      {{"date", "A.MAC", "--date", "1999-02-29"}, 2, "", "--date needs a day as YYYY-MM-DD", ""},
      {{"date", "A.MAC", "--date", "1971-12-31"}, 2, "", "--date needs a day", ""},
      {{"date", "A.MAC"}, 2, "", "'date' needs --date", ""},
      {{"squeeze"}, 0, "", "", ""},  // nothing to move: not a byte written
      {{"boot"}, 1, "", "the format does not tell the boot device; name it with --device", ""},
      {{"boot", "--device", "DX"}, 1, "", "no RT-11 monitor on the volume", ""},
      {{"boot", "--device", "XX"}, 2, "", "--device needs DX, DY, DL, RK or ZQ", ""},
      {{"boot", "--monitor", "RT11SJ.SYS", "--device", "dx"}, 1, "", "no RT11SJ.SYS on the volume", ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    writeFile(image_, base);
    std::vector<std::string> args{c.args[0], image_};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const ProgramRun r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0 || !c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.after.empty()) {
      EXPECT_TRUE(readFile(image_) == base);
    } else {
      EXPECT_EQ(machine(image_), c.after);
      EXPECT_EQ(run({"check", image_}).status, 0);
    }
  }
}

TEST_F(Rt11Commands, InitWritesABlockZeroThatSaysThereIsNoBoot) {
  ASSERT_EQ(run({"init", image_, "--blocks", "100"}).status, 0);
  const std::string bytes = readFile(image_);
  const auto& block = volume::noBootBlock();
  EXPECT_EQ(bytes.substr(0, 512), std::string(block.begin(), block.end()));
  EXPECT_EQ(uint8_t(bytes[0]), 0240);  // NOP, as boot blocks begin
  EXPECT_NE(bytes.substr(0, 512).find("?BOOT-F-No boot on volume"), std::string::npos);
}

TEST_F(Rt11Commands, SqueezeClosesTheGapsAndKeepsEveryFile) {
  ASSERT_EQ(run({"init", image_, "--blocks", "200"}).status, 0);
  std::vector<std::string> put{"put", image_};
  for (int k = 0; k < 8; ++k)
    put.push_back(hostFile("f" + std::to_string(k) + ".dat",
                           std::string(size_t(512 * (1 + k % 3) - 7), char('a' + k))));
  ASSERT_EQ(run(put).status, 0);
  ASSERT_EQ(run({"rm", image_, "F1.DAT", "F4.DAT", "F6.DAT"}).status, 0);
  ASSERT_EQ(run({"squeeze", image_}).status, 0);
  EXPECT_EQ(machine(image_),
            "F0.DAT\t1\t1999-03-04\t14\t\n"
            "F2.DAT\t3\t1999-03-04\t15\t\n"
            "F3.DAT\t1\t1999-03-04\t18\t\n"
            "F5.DAT\t3\t1999-03-04\t19\t\n"
            "F7.DAT\t2\t1999-03-04\t22\t\n");
  const std::string full = run({"ls", image_, "--full"}).out;
  EXPECT_NE(full.find("F7.DAT         2  04-Mar-1999     22\n<unused>     176"), std::string::npos)
      << full;
  EXPECT_EQ(full.find("<unused>"), full.rfind("<unused>")) << full;
  for (int k : {0, 2, 3, 5, 7}) {
    const std::string name = "F" + std::to_string(k) + ".DAT";
    EXPECT_EQ(run({"cat", image_, name}).out.substr(0, size_t(512 * (1 + k % 3) - 7)),
              readFile(dir_ / ("f" + std::to_string(k) + ".dat")));
  }
}

// rt11 boot with the V4 distribution's files: the blocks COPY/BOOT writes, and each check
// that refuses before anything is written.
TEST_F(Rt11Commands, BootWritesTheHandlersBootAndTheMonitorsBlocksOrRefuses) {
  const fs::path packed = kittest::sharedFolder() / "fixtures" / "rt11" / "rt11v4.rk05.zst";
  KIT_NEED_SHARED(packed);
  const std::string rk = (dir_ / "rk05.dsk").string();
  ProgramRun z = runProgram({"sh", "-c", "zstd -dc \"$0\" > \"$1\"", packed.string(), rk});
  KIT_NEED_TOOL(z.status == 0, "zstd cannot unpack the RK05 image: " << z.err);
  fs::create_directories(dir_ / "sys");
  ASSERT_EQ(run({"get", rk, "RT11SJ.SYS", "RT11FB.SYS", "SWAP.SYS", "TT.SYS", "DX.SYS", "NL.SYS",
                 "-o", (dir_ / "sys").string()})
                .status,
            0);
  auto volumeWith = [&](const std::vector<std::string>& files) {
    fs::remove(image_);
    EXPECT_EQ(run({"init", image_, "--format", "RX01"}).status, 0);
    std::vector<std::string> put{"put", image_};
    for (const std::string& f : files)
      put.push_back((dir_ / (f.find('/') == std::string::npos ? "sys/" + f : f)).string());
    EXPECT_EQ(run(put).status, 0);
  };
  const std::vector<std::string> all = {"RT11SJ.SYS", "RT11FB.SYS", "SWAP.SYS", "TT.SYS",
                                        "DX.SYS", "NL.SYS"};
  // A DX.SYS built for other SYSGEN options (word 60: error logging).
  fs::create_directories(dir_ / "other");
  std::string other = readFile(dir_ / "sys" / "DX.SYS");
  other[060] = 1;
  writeFile(dir_ / "other" / "DX.SYS", other);
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> options;
    const char* err;
  } refusals[] = {
      {{"RT11SJ.SYS", "SWAP.SYS", "TT.SYS"}, {}, "no handler DX.SYS on the volume"},
      {{"RT11SJ.SYS", "TT.SYS", "DX.SYS"}, {}, "no SWAP.SYS on the volume"},
      {all, {"--device", "DY"}, "no handler DY.SYS on the volume"},
      {all, {"--monitor", "TT.SYS"}, "TT.SYS is not an RT-11 monitor"},
      {all, {"--monitor", "RT11XM.SYS"}, "no RT11XM.SYS on the volume"},
      {{"TT.SYS", "DX.SYS", "SWAP.SYS"}, {}, "no RT-11 monitor on the volume"},
      {{"RT11SJ.SYS", "SWAP.SYS", "TT.SYS", "other/DX.SYS"}, {},
       "DX.SYS and RT11SJ.SYS were built for different SYSGEN options; the boot would stop"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.err);
    volumeWith(c.files);
    const std::string before = readFile(image_);
    std::vector<std::string> args{"boot", image_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(readFile(image_) == before);
  }
  // The blocks COPY/BOOT writes: block 0 is DX.SYS's boot section, blocks 2-5 the
  // monitor's blocks 1-4 but for the device, monitor name and read entry words.
  volumeWith(all);
  ASSERT_EQ(run({"boot", image_}).status, 0);
  const std::string sj = readFile(dir_ / "sys" / "RT11SJ.SYS");
  const std::string dx = readFile(dir_ / "sys" / "DX.SYS");
  auto word = [](const std::string& b, size_t at) {
    return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8;
  };
  std::unique_ptr<volume::BlockDevice> device;
  ASSERT_EQ(volume::openImageDevice(volume::kFormatRX01, image_, false, &device),
            volume::OpenResult::kOk);
  std::string blocks(6 * 512, '\0');
  ASSERT_EQ(device->read(0, 6, blocks.data()), volume::IoResult::kOk);
  ASSERT_EQ(word(dx, 064), 512u);
  EXPECT_EQ(blocks.substr(0, 512), dx.substr(word(dx, 062), 512));
  const std::string secondary = blocks.substr(1024, 2048);
  EXPECT_EQ(word(secondary, 03716), 016300u);  // ^RDX
  EXPECT_EQ(word(secondary, 03724), 071677u);  // ^RRT1
  EXPECT_EQ(word(secondary, 03726), 0142302u);  // ^R1SJ
  EXPECT_EQ(word(secondary, 03730), word(dx, 066));
  std::string expected = sj.substr(512, 2048);
  for (size_t at : {03716, 03724, 03726, 03730}) {
    expected[at] = secondary[at];
    expected[at + 1] = secondary[at + 1];
  }
  EXPECT_EQ(secondary, expected);
  // Once booting RT11FB.SYS, the volume keeps it when no monitor is named.
  ASSERT_EQ(run({"boot", image_, "--monitor", "rt11fb.sys"}).status, 0);
  ASSERT_EQ(run({"boot", image_}).status, 0);
  ASSERT_EQ(device->read(2, 4, blocks.data()), volume::IoResult::kOk);
  EXPECT_EQ(word(blocks, 03726), 0141262u);  // ^R1FB (blocks 2-5 read to the start)
  // The device named: ZQ.SYS is not on this volume.
  const ProgramRun zq = run({"boot", image_, "--device", "ZQ"});
  EXPECT_EQ(zq.status, 1);
  EXPECT_NE(zq.err.find("no handler ZQ.SYS on the volume"), std::string::npos) << zq.err;
}

// A real volume: every command on a copy of it, then the outside tool reads what they left,
// and every file copies out as it was (renamed where renamed).
TEST_F(Rt11Commands, OnARealVolumeTheOutsideToolReadsTheResult) {
  const fs::path source = kittest::sharedFolder() / "fixtures" / "rt11" / "disk1.dsk";
  KIT_NEED_SHARED(source);
  fs::copy_file(source, image_);
  fs::permissions(image_, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir_ / "before");
  ASSERT_EQ(run({"get", image_, "*", "-o", (dir_ / "before").string()}).status, 0);
  const auto files = folderFiles(dir_ / "before");
  ASSERT_GT(files.size(), 10u);
  const std::string first = files[0].first, second = files[1].first;

  EXPECT_EQ(run({"cat", image_, first}).out, files[0].second);
  ASSERT_EQ(run({"mv", image_, first, "RENAMD.TXT"}).status, 0);
  ASSERT_EQ(run({"protect", image_, second}).status, 0);
  ASSERT_EQ(run({"date", image_, "*", "--date", "1986-06-07"}).status, 0);
  ASSERT_EQ(run({"squeeze", image_}).status, 0);
  ASSERT_EQ(run({"rm", image_, second}).status, 1);
  const ProgramRun check = run({"check", image_});
  EXPECT_EQ(check.status, 0) << check.out;

  std::string listing = machine(image_);
  EXPECT_NE(listing.find("RENAMD.TXT\t"), std::string::npos);
  EXPECT_NE(listing.find(second + "\t"), std::string::npos);
  size_t lines = 0, dated = 0;
  for (size_t at = 0; (at = listing.find('\n', at)) != std::string::npos; ++at) ++lines;
  for (size_t at = 0; (at = listing.find("\t1986-06-07\t", at)) != std::string::npos; ++at) ++dated;
  EXPECT_EQ(dated, lines) << listing;
  // One empty area, after the last file.
  const ProgramRun full = run({"ls", image_, "--full"});
  EXPECT_EQ(full.out.find("<unused>"), full.out.rfind("<unused>")) << full.out;
  fs::create_directories(dir_ / "after");
  ASSERT_EQ(run({"get", image_, "*", "-o", (dir_ / "after").string()}).status, 0);
  auto expected = files;
  expected[0].first = "RENAMD.TXT";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderFiles(dir_ / "after"), expected);

  KIT_NEED_SHARED(kittest::sharedFolder() / "peers" / "xferx-run");
  KIT_NEED_TOOL(peerCanRun(), "python3 is not installed");
  const auto own = rt11Listing(image_);
  ASSERT_TRUE(own.has_value());
  const PeerListing peer = peerListing(image_);
  ASSERT_TRUE(peer.mounted) << peer.text;
  EXPECT_EQ(describe(peer.rows), describe(*own)) << peer.text;
}

// A squeeze stopped after each of its writes (the volume's bytes in memory, stopped as a
// machine that loses power, then written back to the image): rt11 check passes, the outside
// tool reads the directory as rt11 does, and every file copies out whole.
TEST_F(Rt11Commands, ASqueezeStoppedAfterEachWriteLeavesAVolumeBothToolsRead) {
  KIT_NEED_SHARED(kittest::sharedFolder() / "peers" / "xferx-run");
  KIT_NEED_TOOL(peerCanRun(), "python3 is not installed");
  ASSERT_EQ(run({"init", image_, "--blocks", "300"}).status, 0);
  std::vector<std::string> put{"put", image_};
  for (int k = 0; k < 7; ++k)
    put.push_back(hostFile("g" + std::to_string(k) + ".dat",
                           std::string(size_t(512 * (1 + (k * 5) % 4)), char('k' + k))));
  ASSERT_EQ(run(put).status, 0);
  ASSERT_EQ(run({"rm", image_, "G1.DAT", "G3.DAT", "G4.DAT"}).status, 0);
  fs::create_directories(dir_ / "before");
  ASSERT_EQ(run({"get", image_, "*", "-o", (dir_ / "before").string()}).status, 0);
  const auto files = folderFiles(dir_ / "before");
  const std::string pristine = readFile(image_);

  int writes = 0;
  for (int allowed = 0;; ++allowed) {
    SCOPED_TRACE("stopped after " + std::to_string(allowed) + " writes");
    volume::MemoryDevice device(uint32_t(pristine.size() / 512));
    std::copy(pristine.begin(), pristine.end(), device.bytes().begin());
    device.stopWritesAfter(allowed);
    bool done = false;
    {
      volume::Volume v(device);
      ASSERT_EQ(v.read(), volume::kDirectoryExact);
      done = v.squeeze().ok();
    }
    writeFile(image_, std::string(device.bytes().begin(), device.bytes().end()));
    const ProgramRun check = run({"check", image_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const auto own = rt11Listing(image_);
    ASSERT_TRUE(own.has_value());
    const PeerListing peer = peerListing(image_);
    ASSERT_TRUE(peer.mounted) << peer.text;
    EXPECT_EQ(describe(peer.rows), describe(*own)) << peer.text;
    fs::remove_all(dir_ / "after");
    fs::create_directories(dir_ / "after");
    ASSERT_EQ(run({"get", image_, "*", "-o", (dir_ / "after").string()}).status, 0);
    EXPECT_EQ(folderFiles(dir_ / "after"), files);
    if (done) {
      writes = allowed;
      break;
    }
  }
  EXPECT_GE(writes, 4);  // the blocks and the directory of at least two moves
}

}  // namespace
}  // namespace clitest
