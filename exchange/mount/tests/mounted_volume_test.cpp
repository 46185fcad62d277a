// The mounted-volume model on volumes in memory: what each call does to the directory and
// the blocks, checked by reading the device afresh as another program would (a process
// ended at that moment leaves exactly that), and a long random run against a model of
// plain byte strings.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "file_transfer.h"
#include "memory_service.h"
#include "mounted_volume.h"

namespace mount {
namespace {

using volume::Entry;
using volume::FileName;
using volume::MemoryDevice;
using volume::Volume;

// The pinned day new contents are dated with: 5 March 2024, noon local time.
int64_t pinnedNow() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return int64_t(std::mktime(&t));
}
const uint16_t kToday = volume::makeRt11Date(2024, 3, 5);

struct OnDisk {
  std::string name;
  uint32_t start = 0;
  uint32_t length = 0;
  uint16_t date = 0;
  std::string bytes;
};

class MountedVolumeTest : public ::testing::Test {
 protected:
  explicit MountedVolumeTest(uint32_t blocks = 200) : device_(blocks) {
    host::memoryService().reset();
    EXPECT_EQ(volume::initialiseVolume(device_), volume::IoResult::kOk);
    EXPECT_LE(volume_.read(), volume::kDirectoryUnderused);
  }

  // The files as a fresh reading of the device finds them; the directory must read exact.
  std::vector<OnDisk> onDisk() {
    Volume fresh(device_);
    EXPECT_EQ(fresh.read(), volume::kDirectoryExact);
    std::vector<OnDisk> out;
    for (const Entry& e : fresh.list()) {
      if (!e.isFile()) continue;
      OnDisk f{e.name.text(), e.start, e.length, e.date, {}};
      f.bytes.assign(reinterpret_cast<const char*>(device_.block(e.start)),
                     size_t(e.length) * volume::kBlockBytes);
      out.push_back(f);
    }
    return out;
  }
  std::optional<OnDisk> onDisk(const std::string& name) {
    for (const OnDisk& f : onDisk())
      if (f.name == name) return f;
    return std::nullopt;
  }

  // Writes a whole file as cp does: create, write, close.
  void put(const std::string& name, const std::string& text) {
    Handle h = 0;
    ASSERT_EQ(m_.create(name, &h), 0) << name;
    ASSERT_EQ(m_.write(h, 0, text.data(), text.size()), long(text.size())) << name;
    ASSERT_EQ(m_.release(h), 0) << name;
  }
  std::string get(Handle h) {
    std::string out(70000, '\0');
    const long n = m_.read(h, 0, out.size(), out.data());
    EXPECT_GE(n, 0);
    out.resize(size_t(std::max(n, 0L)));
    return out;
  }
  std::string get(const std::string& name) {
    Handle h = 0;
    EXPECT_EQ(m_.open(name, false, false, &h), 0) << name;
    const std::string out = get(h);
    EXPECT_EQ(m_.release(h), 0);
    return out;
  }
  void protect(const std::string& name) {
    ASSERT_EQ(volume_.setProtected(FileName::parse(name), true), volume::ChangeResult::kDone);
    ASSERT_EQ(volume_.commit(), volume::IoResult::kOk);
  }

  static std::string blocksOf(const std::string& text) {
    std::string padded = text;
    padded.resize((text.size() + 511) / 512 * 512, '\0');
    return padded;
  }

  MemoryDevice device_;
  Volume volume_{device_};
  MountedVolume m_{volume_, false, pinnedNow};
};

TEST_F(MountedVolumeTest, NewFileReachesTheVolumeAtItsCloseDatedToday) {
  Handle h = 0;
  ASSERT_EQ(m_.create("notes.txt", &h), 0);
  const std::string text(700, 'n');
  ASSERT_EQ(m_.write(h, 0, text.data(), text.size()), 700);
  // Open: listed with the bytes written, absent from the volume.
  FileAttributes a;
  ASSERT_EQ(m_.attributes("NOTES.TXT", &a), 0);
  EXPECT_EQ(a.bytes, 700u);
  EXPECT_EQ(a.modified, volume::hostTimeOfRt11Date(kToday));
  ASSERT_EQ(m_.list().size(), 1u);
  EXPECT_EQ(m_.list()[0].name, "NOTES.TXT");
  EXPECT_TRUE(onDisk().empty());
  EXPECT_EQ(get(h), text);

  ASSERT_EQ(m_.flush(h), 0);
  const std::optional<OnDisk> f = onDisk("NOTES.TXT");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->length, 2u);
  EXPECT_EQ(f->date, kToday);
  EXPECT_EQ(f->bytes, blocksOf(text));
  ASSERT_EQ(m_.release(h), 0);
  ASSERT_EQ(m_.attributes("notes.txt", &a), 0);
  EXPECT_EQ(a.bytes, 1024u);
  EXPECT_EQ(get("Notes.Txt"), blocksOf(text));
}

