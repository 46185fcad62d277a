// Diskettes kova formats (F9) and initialises (F10), driven in tmux, mount in the outside
// RT-11 tool: it finds the directory through the home block, lists the empty volume as
// rt11 does, and a file it copies in reads back in rt11. And a diskette that tool writes
// lists in kova with the tool's totals and copies out to the same bytes.
#include <gtest/gtest.h>


#include "peer.h"
#include "shared_folder.h"
#include "tmux_driver.h"

namespace clitest {
namespace {

class KovaVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    KIT_NEED_SHARED(kittest::sharedFolder() / "peers" / "xferx-run");
    KIT_NEED_TOOL(peerCanRun(), "python3 is not installed");
    fs::create_directory(dir_ / "host");
  }

  void startKova(const std::string& image) {
    std::vector<std::string> argv{"sh", "-c", "\"$0\" \"$@\"; echo \"[kova exit $?]\"",
                                  KOVA_PROGRAM, image};
    ASSERT_TRUE(tmux_.start(argv, 80, 25, {"LANG=C.UTF-8"}, "tmux-256color",
                            (dir_ / "host").string()))
        << tmux_.lastError();
    ASSERT_TRUE(tmux_.waitForText("press any key")) << tmux_.capture();
    press("Space");
  }
  // One key, then wait until the screen has changed and settled.
  void press(const std::string& key) { ASSERT_TRUE(tmux_.pressAndSettle(key)); }
  void quit() {
    press("q");
    ASSERT_TRUE(tmux_.waitForText("[kova exit 0]")) << tmux_.capture(true);
  }

  // The volume mounts in the outside tool and lists as rt11 lists it; a file the tool
  // copies in reads back in rt11.
  void expectMountsInThePeer(const fs::path& image) {
    PeerListing peer = peerListing(image);
    ASSERT_TRUE(peer.mounted) << peer.text;
    EXPECT_NE(peer.text.find("Directory segment:     6"), std::string::npos) << peer.text;
    auto own = rt11Listing(image);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(describe(*own), describe(peer.rows));
    EXPECT_EQ(describe(*own), "unused   1586 @14\n");

    writeFile(dir_ / "host" / "note.txt", "from the outside tool\n");
    ProgramRun copy = runPeer(image, {"copy host/note.txt dl0:"}, dir_.path());
    ASSERT_EQ(copy.status, 0) << copy.out << copy.err;
    fs::create_directory(dir_ / "out");
    ProgramRun get = rt11({"get", image.string(), "NOTE.TXT", "-o", (dir_ / "out").string()});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(readFile(dir_ / "out" / "NOTE.TXT").substr(0, 22), "from the outside tool\n");
  }

  kittest::ScratchFolder dir_{"rt11_test"};
  tmuxtest::TmuxSession tmux_;
};

TEST_F(KovaVolumes, FormattedByF9) {
  startKova("../fresh.dsk");
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("Error reading directory")) << tmux_.capture();
  press("Space");
  press("F9");
  ASSERT_TRUE(tmux_.waitForText("Вы что, хотите форматировать дискетку?")) << tmux_.capture();
  press("y");
  ASSERT_TRUE(tmux_.waitForText("устройство для RT-11")) << tmux_.capture();
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("формат дискеты RT-11")) << tmux_.capture();
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("0 files 0 blocks; 1586 free", 20000)) << tmux_.capture();
  quit();
  expectMountsInThePeer(dir_ / "fresh.dsk");
}

TEST_F(KovaVolumes, InitialisedByF10) {
  // A diskette with a file and block 1 full of a format's fill, as before the home block.
  const fs::path image = dir_ / "old.dsk";
  ASSERT_EQ(rt11({"init", image.string(), "--format", "MY"}).status, 0);
  writeFile(dir_ / "host" / "a.txt", "a");
  ASSERT_EQ(rt11({"put", image.string(), (dir_ / "host" / "a.txt").string()}).status, 0);
  std::string bytes = readFile(image);
  std::fill(bytes.begin() + 512, bytes.begin() + 1024, '\x20');
  writeFile(image, bytes);

  startKova("../old.dsk");
  press("F10");
  ASSERT_TRUE(tmux_.waitForText("Вы хотите инициализировать дискетку?")) << tmux_.capture();
  press("Enter");
  press("Enter");
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("0 files 0 blocks; 1586 free")) << tmux_.capture();
  quit();
  expectMountsInThePeer(image);
}

