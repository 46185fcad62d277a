// The volume library as values: RX01/RX02 mapping, block devices over files, and a
// Volume over a device built by the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "block_device.h"
#include "file_transfer.h"
#include "formats.h"
#include "memory_service.h"
#include "open_device.h"
#include "rx_image.h"
#include "scratch_folder.h"
#include "directory.h"
#include "volume.h"

namespace volume {
namespace {

namespace fs = std::filesystem;

// The expected places follow one rule: with s = logical % 26, take 2s, add 1 when s is 13 or more,
// add 6 for each track after track 1, reduce modulo 26 and count from 1. Logical 39 is track 2
// with s = 13: 26 + 1 + 6 = 33, modulo 26 is 7, so sector 8.
TEST(RxMapping, InterleaveSkewAndTrackZeroLeftOut) {
  const struct {
    uint32_t logical;
    RxSector place;
  } cases[] = {
      {0, {1, 1}},     {1, {1, 3}},     {12, {1, 25}},   {13, {1, 2}},   // the wrap to the odd
      {25, {1, 26}},   {26, {2, 7}},    {27, {2, 9}},    {35, {2, 25}},  // skew of six
      {36, {2, 1}},    {39, {2, 8}},    {52, {3, 13}},   {130, {6, 5}},  // 6 × 5 = 30 → 4
      {1975, {76, 8}},                                                   // the last sector
  };
  for (const auto& c : cases) EXPECT_EQ(rxSectorOf(c.logical), c.place) << c.logical;
  // Every physical sector of tracks 1-76 is reached exactly once.
  std::vector<int> seen(kRxTracks * kRxSectorsPerTrack, 0);
  // The range checks come before the count because the place is used as an index into seen. With
  // 1976 logical sectors and as many physical ones, one visit each proves that no two share a
  // place.
  for (uint32_t n = 0; n < 76 * 26; ++n) {
    const RxSector p = rxSectorOf(n);
    ASSERT_GE(p.track, 1);
    ASSERT_LE(p.track, 76);
    ASSERT_GE(p.sector, 1);
    ASSERT_LE(p.sector, 26);
    ++seen[size_t(p.track * 26 + p.sector - 1)];
  }
  // The first 26 slots belong to track 0, which the mapping must leave untouched.
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], k < 26 ? 0 : 1) << k;
  // The image file does contain track 0, so offsets count from there: (track * 26 + sector - 1)
  // times the sector size. Logical 1 is track 1, sector 3, hence 26 + 2 sectors of 256 bytes.
  EXPECT_EQ(rxImageOffset(RxKind::kRx01, 0), 26u * 128);
  EXPECT_EQ(rxImageOffset(RxKind::kRx02, 1), (26u + 2) * 256);
  EXPECT_EQ(rxImageOffset(RxKind::kRx01, 1975), (76u * 26 + 7) * 128);
}

TEST(RxImageFile, BlocksLandOnTheirPhysicalSectors) {
  kittest::ScratchFolder dir{"volume_test"};
  for (RxKind kind : {RxKind::kRx01, RxKind::kRx02}) {
    const std::string path = (dir / (kind == RxKind::kRx01 ? "a.rx1" : "a.rx2")).string();
    RxImage image(kind);
    ASSERT_EQ(image.create(path), OpenResult::kOk);
    EXPECT_EQ(image.file().size(), rxImageBytes(kind));
    // The last block tests the end of the mapping as well: its final sector is logical 1975 for
    // both kinds, 493 * 4 + 3 on RX01 and 987 * 2 + 1 on RX02.
    const uint32_t last = rxBlocks(kind) - 1;
    std::vector<uint8_t> block(512);
    for (size_t i = 0; i < 512; ++i) block[i] = uint8_t(i * 7 + 1);
    ASSERT_EQ(image.write(last, 1, block.data()), IoResult::kOk);
    EXPECT_EQ(image.write(last + 1, 1, block.data()), IoResult::kOutOfRange);
    // Each sector of the block sits at the mapping's offset in the file.
    std::ifstream raw(path, std::ios::binary);
    // A block is split over four sectors of 128 bytes or two of 256. They are read with a plain
    // stream, so an error shared by RxImage's read and write cannot hide itself.
    const int bytes = rxSectorBytes(kind);
    const uint32_t per = uint32_t(512 / bytes);
    for (uint32_t k = 0; k < per; ++k) {
      std::vector<char> sector(static_cast<size_t>(bytes));
      raw.seekg(std::streamoff(rxImageOffset(kind, last * per + k)));
      raw.read(sector.data(), bytes);
      EXPECT_EQ(std::memcmp(sector.data(), block.data() + k * size_t(bytes), size_t(bytes)), 0)
          << k;
    }
    std::vector<uint8_t> back(512);
    ASSERT_EQ(image.read(last, 1, back.data()), IoResult::kOk);
    EXPECT_EQ(back, block);
  }
}

