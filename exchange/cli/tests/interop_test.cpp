// Volumes made by rt11 read back in the outside RT-11 tool, and volumes that tool makes read
// back in rt11: the same entries (names, lengths, dates, start blocks, in chain order) and
// the same bytes when copied out by either.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

#include "peer.h"
#include "shared_folder.h"

namespace clitest {
namespace {

struct HostFile {
  std::string name;   // as on the host
  std::string bytes;
  int year, month, day;
};

// Files of varied lengths (a block and a part, exact blocks, one byte) and dates that
// reach past 2003 (the age bits) and back to the 1970s.
std::vector<HostFile> makeFiles(int count, int first, int maxBytes) {
  std::vector<HostFile> files;
  uint32_t seed = 12345u + uint32_t(first);
  for (int k = first; k < first + count; ++k) {
    HostFile f;
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.dat", k);
    f.name = name;
    int bytes = (k * 613) % maxBytes + 1;
    if (k % 9 == 0) bytes = 512 * (1 + k % 3);
    for (int b = 0; b < bytes; ++b) {
      seed = seed * 1103515245u + 12345u;
      f.bytes.push_back(char(seed >> 16));
    }
    f.year = 1973 + (k * 7) % 54;
    f.month = 1 + k % 12;
    f.day = 1 + (k * 5) % 28;
    files.push_back(f);
  }
  return files;
}

void writeHostFiles(const fs::path& dir, const std::vector<HostFile>& files) {
  for (const HostFile& f : files) {
    writeFile(dir / f.name, f.bytes);
    setFileDate(dir / f.name, f.year, f.month, f.day);
  }
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What a copy out of these files gives: upper-case names, whole blocks, zero-filled.
std::vector<std::pair<std::string, std::string>> expectedCopies(
    const std::vector<HostFile>& files) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const HostFile& f : files) {
    std::string bytes = f.bytes;
    bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
    out.emplace_back(upper(f.name), bytes);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> paths(const std::vector<HostFile>& files, const fs::path& dir) {
  std::vector<std::string> paths;
  for (const HostFile& f : files) paths.push_back((dir / f.name).string());
  return paths;
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    KIT_NEED_SHARED(kittest::sharedFolder() / "peers" / "xferx-run");
    KIT_NEED_TOOL(peerCanRun(), "python3 is not installed");
    fs::create_directory(dir_ / "host");
  }

  // Copies every file out with both tools and checks them against `expected`, and the
  // dates rt11 gave the host files against the listing.
  void expectSameCopies(const fs::path& image,
                        const std::vector<std::pair<std::string, std::string>>& expected,
                        const std::vector<ListedRow>& rows) {
    fs::create_directory(dir_ / "by_peer");
    fs::create_directory(dir_ / "by_rt11");
    ProgramRun peer = runPeer(image, {"copy dl0:*.* by_peer"}, dir_.path());
    ASSERT_EQ(peer.status, 0) << peer.out << peer.err;
    ProgramRun own = rt11({"get", image.string(), "*.*", "-o", (dir_ / "by_rt11").string()});
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(folderFiles(dir_ / "by_peer"), expected) << peer.out;
    EXPECT_EQ(folderFiles(dir_ / "by_rt11"), expected);
    for (const ListedRow& r : rows) {
      if (r.kind == ListedRow::Kind::kFile && !r.date.empty()) {
        EXPECT_EQ(fileDate(dir_ / "by_rt11" / r.name), r.date) << r.name;
        EXPECT_EQ(fileDate(dir_ / "by_peer" / r.name), r.date) << r.name;
      }
    }
    fs::remove_all(dir_ / "by_peer");
    fs::remove_all(dir_ / "by_rt11");
  }

  kittest::ScratchFolder dir_{"rt11_test"};
};

// RX02 is left out both ways: the outside tool lays RX02 tracks 26 × 128 bytes apart, as an
// RX01's, where SIMH's images (and rt11) have them 26 × 256 bytes apart.
struct MadeByRt11 {
  const char* label;
  std::vector<std::string> initOptions;
  int files;     // put at first; every fifth is removed, then a tenth as many put again
  int maxBytes;  // the largest file
  bool splits;   // the directory must grow past one segment
};

class Rt11Volumes : public Interop, public ::testing::WithParamInterface<MadeByRt11> {};

TEST_P(Rt11Volumes, ReadTheSameInThePeer) {
  const MadeByRt11& c = GetParam();
  const fs::path image = dir_ / "made.dsk";
  std::vector<std::string> init{"init", image.string()};
  init.insert(init.end(), c.initOptions.begin(), c.initOptions.end());
  ProgramRun run = rt11(init);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<HostFile> files = makeFiles(c.files, 0, c.maxBytes);
  writeHostFiles(dir_ / "host", files);
  std::vector<std::string> put{"put", image.string()};
  for (const auto& p : paths(files, dir_ / "host")) put.push_back(p);
  run = rt11(put);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<std::string> rm{"rm", image.string()};
  std::vector<HostFile> kept;
  for (size_t k = 0; k < files.size(); ++k) {
    if (k % 5 == 2) rm.push_back(upper(files[k].name));
    else kept.push_back(files[k]);
  }
  run = rt11(rm);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<HostFile> more = makeFiles(c.files / 10, 500, c.maxBytes * 2);
  writeHostFiles(dir_ / "host", more);
  put = {"put", image.string()};
  for (const auto& p : paths(more, dir_ / "host")) put.push_back(p);
  run = rt11(put);
  ASSERT_EQ(run.status, 0) << run.err;
  kept.insert(kept.end(), more.begin(), more.end());

  auto own = rt11Listing(image);
  ASSERT_TRUE(own.has_value());
  PeerListing peer = peerListing(image);
  ASSERT_TRUE(peer.mounted) << peer.text;
  EXPECT_EQ(describe(peer.rows), describe(*own)) << peer.text;
  if (c.splits) {
    EXPECT_GE(peer.segmentsInChain, 2) << peer.text;
  }
  int listed = 0;
  for (const ListedRow& r : *own) listed += r.kind == ListedRow::Kind::kFile;
  EXPECT_EQ(listed, int(kept.size()));
  expectSameCopies(image, expectedCopies(kept), *own);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Rt11Volumes,
    ::testing::Values(MadeByRt11{"MY", {"--format", "MY"}, 80, 3000, true},
                      MadeByRt11{"IMG", {"--blocks", "3000"}, 84, 5000, true},
                      MadeByRt11{"RX01", {"--format", "RX01"}, 80, 1000, true}),
    [](const auto& info) { return std::string(info.param.label); });

struct MadeByPeer {
  const char* label;
  uint64_t bytes;  // the blank image the tool initialises
  int files;
};

class PeerVolumes : public Interop, public ::testing::WithParamInterface<MadeByPeer> {};

TEST_P(PeerVolumes, ReadTheSameInRt11) {
  const MadeByPeer& c = GetParam();
  const fs::path image = dir_ / "peer.dsk";
  writeFile(image, "");
  fs::resize_file(image, c.bytes);
  std::vector<HostFile> files = makeFiles(c.files, 0, 2500);
  writeHostFiles(dir_ / "host", files);
  std::vector<std::string> commands{"initialize dl0:"};
  for (const HostFile& f : files) commands.push_back("copy host/" + f.name + " dl0:");
  ProgramRun made = runPeer(image, commands, dir_.path());
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  PeerListing peer = peerListing(image);
  ASSERT_TRUE(peer.mounted) << peer.text;
  auto own = rt11Listing(image);
  ASSERT_TRUE(own.has_value()) << rt11({"ls", image.string()}).err;
  EXPECT_EQ(describe(*own), describe(peer.rows)) << peer.text;
  expectSameCopies(image, expectedCopies(files), *own);
  ProgramRun check = rt11({"check", image.string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, PeerVolumes,
                         ::testing::Values(MadeByPeer{"MY", 819200, 40},
                                           MadeByPeer{"MZ", 409600, 30},
                                           MadeByPeer{"RX01", 256256, 25},
                                           MadeByPeer{"IMG", 4872 * 512, 60}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace clitest