TEST_F(MountedVolumeTest, ChangedFileKeepsItsOldStateOnTheVolumeUntilClosed) {
  put("A.TXT", std::string(1024, 'a'));
  const OnDisk before = *onDisk("A.TXT");
  Handle h = 0;
  ASSERT_EQ(m_.open("A.TXT", true, false, &h), 0);
  ASSERT_EQ(m_.write(h, 100, "XYZ", 3), 3);
  ASSERT_EQ(m_.write(h, 2000, "end", 3), 3);
  // The process could end here: the volume holds the old file, blocks and all.
  EXPECT_EQ(onDisk("A.TXT")->bytes, before.bytes);
  EXPECT_EQ(onDisk("A.TXT")->start, before.start);
  ASSERT_EQ(m_.release(h), 0);
  const OnDisk after = *onDisk("A.TXT");
  EXPECT_NE(after.start, before.start);  // written elsewhere, the old blocks given back
  EXPECT_EQ(after.length, 4u);
  std::string expect(2003, 'a');
  expect.replace(100, 3, "XYZ");
  std::fill(expect.begin() + 1024, expect.end(), '\0');
  expect.replace(2000, 3, "end");
  EXPECT_EQ(after.bytes, blocksOf(expect));
  EXPECT_EQ(m_.space().freeBlocks, 200u - 14 - 4);
}

TEST_F(MountedVolumeTest, OpenWithTruncateEmptiesOnlyAtTheClose) {
  put("A.TXT", "old contents");
  Handle h = 0;
  ASSERT_EQ(m_.open("A.TXT", true, true, &h), 0);
  FileAttributes a;
  ASSERT_EQ(m_.attributes(h, &a), 0);
  EXPECT_EQ(a.bytes, 0u);
  EXPECT_EQ(onDisk("A.TXT")->bytes, blocksOf("old contents"));
  ASSERT_EQ(m_.write(h, 0, "new", 3), 3);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("A.TXT")->bytes, blocksOf("new"));
  // Truncating a closed file writes it at once, cut or extended with zeros.
  ASSERT_EQ(m_.truncate("A.TXT", 1500), 0);
  EXPECT_EQ(onDisk("A.TXT")->bytes, blocksOf(std::string("new") + std::string(1497, '\0')));
  ASSERT_EQ(m_.truncate("A.TXT", 0), 0);
  EXPECT_EQ(onDisk("A.TXT")->length, 0u);
}

// Volume of 200 blocks, file area 14..199: FIRST 20, HOLE 30 (removed), LAST 20, then the
// rest (116 blocks) empty.
class PlacementTest : public MountedVolumeTest {
 protected:
  void SetUp() override {
    put("FIRST", std::string(20 * 512, '1'));
    put("HOLE", std::string(30 * 512, 'h'));
    put("LAST", std::string(20 * 512, '2'));
    ASSERT_EQ(m_.remove("HOLE"), 0);
  }
};

TEST_F(PlacementTest, NewFileTakesTheLargestEmptyArea) {
  ASSERT_EQ(onDisk("FIRST.")->start, 14u);
  ASSERT_EQ(onDisk("LAST.")->start, 64u);
  put("SMALL", "x");
  EXPECT_EQ(onDisk("SMALL.")->start, 84u);  // the 116 blocks at the end, not the hole
  // With the end filled, the hole is the largest.
  put("FILL", std::string(100 * 512, 'f'));
  put("NEXT", "y");
  EXPECT_EQ(onDisk("NEXT.")->start, 34u);
}