TEST(Formats, ImageSizesChooseAFormatAndNamesAreFound) {
  // The size must match exactly: one byte more than 819200 already falls back to kFormatIMG, as
  // does an empty file. 409600 bytes also fits the two DZ formats, but the size alone chooses
  // kFormatMZ.
  const struct {
    uint64_t bytes;
    int code;
  } sizes[] = {{819200, kFormatMY}, {409600, kFormatMZ}, {256256, kFormatRX01},
               {512512, kFormatRX02}, {4872 * 512, kFormatIMG}, {0, kFormatIMG},
               {819201, kFormatIMG}};
  for (const auto& s : sizes) EXPECT_EQ(formatForImageSize(s.bytes), s.code) << s.bytes;
  // The lookup ignores case and the space inside a name, and an unknown name gives an empty
  // optional instead of a default format.
  EXPECT_EQ(formatByName("dzup"), kFormatDZUp);
  EXPECT_EQ(formatByName("DZ up"), kFormatDZUp);
  EXPECT_EQ(formatByName("img"), kFormatIMG);
  EXPECT_EQ(formatByName("RX02"), kFormatRX02);
  EXPECT_FALSE(formatByName("RK05").has_value());
}

TEST(HomeBlock, StandardWordsAndTextsAndNothingElse) {
  // The whole block is compared, so a stray nonzero byte anywhere outside the listed fields fails
  // the test.
  const auto b = standardHomeBlock();
  std::vector<uint8_t> expected(512, 0);
  // Each text fills exactly 12 bytes, padded with blanks and without a terminating zero. The three
  // fields lie end to end: 0730 + 014 = 0744, and 0744 + 014 = 0760.
  auto text = [&](int at, const char* t) { std::memcpy(expected.data() + at, t, 12); };
  expected[0722] = 1;
  expected[0724] = 6;
  // The word is stored low byte first: 0107251 is 0x8EA9, so 0xA9 (0251) comes before 0x8E (0216).
  expected[0726] = 0251;  // Radix-50 "V3A" = 0107251
  expected[0727] = 0216;
  text(0730, "RT11A       ");
  text(0744, "            ");
  text(0760, "DECRT11A    ");
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), expected);
}

class VolumeOnMemory : public ::testing::Test {
 protected:
  // The memory service is shared by the whole process, so blocks held or refusals set by an
  // earlier test are cleared first.
  void SetUp() override { host::memoryService().reset(); }
  static uint16_t date() { return makeRt11Date(2026, 12, 24); }
};

TEST_F(VolumeOnMemory, InitialisedVolumeReadsExactAndMountsWithItsHomeBlock) {
  MemoryDevice device(4872);  // an RK05
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  // The home block is block 1, and its byte 0724 names block 6, where the directory starts.
  EXPECT_EQ(device.block(1)[0724], 6);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  const std::vector<Entry> entries = v.list();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isEmpty());
  EXPECT_EQ(entries[0].start, 6u + 2 * 16);  // 16 segments for a disk of this size
  // The single empty area runs from block 38 to the end of the device, leaving no block
  // undescribed. This is what makes the read exact rather than underused.
  EXPECT_EQ(entries[0].start + entries[0].length, 4872u);
  EXPECT_EQ(v.totals().freeBlocks, int(4872 - 38));
}

