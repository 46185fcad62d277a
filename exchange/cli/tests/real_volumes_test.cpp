// rt11 on the real volumes beside the project: the RT-11 V4 distribution on an RK05 disk
// and three diskettes written by real machines. Their entries (tentative files, protected
// files, deleted names, several segments) list as the outside tool lists them, and every
// file copies out to the same bytes.
#include <gtest/gtest.h>

#include "peer.h"
#include "shared_folder.h"

namespace clitest {
namespace {

struct RealVolume {
  const char* label;
  const char* file;        // in fixtures/rt11
  bool compressed;         // zstd
  const char* totals;      // rt11 ls's last line
};

class RealVolumes : public ::testing::TestWithParam<RealVolume> {
 protected:
  void SetUp() override {
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    const fs::path source = kittest::sharedFolder() / "fixtures" / "rt11" / GetParam().file;
    KIT_NEED_SHARED(source);
    image_ = dir_ / "volume.dsk";
    if (GetParam().compressed) {
      ProgramRun z = runProgram({"sh", "-c", "zstd -dc \"$0\" > \"$1\"", source.string(),
                                 image_.string()});
      KIT_NEED_TOOL(z.status == 0, "zstd cannot unpack the RK05 image: " << z.err);
    } else {
      fs::copy_file(source, image_);
      fs::permissions(image_, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  kittest::ScratchFolder dir_{"rt11_test"};
  fs::path image_;
};

TEST_P(RealVolumes, ListAndCopyOutAsTheOutsideToolDoes) {
  ProgramRun ls = rt11({"ls", image_.string()});
  ASSERT_EQ(ls.status, 0) << ls.err;
  EXPECT_EQ(ls.out.substr(ls.out.rfind('\n', ls.out.size() - 2) + 1),
            std::string(GetParam().totals) + "\n");
  ProgramRun check = rt11({"check", image_.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  KIT_NEED_SHARED(kittest::sharedFolder() / "peers" / "xferx-run");
  KIT_NEED_TOOL(peerCanRun(), "python3 is not installed");
  auto own = rt11Listing(image_);
  ASSERT_TRUE(own.has_value());
  PeerListing peer = peerListing(image_);
  ASSERT_TRUE(peer.mounted) << peer.text;
  EXPECT_EQ(describe(*own), describe(peer.rows));

  fs::create_directory(dir_ / "by_peer");
  fs::create_directory(dir_ / "by_rt11");
  ProgramRun p = runPeer(image_, {"copy dl0:*.* by_peer"}, dir_.path());
  ASSERT_EQ(p.status, 0) << p.err;
  ProgramRun g = rt11({"get", image_.string(), "*.*", "-o", (dir_ / "by_rt11").string()});
  ASSERT_EQ(g.status, 0) << g.err;
  const auto byPeer = folderFiles(dir_ / "by_peer");
  EXPECT_FALSE(byPeer.empty());
  EXPECT_TRUE(byPeer == folderFiles(dir_ / "by_rt11"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealVolumes,
    ::testing::Values(
        RealVolume{"RK05", "rt11v4.rk05.zst", true,
                   "117 files, 3312 blocks used, 1450 free"},
        RealVolume{"turbo", "turbo.dsk", false, "30 files, 935 blocks used, 647 free"},
        RealVolume{"jek", "jek.dsk", false, "35 files, 743 blocks used, 843 free"},
        RealVolume{"disk1", "disk1.dsk", false, "33 files, 707 blocks used, 79 free"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace clitest