TEST_F(PlacementTest, GrowthPastTheLargestAreaIsRefusedAndChangesNothing) {
  put("FILL", std::string(100 * 512, 'f'));  // the end now holds 16 blocks, the hole 30
  const std::vector<OnDisk> before = onDisk();
  Handle h = 0;
  ASSERT_EQ(m_.open("LAST", true, false, &h), 0);
  // LAST may grow to 30 blocks (it moves into the hole) but not to 31.
  EXPECT_EQ(m_.write(h, 30 * 512, "x", 1), -ENOSPC);
  EXPECT_EQ(m_.truncate(h, 31 * 512), -ENOSPC);
  ASSERT_EQ(m_.write(h, 30 * 512 - 1, "x", 1), 1);
  ASSERT_EQ(m_.release(h), 0);
  const OnDisk last = *onDisk("LAST.");
  EXPECT_EQ(last.start, 34u);
  EXPECT_EQ(last.length, 30u);
  EXPECT_EQ(last.bytes.substr(0, 20 * 512), std::string(20 * 512, '2'));
  EXPECT_EQ(last.bytes.back(), 'x');
  // A new file larger than every area is refused at its write.
  ASSERT_EQ(m_.create("BIG", &h), 0);
  EXPECT_EQ(m_.write(h, 0, std::string(21 * 512, 'b').data(), 21 * 512), -ENOSPC);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("BIG.")->length, 0u);
}

TEST_F(PlacementTest, FileChangedOnlyPastItsEndStaysWhereItIs) {
  // LAST (64, 20 blocks) has the 116 blocks after it: 110 more fit there, though no empty
  // area could take all 130.
  Handle h = 0;
  ASSERT_EQ(m_.open("LAST", true, false, &h), 0);
  const std::string more(110 * 512, 'm');
  ASSERT_EQ(m_.write(h, 20 * 512, more.data(), more.size()), long(more.size()));
  EXPECT_EQ(onDisk("LAST.")->length, 20u);  // until the close, as it was
  ASSERT_EQ(m_.release(h), 0);
  OnDisk last = *onDisk("LAST.");
  EXPECT_EQ(last.start, 64u);
  EXPECT_EQ(last.length, 130u);
  EXPECT_EQ(last.bytes, std::string(20 * 512, '2') + more);
  EXPECT_EQ(m_.space().freeBlocks, 30u + 6u);
  // Cut at a block boundary it stays too; cut inside a block (the rest of that block
  // zeroed) or changed below its end it moves to the largest area.
  ASSERT_EQ(m_.truncate("LAST", 25 * 512), 0);
  EXPECT_EQ(onDisk("LAST.")->start, 64u);
  EXPECT_EQ(onDisk("LAST.")->length, 25u);
  ASSERT_EQ(m_.truncate("LAST", 24 * 512 + 100), 0);
  last = *onDisk("LAST.");
  EXPECT_EQ(last.start, 89u);  // the 111 blocks after its old place, now the largest
  EXPECT_EQ(last.length, 25u);
  EXPECT_EQ(last.bytes.substr(24 * 512), std::string(100, 'm') + std::string(412, '\0'));
  // A file with another right after it cannot grow in place: it moves.
  put("NEXT", "n");
  ASSERT_EQ(onDisk("NEXT.")->start, 114u);
  ASSERT_EQ(m_.open("LAST", true, false, &h), 0);
  ASSERT_EQ(m_.write(h, 25 * 512, "x", 1), 1);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("LAST.")->start, 115u);
  EXPECT_EQ(onDisk("LAST.")->length, 26u);
}

TEST_F(MountedVolumeTest, RenameReplacesAndRefusesBadNames) {
  put("A.TXT", "alpha");
  put("B.TXT", "beta");
  EXPECT_EQ(m_.rename("A.TXT", "longname.txt"), -EINVAL);
  EXPECT_EQ(m_.rename("A.TXT", "a*.txt"), -EINVAL);
  EXPECT_EQ(m_.rename("A.TXT", "a%.txt"), -EINVAL);
  EXPECT_EQ(m_.rename("NONE.TXT", "C.TXT"), -ENOENT);
  ASSERT_EQ(m_.rename("a.txt", "b.txt"), 0);
  const std::vector<OnDisk> files = onDisk();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "B.TXT");
  EXPECT_EQ(files[0].bytes, blocksOf("alpha"));
  ASSERT_EQ(m_.rename("B.TXT", "c"), 0);
  EXPECT_EQ(onDisk()[0].name, "C.");
}

TEST_F(MountedVolumeTest, RenameOfAFileOpenWithChangesWritesThemFirst) {
  Handle h = 0;
  ASSERT_EQ(m_.create("TMP.TMP", &h), 0);
  ASSERT_EQ(m_.write(h, 0, "saved", 5), 5);
  ASSERT_EQ(m_.rename("TMP.TMP", "DOC.TXT"), 0);  // as an editor saves
  EXPECT_EQ(onDisk("DOC.TXT")->bytes, blocksOf("saved"));
  ASSERT_EQ(m_.write(h, 5, "!", 1), 1);  // the handle follows the file
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("DOC.TXT")->bytes, blocksOf("saved!"));
  EXPECT_FALSE(onDisk("TMP.TMP"));
}