TEST_F(VolumeOnMemory, AllocateEnterCommitFindRemove) {
  MemoryDevice device(800);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  const FileName name = FileName::parse("hello.txt");
  EXPECT_EQ(name.text(), "HELLO.TXT");
  EXPECT_EQ(name.padded(), "HELLO .TXT");
  // An allocation only proposes a place. enter puts the file into the directory in memory, and
  // commit writes that directory to the device.
  Allocation a = v.allocate(name, 5);
  ASSERT_EQ(a.result, AllocationResult::kRoom);
  // Four segments of two blocks follow block 5, so the first file block is 6 + 8 = 14.
  EXPECT_EQ(a.start, 14u);
  EXPECT_EQ(v.find(name), std::nullopt);  // nothing entered by the allocation
  ASSERT_EQ(v.enter(a, 5, date()), ChangeResult::kDone);
  EXPECT_TRUE(v.hasUnwrittenChanges());
  ASSERT_EQ(v.commit(), IoResult::kOk);
  EXPECT_FALSE(v.hasUnwrittenChanges());

  // A second volume on the same device reads what was committed.
  Volume again(device);
  ASSERT_EQ(again.read(), kDirectoryExact);
  std::optional<Entry> e = again.find(name);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->start, 14u);
  EXPECT_EQ(e->length, 5u);
  EXPECT_EQ(e->date, date());
  EXPECT_EQ(again.totals().files, 1);
  EXPECT_EQ(again.totals().freeBlocks, 800 - 14 - 5);

  // The same name again replaces the old file only when entered.
  Allocation b = again.allocate(name, 3);
  ASSERT_EQ(b.result, AllocationResult::kRoomReplacing);
  // The old file still occupies blocks 14 to 18, so the replacement is offered the space behind
  // it. Its data can be written without touching the old contents.
  EXPECT_EQ(b.start, 19u);
  ASSERT_EQ(again.enter(b, 3, date()), ChangeResult::kDone);
  ASSERT_EQ(again.find(name)->start, 19u);
  EXPECT_EQ(again.totals().files, 1);

  // Removing an unknown name is reported as kNotFound and leaves the directory as it is.
  EXPECT_EQ(again.remove(FileName::parse("NONE.TXT")), ChangeResult::kNotFound);
  ASSERT_EQ(again.remove(name), ChangeResult::kDone);
  EXPECT_EQ(again.find(name), std::nullopt);
  // The freed blocks 14 to 18, the removed file's 19 to 21 and the rest from 22 on touch each
  // other, so one empty area remains.
  EXPECT_EQ(again.list().size(), 1u);  // the areas merged into one
  ASSERT_EQ(again.commit(), IoResult::kOk);
}

// A directory that describes more blocks than the volume, or whose running start block
// wraps past 65535, lists and reads but refuses every change: its areas may lie over the
// files, the directory or the boot blocks.
TEST_F(VolumeOnMemory, ADirectoryPastTheVolumeOrWrappingRefusesChanges) {
  for (const uint16_t emptyLength : {uint16_t(900), uint16_t(65530)}) {
    SCOPED_TRACE(emptyLength);
    MemoryDevice device(800);
    ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
    const FileName name = FileName::parse("A.TXT");
    {
      Volume v(device);
      ASSERT_EQ(v.read(), kDirectoryExact);
      const Allocation a = v.allocate(name, 5);
      ASSERT_EQ(v.enter(a, 5, date()), ChangeResult::kDone);
      ASSERT_EQ(v.commit(), IoResult::kOk);
      EXPECT_FALSE(v.changesRefused());
    }
    // The empty area after A.TXT: entry 1 of segment 1, its length word.
    uint8_t* length = device.block(6) + 2 * (5 + 7 + 4);
    ASSERT_EQ(length[0] | length[1] << 8, 800 - 14 - 5);
    length[0] = uint8_t(emptyLength & 0377);
    length[1] = uint8_t(emptyLength >> 8);
    const std::vector<uint8_t> before(device.block(0), device.block(0) + 800 * kBlockBytes);

    Volume v(device);
    EXPECT_LE(v.read(), kDirectoryOverrun);  // accepted: 2 past the end, 1 when it wrapped
    EXPECT_TRUE(v.accepted());
    EXPECT_TRUE(v.changesRefused());
    ASSERT_EQ(v.list().size(), 2u);
    ASSERT_TRUE(v.find(name).has_value());
    uint8_t data[kBlockBytes];
    EXPECT_EQ(v.readBlocks(14, 1, data), IoResult::kOk);  // copying out still works
    EXPECT_EQ(v.allocate(FileName::parse("B.TXT"), 1).result, AllocationResult::kRefused);
    EXPECT_EQ(v.remove(name), ChangeResult::kRefused);
    EXPECT_EQ(v.rename(name, FileName::parse("D.TXT")), ChangeResult::kRefused);
    EXPECT_EQ(v.mayChange(), ChangeResult::kRefused);
    EXPECT_EQ(v.enterAt(FileName::parse("C.TXT"), 20, 1, date()), ChangeResult::kRefused);
    EXPECT_EQ(v.commit(), IoResult::kOk);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), device.block(0)));
  }
}