TEST_F(KovaVolumes, ListsAndCopiesOutWhatThePeerWrote) {
  const fs::path image = dir_ / "peer.dsk";
  writeFile(image, "");
  fs::resize_file(image, 819200);
  fs::create_directory(dir_ / "src");
  std::vector<std::string> commands{"initialize dl0:"};
  for (int k = 0; k < 5; ++k) {
    const std::string name = "f" + std::to_string(k) + ".dat";
    writeFile(dir_ / "src" / name, std::string(size_t(700 * k + 1), char('a' + k)));
    setFileDate(dir_ / "src" / name, 1986 + k, 1 + k, 10 + k);
    commands.push_back("copy src/" + name + " dl0:");
  }
  ProgramRun made = runPeer(image, commands, dir_.path());
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  PeerListing peer = peerListing(image);
  ASSERT_TRUE(peer.mounted) << peer.text;
  unsigned used = 0, free = 0;
  for (const ListedRow& r : peer.rows) (r.kind == ListedRow::Kind::kFile ? used : free) += r.length;

  startKova("../peer.dsk");
  press("Tab");
  const std::string totals =
      "5 files " + std::to_string(used) + " blocks; " + std::to_string(free) + " free";
  ASSERT_TRUE(tmux_.waitForText(totals)) << totals << "\n" << tmux_.capture();
  press("+");
  ASSERT_TRUE(tmux_.waitForText("шаблон имени")) << tmux_.capture();
  for (int i = 0; i < 3; ++i) press("BSpace");
  for (char c : std::string("*.*")) press(std::string(1, c));
  press("Enter");
  ASSERT_TRUE(tmux_.waitForText("помечено: файлов 5")) << tmux_.capture();
  press("F5");
  ASSERT_TRUE(tmux_.waitForText("копировать помеченные файлы (5)?")) << tmux_.capture();
  press("y");
  ASSERT_TRUE(tmux_.waitForText("F4    .DAT")) << tmux_.capture();
  quit();

  fs::create_directory(dir_ / "by_peer");
  ProgramRun p = runPeer(image, {"copy dl0:*.* by_peer"}, dir_.path());
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(folderFiles(dir_ / "host"), folderFiles(dir_ / "by_peer"));
}

// kova keeps a deletion in memory until its next directory write; another program may
// change the volume meanwhile. At that write kova finds the directory changed, reads it
// again, deletes only the same file where it still is, and says so: nothing another
// program entered is lost, and a volume that took the image's place is not written over.
// The image kova opens: A.TXT and B.TXT on an MY diskette.
fs::path twoFileImage(const kittest::ScratchFolder& dir) {
  const fs::path image = dir / "k.dsk";
  writeFile(dir / "a.txt", "first\n");
  writeFile(dir / "b.txt", "second\n");
  EXPECT_EQ(rt11({"init", image.string(), "--format", "MY"}).status, 0);
  EXPECT_EQ(rt11({"put", image.string(), (dir / "a.txt").string(), (dir / "b.txt").string()}).status, 0);
  return image;
}

TEST_F(KovaVolumes, APendingDeletionMeetsAFileAnotherProgramEntered) {
  const fs::path image = twoFileImage(dir_);
  writeFile(dir_ / "newone.txt", "entered meanwhile\n");
  startKova("../k.dsk");
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("2 files")) << tmux_.capture();
  press("F8");  // A.TXT, the first line: pending
  ASSERT_TRUE(tmux_.waitForText("1 file")) << tmux_.capture();
  const ProgramRun put = rt11({"put", image.string(), (dir_ / "newone.txt").string()});
  ASSERT_EQ(put.status, 0) << put.err;
  press("q");
  ASSERT_TRUE(tmux_.waitForText("каталог дискетки изменила другая")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("удалено: 1, уже не на месте: 0"), std::string::npos)
      << tmux_.capture();
  press("Space");
  ASSERT_TRUE(tmux_.waitForText("[kova exit 0]")) << tmux_.capture(true);
  const ProgramRun ls = rt11({"ls", image.string()});
  EXPECT_NE(ls.out.find("NEWONE.TXT"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("B.TXT"), std::string::npos) << ls.out;
  EXPECT_EQ(ls.out.find("A.TXT"), std::string::npos) << ls.out;
  EXPECT_EQ(rt11({"check", image.string()}).status, 0);
}

TEST_F(KovaVolumes, APendingDeletionNeverWritesAnImageThatTookItsPlace) {
  // Another image moved into the drive's place while a deletion waits: the file to delete
  // is not on it, and the image stays as it was.
  const fs::path image = twoFileImage(dir_);
  const fs::path other = dir_ / "other.dsk";
  writeFile(dir_ / "c.txt", "third\n");
  ASSERT_EQ(rt11({"init", other.string(), "--format", "MY"}).status, 0);
  ASSERT_EQ(rt11({"put", other.string(), (dir_ / "c.txt").string()}).status, 0);
  startKova("../k.dsk");
  press("Tab");
  ASSERT_TRUE(tmux_.waitForText("2 files")) << tmux_.capture();
  press("F8");  // A.TXT
  ASSERT_TRUE(tmux_.waitForText("1 file")) << tmux_.capture();
  const std::string replacement = readFile(other);
  fs::rename(other, image);
  press("q");
  ASSERT_TRUE(tmux_.waitForText("удалено: 0, уже не на месте: 1")) << tmux_.capture();
  press("Space");
  ASSERT_TRUE(tmux_.waitForText("[kova exit 0]")) << tmux_.capture(true);
  EXPECT_EQ(readFile(image), replacement);
}

}  // namespace
}  // namespace clitest