TEST_F(MountedVolumeTest, RemovedFileStaysReadableThroughItsHandle) {
  put("A.TXT", "keep reading");
  Handle h = 0;
  ASSERT_EQ(m_.open("A.TXT", false, false, &h), 0);
  ASSERT_EQ(m_.remove("A.TXT"), 0);
  EXPECT_TRUE(onDisk().empty());
  put("B.TXT", std::string(1000, 'b'));  // takes the freed blocks
  EXPECT_EQ(get(h).substr(0, 12), "keep reading");
  FileAttributes a;
  EXPECT_EQ(m_.attributes("A.TXT", &a), -ENOENT);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk().size(), 1u);
  EXPECT_EQ(m_.remove("A.TXT"), -ENOENT);
  // A file created and removed before its close never reaches the volume.
  ASSERT_EQ(m_.create("GONE", &h), 0);
  ASSERT_EQ(m_.write(h, 0, "x", 1), 1);
  ASSERT_EQ(m_.remove("GONE"), 0);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk().size(), 1u);
}

TEST_F(MountedVolumeTest, DatesSetOnClosedAndOpenFiles) {
  put("A.TXT", "a");
  put("B.TXT", "b");
  const int64_t y1985 = volume::hostTimeOfRt11Date(volume::makeRt11Date(1985, 6, 7)).value();
  ASSERT_EQ(m_.setModified("A.TXT", y1985 + 3600), 0);
  EXPECT_EQ(onDisk("A.TXT")->date, volume::makeRt11Date(1985, 6, 7));
  EXPECT_EQ(onDisk("A.TXT")->bytes, blocksOf("a"));
  EXPECT_EQ(onDisk()[1].name, "B.TXT");  // the order stays
  FileAttributes a;
  ASSERT_EQ(m_.attributes("A.TXT", &a), 0);
  EXPECT_EQ(a.modified, y1985);
  // Outside RT-11's years: undated.
  ASSERT_EQ(m_.setModified("A.TXT", 0), 0);
  EXPECT_EQ(onDisk("A.TXT")->date, 0);
  ASSERT_EQ(m_.attributes("A.TXT", &a), 0);
  EXPECT_FALSE(a.modified);
  // cp -p: the date comes before the close and the close keeps it.
  Handle h = 0;
  ASSERT_EQ(m_.create("C.TXT", &h), 0);
  ASSERT_EQ(m_.write(h, 0, "c", 1), 1);
  ASSERT_EQ(m_.setModified(h, y1985), 0);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("C.TXT")->date, volume::makeRt11Date(1985, 6, 7));
  EXPECT_EQ(m_.setModified("NONE", y1985), -ENOENT);
}

TEST_F(MountedVolumeTest, ProtectedFileIsReadOnly) {
  put("KEEP.SAV", "protected");
  protect("KEEP.SAV");
  const std::vector<OnDisk> before = onDisk();
  FileAttributes a;
  ASSERT_EQ(m_.attributes("KEEP.SAV", &a), 0);
  EXPECT_TRUE(a.readOnly);
  Handle h = 0;
  EXPECT_EQ(m_.open("KEEP.SAV", true, false, &h), -EACCES);
  EXPECT_EQ(m_.open("KEEP.SAV", false, true, &h), -EACCES);
  EXPECT_EQ(m_.create("KEEP.SAV", &h), -EACCES);
  EXPECT_EQ(m_.truncate("KEEP.SAV", 0), -EACCES);
  EXPECT_EQ(m_.remove("KEEP.SAV"), -EACCES);
  EXPECT_EQ(m_.rename("KEEP.SAV", "OTHER.SAV"), -EACCES);
  EXPECT_EQ(m_.setModified("KEEP.SAV", pinnedNow()), -EACCES);
  put("NEW.SAV", "new");
  EXPECT_EQ(m_.rename("NEW.SAV", "KEEP.SAV"), -EACCES);  // never replaced
  ASSERT_EQ(m_.open("KEEP.SAV", false, false, &h), 0);
  EXPECT_EQ(get(h).substr(0, 9), "protected");
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("KEEP.SAV")->bytes, before[0].bytes);
}