// The RT-11 rules every front end gets from the volume: a protected file is neither
// removed, replaced nor renamed; a device that cannot be written refuses every change
// before anything is changed in memory.
TEST_F(VolumeOnMemory, AProtectedFileAndAWriteProtectedDeviceRefuseChanges) {
  MemoryDevice device(800);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  const FileName prot = FileName::parse("PROT.SAV"), free = FileName::parse("FREE.TXT");
  {
    Volume v(device);
    ASSERT_EQ(v.read(), kDirectoryExact);
    ASSERT_EQ(v.enterAt(prot, 14, 3, date()), ChangeResult::kDone);
    ASSERT_EQ(v.enterAt(free, 17, 2, date()), ChangeResult::kDone);
    ASSERT_EQ(v.commit(), IoResult::kOk);
  }
  device.block(6)[2 * 5 + 1] |= 0200;  // PROT.SAV, the first entry: the protection bit
  const std::vector<uint8_t> before(device.block(0), device.block(0) + 800 * kBlockBytes);

  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  ASSERT_TRUE(v.find(prot)->isProtected());
  EXPECT_EQ(v.mayChange(), ChangeResult::kDone);
  EXPECT_EQ(v.mayRemove(prot), ChangeResult::kProtected);
  EXPECT_EQ(v.mayRemove(free), ChangeResult::kDone);
  EXPECT_EQ(v.remove(prot), ChangeResult::kProtected);
  EXPECT_EQ(v.rename(prot, FileName::parse("NEW.SAV")), ChangeResult::kProtected);
  EXPECT_EQ(v.allocate(prot, 1).result, AllocationResult::kProtected);
  EXPECT_EQ(planCopyToVolume(v, prot, 10).result, AllocationResult::kProtected);
  // A group naming the protected file removes none of them, and says which one stayed.
  size_t failed = 9;
  EXPECT_EQ(v.removeAll({free, prot}, &failed), ChangeResult::kProtected);
  EXPECT_EQ(failed, 1u);
  EXPECT_TRUE(v.find(free).has_value());
  EXPECT_FALSE(v.hasUnwrittenChanges());
  // Another file renamed to the protected name meets a taken name, as any other.
  EXPECT_EQ(v.rename(free, prot), ChangeResult::kExists);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), device.block(0)));

  device.setReadOnly(true);
  EXPECT_EQ(v.mayChange(), ChangeResult::kWriteProtected);
  EXPECT_EQ(v.remove(free), ChangeResult::kWriteProtected);
  EXPECT_EQ(v.removeAll({free}), ChangeResult::kWriteProtected);
  EXPECT_EQ(v.rename(free, FileName::parse("B.TXT")), ChangeResult::kWriteProtected);
  EXPECT_EQ(v.allocate(FileName::parse("B.TXT"), 1).result, AllocationResult::kWriteProtected);
  EXPECT_EQ(v.enterAt(FileName::parse("C.TXT"), 20, 1, date()), ChangeResult::kWriteProtected);
  EXPECT_FALSE(v.hasUnwrittenChanges());
  device.setReadOnly(false);
  // Without the refusals the same calls change the volume.
  ASSERT_EQ(v.removeAll({free}), ChangeResult::kDone);
  EXPECT_FALSE(v.find(free).has_value());
}

TEST_F(VolumeOnMemory, RenameKeepsTheAreaAndRefusesATakenName) {
  MemoryDevice device(800);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  const FileName a = FileName::parse("A.TXT"), b = FileName::parse("B.TXT");
  ASSERT_EQ(v.enterAt(a, 14, 3, date()), ChangeResult::kDone);
  ASSERT_EQ(v.enterAt(b, 17, 2, date()), ChangeResult::kDone);
  // The source is looked up before the target: renaming the absent C.TXT to the existing A.TXT
  // gives kNotFound, not kExists. A file's own name does not count as taken, so renaming A.TXT to
  // itself is done.
  EXPECT_EQ(v.rename(a, b), ChangeResult::kExists);
  EXPECT_EQ(v.rename(FileName::parse("C.TXT"), a), ChangeResult::kNotFound);
  EXPECT_EQ(v.rename(a, a), ChangeResult::kDone);
  ASSERT_EQ(v.rename(a, FileName::parse("NEW.MAC")), ChangeResult::kDone);
  ASSERT_EQ(v.commit(), IoResult::kOk);
  Volume again(device);
  ASSERT_EQ(again.read(), kDirectoryExact);
  EXPECT_EQ(again.find(a), std::nullopt);
  const std::optional<Entry> moved = again.find(FileName::parse("NEW.MAC"));
  ASSERT_TRUE(moved.has_value());
  // Only the name words change; start, length and date must come through the rename and the commit
  // unaltered.
  EXPECT_EQ(moved->start, 14u);
  EXPECT_EQ(moved->length, 3u);
  EXPECT_EQ(moved->date, date());
}

// The program's form writes at once; a failed write leaves the old name on the volume and
// in memory.
TEST_F(VolumeOnMemory, ARenameThatDidNotReachTheDeviceIsToldAndCanBeTakenBack) {
  // What kova's F6 builds on: rename, commit, and after a failed commit entryWritten says
  // whether the entry's segment reached the device, so the old name can be put back.
  MemoryDevice device(800);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  const FileName a = FileName::parse("A.TXT"), b = FileName::parse("B.TXT"),
                 c = FileName::parse("c.txt");
  ASSERT_EQ(v.enterAt(a, 14, 3, date()), ChangeResult::kDone);
  ASSERT_EQ(v.enterAt(b, 17, 2, date()), ChangeResult::kDone);
  ASSERT_EQ(v.commit(), IoResult::kOk);
  EXPECT_EQ(v.rename(a, b), ChangeResult::kExists);
  EXPECT_EQ(v.rename(c, a), ChangeResult::kNotFound);
  EXPECT_FALSE(v.hasUnwrittenChanges());

  device.failWritesOf(6);  // segment 1
  ASSERT_EQ(v.rename(a, c), ChangeResult::kDone);
  EXPECT_NE(v.commit(), IoResult::kOk);
  EXPECT_FALSE(v.entryWritten(c));
  ASSERT_EQ(v.rename(c, a), ChangeResult::kDone);  // the old name, as the device holds it
  device.failWritesOf(-1);
  {
    Volume disk(device);
    ASSERT_EQ(disk.read(), kDirectoryExact);
    EXPECT_TRUE(disk.find(a).has_value());
    EXPECT_FALSE(disk.find(c).has_value());
  }
  ASSERT_EQ(v.rename(a, c), ChangeResult::kDone);
  ASSERT_EQ(v.commit(), IoResult::kOk);
  EXPECT_TRUE(v.entryWritten(c));
  Volume disk(device);
  ASSERT_EQ(disk.read(), kDirectoryExact);
  EXPECT_FALSE(disk.find(a).has_value());
  EXPECT_EQ(disk.find(c)->start, 14u);
}

TEST_F(VolumeOnMemory, AllocationsThatNoLongerFitAreRefused) {
  MemoryDevice device(100);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  // The area offered is blocks 14 to 23, and enter checks it again later, because the directory
  // may change between the two calls.
  Allocation a = v.allocate(FileName::parse("A"), 10);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(v.enter(a, 11, date()), ChangeResult::kRefused);  // more than allocated
  ASSERT_EQ(v.enterAt(FileName::parse("B"), 14, 4, date()), ChangeResult::kDone);
  // The allocated area now starts elsewhere: entering it would write over B.
  EXPECT_EQ(v.enter(a, 10, date()), ChangeResult::kRefused);
  // 70000 does not fit a 16-bit length word and must be refused, not cut down to a smaller number.
  // 100 is the size of the device, but only 86 blocks lie behind the directory.
  EXPECT_EQ(v.allocate(FileName::parse("BIG"), 70000).result, AllocationResult::kNoRoom);
  EXPECT_EQ(v.allocate(FileName::parse("BIG"), 100).result, AllocationResult::kNoRoom);
  // B occupies blocks 14 to 17, so a file at 15 and 16 would lie inside it.
  EXPECT_EQ(v.enterAt(FileName::parse("C"), 15, 2, date()), ChangeResult::kNoRoom);  // in B
}

TEST_F(VolumeOnMemory, AFullSegmentSplitsAndAFullDirectoryHasNoRoom) {
  MemoryDevice device(2000);
  ASSERT_EQ(initialiseVolume(device, 2), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  // One-block files, each leaving an empty area behind it: 72 entries fill a segment.
  int entered = 0;
  for (int k = 0; k < 200; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "F%d.DAT", k);
    Allocation a = v.allocate(FileName::parse(text), 1);
    if (!a.ok()) break;
    ASSERT_EQ(v.enter(a, 1, date()), ChangeResult::kDone) << k;
    ++entered;
  }
  // Segment 1 filled up with 72 entries and gave its second half to segment 2, which
  // then filled up too: 36 + 72 entries, one of them the empty rest.
  EXPECT_EQ(entered, 107);
  EXPECT_EQ(directoryOf(v).highestSegment, 2);
  ASSERT_EQ(v.commit(), IoResult::kOk);
  Volume again(device);
  ASSERT_EQ(again.read(), kDirectoryExact);
  EXPECT_EQ(again.totals().files, 107);
  EXPECT_EQ(again.find(FileName::parse("F106.DAT"))->start, 10u + 106);
  EXPECT_EQ(again.list()[36].start, 10u + 36);  // the first entry of segment 2
  EXPECT_EQ(again.allocate(FileName::parse("MORE"), 1).result, AllocationResult::kNoRoom);
}