TEST_F(MountedVolumeTest, ReadOnlyMountRefusesEveryChange) {
  put("A.TXT", "a");
  MountedVolume ro(volume_, true, pinnedNow);
  Handle h = 0;
  EXPECT_EQ(ro.create("B.TXT", &h), -EROFS);
  EXPECT_EQ(ro.open("A.TXT", true, false, &h), -EROFS);
  EXPECT_EQ(ro.truncate("A.TXT", 0), -EROFS);
  EXPECT_EQ(ro.remove("A.TXT"), -EROFS);
  EXPECT_EQ(ro.rename("A.TXT", "B.TXT"), -EROFS);
  EXPECT_EQ(ro.setModified("A.TXT", 0), -EROFS);
  ASSERT_EQ(ro.open("A.TXT", false, false, &h), 0);
  EXPECT_EQ(ro.write(h, 0, "x", 1), -EROFS);
  ASSERT_EQ(ro.release(h), 0);
  FileAttributes a;
  ASSERT_EQ(ro.attributes("A.TXT", &a), 0);
  EXPECT_TRUE(a.readOnly);
}

TEST_F(MountedVolumeTest, NamesOutsideRt11RulesAreRefused) {
  Handle h = 0;
  for (const char* bad : {"longname.txt", "a*.txt", "b%.txt", "a.text", ".hidden", "a b"}) {
    EXPECT_EQ(m_.create(bad, &h), -EINVAL) << bad;
    FileAttributes a;
    EXPECT_EQ(m_.attributes(bad, &a), -ENOENT) << bad;
  }
  EXPECT_TRUE(onDisk().empty());
}

TEST_F(MountedVolumeTest, FilesOpenWithChangesAreCountedAndSpaceCountsBlocks) {
  Handle h = 0;
  ASSERT_EQ(m_.create("OPEN.TXT", &h), 0);
  ASSERT_EQ(m_.write(h, 0, std::string(3000, 'o').data(), 3000), 3000);
  EXPECT_EQ(m_.unsavedFiles(), 1);
  SpaceAttributes s = m_.space();
  EXPECT_EQ(s.blocks, 200u);
  EXPECT_EQ(s.freeBlocks, 186u);
  ASSERT_EQ(m_.flush(h), 0);
  EXPECT_EQ(m_.unsavedFiles(), 0);
  EXPECT_EQ(onDisk("OPEN.TXT")->length, 6u);
  s = m_.space();
  EXPECT_EQ(s.freeBlocks, 180u);
  EXPECT_EQ(s.largestFree, 180u);
  EXPECT_EQ(s.files, 1u);
  ASSERT_EQ(m_.release(h), 0);
}

TEST_F(MountedVolumeTest, FailedWriteEntersNothingAndIsRetriedAtTheNextClose) {
  put("A.TXT", "old");
  Handle h = 0;
  ASSERT_EQ(m_.open("A.TXT", true, false, &h), 0);
  ASSERT_EQ(m_.write(h, 0, "new", 3), 3);
  device_.failWritesOf(15);  // the largest area starts at block 15
  EXPECT_EQ(m_.flush(h), -EIO);
  EXPECT_EQ(onDisk("A.TXT")->bytes, blocksOf("old"));
  device_.failWritesOf(-1);
  ASSERT_EQ(m_.release(h), 0);
  EXPECT_EQ(onDisk("A.TXT")->bytes, blocksOf("new"));
}

// A directory of one segment holds 72 entries: files are made until it is full, which is
// ENOSPC at the close and leaves every file made before whole.
TEST(MountedVolumeFullDirectory, FullDirectoryIsNoSpaceAndLosesNothing) {
  host::memoryService().reset();
  MemoryDevice device(2000);
  ASSERT_EQ(volume::initialiseVolume(device, 1), volume::IoResult::kOk);
  Volume v(device);
  ASSERT_LE(v.read(), volume::kDirectoryUnderused);
  MountedVolume m(v, false, pinnedNow);
  int made = 0;
  int result = 0;
  for (; made < 200; ++made) {
    Handle h = 0;
    const std::string name = "F" + std::to_string(made);
    ASSERT_EQ(m.create(name, &h), 0);
    const std::string text = name + std::string(600, '.');
    ASSERT_EQ(m.write(h, 0, text.data(), text.size()), long(text.size()));
    result = m.release(h);
    if (result != 0) break;
  }
  EXPECT_EQ(result, -ENOSPC);
  EXPECT_GT(made, 60);
  Volume fresh(device);
  ASSERT_LE(fresh.read(), volume::kDirectoryUnderused);
  int files = 0;
  for (const Entry& e : fresh.list()) {
    if (!e.isFile()) continue;
    ++files;
    const std::string head(reinterpret_cast<const char*>(device.block(e.start)), e.name.text().size() - 1);
    EXPECT_EQ(head + ".", e.name.text());  // each file holds its own name first
  }
  EXPECT_EQ(files, made);
  // Removing one file frees no entry (its area stays one); removing its neighbour as well
  // merges the two areas into one entry, and a new file has room again.
  ASSERT_EQ(m.remove("F0"), 0);
  Handle h = 0;
  ASSERT_EQ(m.create("NEW", &h), 0);
  ASSERT_EQ(m.write(h, 0, "x", 1), 1);
  EXPECT_EQ(m.release(h), -ENOSPC);
  ASSERT_EQ(m.remove("F1"), 0);
  ASSERT_EQ(m.create("NEW", &h), 0);
  ASSERT_EQ(m.write(h, 0, "x", 1), 1);
  EXPECT_EQ(m.release(h), 0);
  EXPECT_TRUE(v.find(FileName::parse("NEW")));
}

// A long random run of the calls a mount receives against a model of byte strings; after
// every close the device read afresh holds exactly what the model's closed files hold.
class RandomRun : public MountedVolumeTest {
 protected:
  RandomRun() : MountedVolumeTest(400) {}
};

TEST_F(RandomRun, VolumeAgreesWithTheModelAfterThousandsOfCalls) {
  std::mt19937 rng(20);
  const std::vector<std::string> names = {"A.TXT", "B.TXT", "C.MAC", "D", "E.SAV", "F.DAT"};
  std::map<std::string, std::string> model;  // the files as closed: whole blocks
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  for (int step = 0; step < 3000; ++step) {
    const std::string name = names[pick(names.size())];
    const std::string other = names[pick(names.size())];
    const bool exists = model.count(name) != 0;
    SCOPED_TRACE("step " + std::to_string(step) + " " + name);
    switch (pick(5)) {
      case 0: {  // write some bytes at some place and close
        Handle h = 0;
        std::string contents = exists ? model[name] : std::string();
        const int r = exists ? m_.open(name, true, false, &h) : m_.create(name, &h);
        ASSERT_EQ(r, 0);
        const size_t at = pick(contents.size() + 3000);
        const std::string text(pick(4000) + 1, char('a' + pick(26)));
        const long w = m_.write(h, at, text.data(), text.size());
        if (w == -ENOSPC) {
          ASSERT_LT(m_.space().largestFree, (std::max(contents.size(), at + text.size()) + 511) / 512);
        } else {
          ASSERT_EQ(w, long(text.size()));
          if (contents.size() < at + text.size()) contents.resize(at + text.size(), '\0');
          contents.replace(at, text.size(), text);
        }
        const int closed = m_.release(h);
        if (closed == -ENOSPC) continue;  // not written: the old state stays
        ASSERT_EQ(closed, 0);
        if (w >= 0 || !exists) model[name] = blocksOf(contents);
        break;
      }
      case 1: {  // truncate
        const size_t to = pick(6000);
        const int r = m_.truncate(name, to);
        if (!exists) {
          ASSERT_EQ(r, -ENOENT);
        } else if (r != -ENOSPC) {
          ASSERT_EQ(r, 0);
          std::string c = model[name];
          c.resize(to, '\0');
          model[name] = blocksOf(c);
        }
        break;
      }
      case 2:  // rename
        if (!exists) {
          ASSERT_EQ(m_.rename(name, other), -ENOENT);
        } else {
          ASSERT_EQ(m_.rename(name, other), 0);
          const std::string c = model[name];
          model.erase(name);
          model[other] = c;
        }
        break;
      case 3:  // remove
        ASSERT_EQ(m_.remove(name), exists ? 0 : -ENOENT);
        model.erase(name);
        break;
      case 4:  // read back through a handle
        if (exists) {
          ASSERT_EQ(get(name), model[name]);
        }
        break;
    }
    std::map<std::string, std::string> seen;
    for (const OnDisk& f : onDisk()) seen[f.name] = f.bytes;
    std::map<std::string, std::string> expect;
    for (const auto& [n, c] : model) expect[FileName::parse(n).text()] = c;
    ASSERT_EQ(seen, expect);
  }
  EXPECT_GT(model.size(), 0u);
}

}  // namespace
}  // namespace mount