TEST_F(VolumeOnMemory, AFailedCopyToTheVolumeEntersNothing) {
  kittest::ScratchFolder dir{"volume_test"};
  const std::string source = (dir / "data.bin").string();
  {
    std::ofstream out(source, std::ios::binary);
    std::string bytes(3 * 512 + 10, 'x');
    out << bytes;
  }
  MemoryDevice device(200);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  std::vector<uint8_t> buffer(2 * 512);
  // The capacity is given in blocks, not bytes, and must match the 2 * 512 bytes of the buffer.
  const CopyBuffer cb{buffer.data(), 2};
  const FileName name = FileName::parse("DATA.BIN");
  EXPECT_EQ(planCopyToVolume(v, name, uint64_t(70000) * 512).result, AllocationResult::kNoRoom);
  // 1546 bytes take four blocks, the last holding only 10 bytes of the file.
  Allocation plan = planCopyToVolume(v, name, 3 * 512 + 10);
  ASSERT_EQ(plan.result, AllocationResult::kRoom);
  // The fourth block fails in the second round of the two-block buffer, so data is already on the
  // device. It lies in space the directory still calls empty, so no file is harmed.
  device.failWritesOf(plan.start + 3);
  EXPECT_EQ(copyToVolume(v, plan, source, 3 * 512 + 10, cb), CopyResult::kVolumeWriteError);
  EXPECT_EQ(v.find(name), std::nullopt);
  EXPECT_FALSE(v.hasUnwrittenChanges());
  device.failWritesOf(-1);
  // The same plan can be used again because the failed copy left the directory as it was when the
  // plan was made.
  ASSERT_EQ(copyToVolume(v, plan, source, 3 * 512 + 10, cb), CopyResult::kDone);
  Volume again(device);
  ASSERT_EQ(again.read(), kDirectoryExact);
  const std::optional<Entry> e = again.find(name);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->length, 4u);
  // Byte 9 is the last of the file's 10 bytes in this block; the rest is filled with zeros, not
  // with leftovers from the buffer.
  EXPECT_EQ(device.block(e->start + 3)[9], 'x');
  EXPECT_EQ(device.block(e->start + 3)[10], 0);

  // Out again beside an existing host file, which a failed read leaves as it was.
  const std::string target = (dir / "OUT.BIN").string();
  { std::ofstream(target) << "old"; }
  device.failReadsOf(e->start + 1);
  EXPECT_EQ(copyToHost(again, *e, target, cb).result, CopyResult::kVolumeReadError);
  EXPECT_EQ(fs::file_size(target), 3u);
  device.failReadsOf(-1);
  EXPECT_TRUE(copyToHost(again, *e, target, cb).ok());
  // The directory records whole blocks only, so the file comes back as 2048 bytes, not the 1546
  // that went in.
  EXPECT_EQ(fs::file_size(target), 4u * 512);
}

// A group is entered whole or not at all, and a file it replaces keeps its blocks until
// the directory is written: the other files of the group never take them.
TEST_F(VolumeOnMemory, AGroupCopyEntersEveryFileOrNone) {
  kittest::ScratchFolder dir{"volume_test"};
  // The temporary stream is closed at the end of its statement, so the file is complete before its
  // description is returned.
  const auto hostFile = [&](const std::string& name, size_t blocks, char fill) {
    std::ofstream((dir / name).string(), std::ios::binary) << std::string(blocks * 512, fill);
    return HostSource{(dir / name).string(), FileName::parse(name), blocks * 512};
  };
  MemoryDevice device(40);  // the file area: blocks 14-39
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  std::vector<uint8_t> buffer(2 * 512);
  const CopyBuffer cb{buffer.data(), 2};
  ASSERT_EQ(copyGroupToVolume(v, {hostFile("OLD.BIN", 10, 'o')}, cb).result, CopyResult::kDone);
  const std::vector<uint8_t> before(device.block(6), device.block(6) + 2 * 512);

  // Room only if the new files took the old one's blocks.
  GroupCopyOutcome o =
      copyGroupToVolume(v, {hostFile("OLD.BIN", 10, 'n'), hostFile("NEW.BIN", 7, 'w')}, cb);
  EXPECT_EQ(o.result, CopyResult::kNoRoom);
  EXPECT_EQ(o.failed, 1u);
  ASSERT_EQ(v.read(), kDirectoryExact);

  // These two fill the 16 free blocks exactly: NEW.BIN takes 24 to 29 and OLD.BIN 30 to 39.
  const std::vector<HostSource> group{hostFile("NEW.BIN", 6, 'w'), hostFile("OLD.BIN", 10, 'n')};
  // Failing at 39 is the harder case, since NEW.BIN has been copied in full by then and still must
  // not be entered.
  for (uint32_t failing : {29u, 39u}) {  // the last block of each file
    device.failWritesOf(int(failing));
    o = copyGroupToVolume(v, group, cb);
    EXPECT_EQ(o.result, CopyResult::kVolumeWriteError) << failing;
    // Three things are checked after the failure: the directory on the device, the old file's
    // blocks and the totals in memory.
    EXPECT_EQ(std::vector<uint8_t>(device.block(6), device.block(6) + 2 * 512), before);
    for (uint32_t b = 14; b < 24; ++b) EXPECT_EQ(device.block(b)[0], 'o') << b;
    EXPECT_EQ(v.totals().files, 1);
  }
  device.failWritesOf(-1);
  ASSERT_EQ(copyGroupToVolume(v, group, cb).result, CopyResult::kDone);
  Volume again(device);
  ASSERT_EQ(again.read(), kDirectoryExact);
  // The new OLD.BIN replaces the old entry instead of adding a second one, so the count is two,
  // not three.
  EXPECT_EQ(again.totals().files, 2);
  EXPECT_EQ(device.block(again.find(FileName::parse("OLD.BIN"))->start)[0], 'n');
  EXPECT_EQ(device.block(again.find(FileName::parse("NEW.BIN"))->start)[0], 'w');
}

TEST_F(VolumeOnMemory, HostDatesFromNineteenEightyOrEveryRt11Year) {
  kittest::ScratchFolder dir{"volume_test"};
  const std::string source = (dir / "old.txt").string();
  { std::ofstream(source) << "1975"; }
  // Noon keeps the day clear of shifts around midnight, and tm_isdst = -1 lets mktime work out
  // daylight saving for that date.
  const auto localNoon = [](int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = 12, t.tm_isdst = -1;
    return std::mktime(&t);
  };
  const auto setTime = [](const std::string& path, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  // The modification time is read back as a local calendar day, matching localNoon, so the checks
  // do not depend on the time zone.
  const auto hostDay = [](const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    std::tm t{};
    localtime_r(&st.st_mtime, &t);
    return makeRt11Date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  };
  setTime(source, localNoon(1975, 6, 30));
  MemoryDevice device(200);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  std::vector<uint8_t> buffer(512);
  const CopyBuffer cb{buffer.data(), 1};
  // The source is dated before 1980. kDosDates moves it to the first DOS day, 1 January 1980,
  // while kFullDates keeps 30 June 1975.
  const struct {
    const char* name;
    HostDates dates;
    uint16_t entered;
  } in[] = {{"DOS.TXT", HostDates::kDosDates, makeRt11Date(1980, 1, 1)},
            {"FULL.TXT", HostDates::kFullDates, makeRt11Date(1975, 6, 30)}};
  for (const auto& c : in) {
    const Allocation plan = planCopyToVolume(v, FileName::parse(c.name), 4);
    ASSERT_EQ(copyToVolume(v, plan, source, 4, cb, c.dates), CopyResult::kDone);
    EXPECT_EQ(v.find(FileName::parse(c.name))->date, c.entered) << c.name;
  }
  // Out again: the full date both ways; an undated file keeps the time it was written.
  const Entry full = *v.find(FileName::parse("FULL.TXT"));
  ASSERT_TRUE(copyToHost(v, full, (dir / "FULL.TXT").string(), cb, HostDates::kFullDates).ok());
  EXPECT_EQ(hostDay((dir / "FULL.TXT").string()), makeRt11Date(1975, 6, 30));
  // Without the last argument the DOS range applies again, but on the way out only the year is
  // raised: 30 June 1975 becomes 30 June 1980, not 1 January.
  ASSERT_TRUE(copyToHost(v, full, (dir / "DOS.TXT").string(), cb).ok());
  EXPECT_EQ(hostDay((dir / "DOS.TXT").string()), makeRt11Date(1980, 6, 30));
  Entry undated = full;
  undated.date = 0;
  ASSERT_TRUE(copyToHost(v, undated, (dir / "NODATE.TXT").string(), cb, HostDates::kFullDates).ok());
  EXPECT_EQ(hostDay((dir / "NODATE.TXT").string()), rt11DateOfHostTime(std::time(nullptr)));
  EXPECT_EQ(rt11DateOfHostTime(localNoon(2100, 1, 1)), 0);  // beyond what a word holds
  // The month sits above bit 10 and the day above bit 5, so this word says month 13, day 1, and no
  // host time is returned.
  EXPECT_EQ(hostTimeOfRt11Date(uint16_t(13 << 10 | 1 << 5)), std::nullopt);
}

TEST(OpenImageDevice, EachFormatPutsBlockSixWhereItsMediumKeepsIt) {
  kittest::ScratchFolder dir{"volume_test"};
  // On the RX formats only the first sector of block 6 is compared, because interleaving puts its
  // other sectors elsewhere. For RX01 the block starts at logical sector 24, which maps to track
  // 1, sector 24; for RX02 it starts at logical 12, sector 25.
  const struct {
    int code;
    uint64_t bytes;
    uint32_t blocks;
    uint64_t offset;  // of block 6's first byte in the file
    int piece;        // bytes of block 6 that lie together there
  } cases[] = {
      {kFormatMY, 819200, 1600, 6 * 512, 512},
      {kFormatMZ, 409600, 800, 6 * 512, 512},
      {kFormatDZ, 409600, 800, 13 * 512, 512},    // cylinder 1, sector 4
      {kFormatDZUp, 409600, 800, 13 * 512, 512},  // the same place on the other side
      {kFormatRX01, 256256, 494, (26 + 23) * 128, 128},  // track 1, sector 24
      {kFormatRX02, 512512, 988, (26 + 24) * 256, 256},  // track 1, sector 25
      {kFormatIMG, 4872 * 512, 4872, 6 * 512, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kDiskFormats[c.code].name);
    const std::string path = (dir / ("v" + std::to_string(c.code) + ".dsk")).string();
    // The stream creates an empty file and is closed before resize_file extends it with zeros; the
    // comma expression then passes the path on.
    fs::resize_file((std::ofstream(path).close(), path), c.bytes);
    std::unique_ptr<BlockDevice> device;
    ASSERT_EQ(openImageDevice(c.code, path, true, &device), OpenResult::kOk);
    EXPECT_EQ(device->blockCount(), c.blocks);
    std::vector<uint8_t> block(512);
    for (size_t i = 0; i < 512; ++i) block[i] = uint8_t(i % 251 + 1);
    ASSERT_EQ(device->write(6, 1, block.data()), IoResult::kOk);
    std::ifstream raw(path, std::ios::binary);
    std::vector<char> piece(size_t(c.piece));
    raw.seekg(std::streamoff(c.offset));
    raw.read(piece.data(), c.piece);
    EXPECT_EQ(std::memcmp(piece.data(), block.data(), size_t(c.piece)), 0);
    // A volume made on the device reads back through it.
    ASSERT_EQ(initialiseVolume(*device), IoResult::kOk);
    Volume v(*device);
    EXPECT_EQ(v.read(), kDirectoryExact);
    // Only the size is consulted here, so an image made with a DZ format is reported as kFormatMZ.
    EXPECT_EQ(formatOfImage(path), formatForImageSize(c.bytes));
  }
  std::unique_ptr<BlockDevice> device;
  EXPECT_EQ(openImageDevice(kFormatIMG, (dir / "none").string(), true, &device), OpenResult::kNotFound);
  EXPECT_EQ(formatOfImage((dir / "none").string()), kFormatMY);  // a drive without a diskette
  const std::string huge = (dir / "huge.dsk").string();
  // 65536 blocks is one more than a 16-bit count can express, so opening must fail rather than cut
  // the size down.
  fs::resize_file((std::ofstream(huge).close(), huge), uint64_t(65536) * 512);
  EXPECT_EQ(openImageDevice(kFormatIMG, huge, true, &device), OpenResult::kTooLarge);
}

TEST(ImageFileDevice, AnyBlockCountAndReadOnlyFiles) {
  kittest::ScratchFolder dir{"volume_test"};
  const std::string path = (dir / "rk05.dsk").string();
  ImageFile image;
  ASSERT_EQ(image.create(path, 4872), OpenResult::kOk);
  EXPECT_EQ(image.blockCount(), 4872u);
  std::vector<uint8_t> block(512, 0125);
  // Blocks count from 0, so 4871 is the last valid one and 4872 must be refused without making the
  // file longer.
  ASSERT_EQ(image.write(4871, 1, block.data()), IoResult::kOk);
  EXPECT_EQ(image.write(4872, 1, block.data()), IoResult::kOutOfRange);
  ::chmod(path.c_str(), 0444);
  // A file without write permission still opens, for reading only; the refusal comes at the write,
  // as kWriteProtected.
  ImageFile protectedImage;
  ASSERT_EQ(protectedImage.open(path), OpenResult::kOk);
  EXPECT_FALSE(protectedImage.writable());
  EXPECT_EQ(protectedImage.write(0, 1, block.data()), IoResult::kWriteProtected);
  std::vector<uint8_t> back(512);
  // The first image is still open, so this also shows that its write reached the file without
  // waiting for a close.
  ASSERT_EQ(protectedImage.read(4871, 1, back.data()), IoResult::kOk);
  EXPECT_EQ(back, block);
  ImageFile missing;
  EXPECT_EQ(missing.open((dir / "none.dsk").string()), OpenResult::kNotFound);
  ImageFile folder;
  // Joining an empty name gives the folder's own path. It exists, so the result is kNotRegular and
  // not kNotFound.
  EXPECT_EQ(folder.open((dir / "").string()), OpenResult::kNotRegular);
}

}  // namespace
}  // namespace volume
