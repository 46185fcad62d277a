// Volume::squeeze on volumes built in memory: the files end in their order from the file
// area's start with one empty area after them, each file's blocks and entry words intact;
// the refusals write nothing; and a squeeze stopped after any write leaves a directory that
// reads with every file whole where it is named.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "memory_service.h"
#include "volume.h"

namespace volume {
namespace {

// A layout as words: "A.DAT:5" a file of 5 blocks, "-3" an empty area of 3 blocks; the
// rest of the volume stays empty after them.
struct Layout {
  std::vector<std::pair<std::string, uint32_t>> parts;  // name ("" empty) and blocks
};

Layout parseLayout(const std::string& text) {
  Layout l;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (w[0] == '-') {
      l.parts.push_back({"", uint32_t(std::stoul(w.substr(1)))});
    } else {
      const size_t colon = w.find(':');
      l.parts.push_back({w.substr(0, colon), uint32_t(std::stoul(w.substr(colon + 1)))});
    }
  }
  return l;
}

// What block `n` of the file `name` holds: its name and the block's number in it, so that
// a block in the wrong place or of the wrong file shows.
std::vector<uint8_t> blockOf(const std::string& name, uint32_t n) {
  std::vector<uint8_t> b(kBlockBytes);
  const std::string text = name + "#" + std::to_string(n) + ";";
  for (size_t k = 0; k < b.size(); ++k) b[k] = uint8_t(text[k % text.size()]);
  return b;
}

class Squeeze : public ::testing::Test {
 protected:
  void SetUp() override { host::memoryService().reset(); }

  // Initialises the device and lays the files out from the file area's start, each file's
  // blocks filled by blockOf; files of the same text get numbered names.
  static void build(MemoryDevice& device, const Layout& layout, int segments = 0) {
    ASSERT_EQ(initialiseVolume(device, segments), IoResult::kOk);
    Volume v(device);
    ASSERT_LE(v.read(), kDirectoryUnderused);
    uint32_t at = v.list().front().start;
    for (const auto& [name, blocks] : layout.parts) {
      if (!name.empty()) {
        ASSERT_EQ(v.enterAt(FileName::parse(name), at, blocks, makeRt11Date(1985, 3, 15)),
                  ChangeResult::kDone)
            << name;
        for (uint32_t k = 0; k < blocks; ++k)
          ASSERT_EQ(device.write(at + k, 1, blockOf(FileName::parse(name).text(), k).data()),
                    IoResult::kOk);
      }
      at += blocks;
    }
    ASSERT_EQ(v.commit(), IoResult::kOk);
  }

  // Every file of the volume holds its own blocks where its entry says; no name twice.
  static void expectFilesWhole(MemoryDevice& device, const std::vector<std::string>& names) {
    Volume v(device);
    ASSERT_LE(v.read(), kDirectoryUnderused);
    std::vector<std::string> seen;
    for (const Entry& e : v.list()) {
      if (!e.isFile()) continue;
      seen.push_back(e.name.text());
      for (uint32_t k = 0; k < e.length; ++k)
        ASSERT_EQ(std::vector<uint8_t>(device.block(e.start + k), device.block(e.start + k) + kBlockBytes),
                  blockOf(e.name.text(), k))
            << e.name.text() << " block " << k;
    }
    std::vector<std::string> sortedSeen = seen, sortedNames = names;
    std::sort(sortedSeen.begin(), sortedSeen.end());
    std::sort(sortedNames.begin(), sortedNames.end());
    EXPECT_EQ(sortedSeen, sortedNames);
  }

  static std::vector<std::string> fileNames(const Layout& layout) {
    std::vector<std::string> names;
    for (const auto& [name, blocks] : layout.parts)
      if (!name.empty()) names.push_back(FileName::parse(name).text());
    return names;
  }

  // The entries as "NAME:LENGTH" or "-LENGTH", in chain order.
  static std::string describe(Volume& v) {
    std::string out;
    for (const Entry& e : v.list()) {
      if (!out.empty()) out += ' ';
      out += e.isFile() ? e.name.text() + ":" + std::to_string(e.length)
                        : "-" + std::to_string(e.length);
    }
    return out;
  }
};

TEST_F(Squeeze, FilesEndInTheirOrderWithOneEmptyAreaAfterThem) {
  const struct {
    const char* layout;
    uint32_t blocks;
    const char* after;  // the listing after the squeeze
  } cases[] = {
      // holes larger than the files after them
      {"-4 A.DAT:2 -1 B.DAT:1 C.DAT:3", 100, "A.DAT:2 B.DAT:1 C.DAT:3 -80"},
      // files longer than the hole before them pass through the empty area at the end
      {"A.DAT:5 -3 C.DAT:5 -2 E.DAT:4", 100, "A.DAT:5 C.DAT:5 E.DAT:4 -72"},
      // a file longer than every hole but one later area: it goes through that one
      {"A:1 -1 B:6 C:1 -7 D:1", 40, "A.:1 B.:6 C.:1 D.:1 -17"},
      // a BAD file (bad blocks) keeps its place; the files after it close up to it
      {"A.DAT:2 -3 X.BAD:2 -1 B.DAT:1 -2 C.DAT:2", 60, "A.DAT:2 -3 X.BAD:2 B.DAT:1 C.DAT:2 -36"},
      // no later area takes B.DAT until the files after it have closed up
      {"A.DAT:2 -2 B.DAT:6 -2 C.DAT:1 -2 D.DAT:1 -2", 32, "A.DAT:2 B.DAT:6 C.DAT:1 D.DAT:1 -8"},
      // already squeezed
      {"A.DAT:2 B.DAT:3", 40, "A.DAT:2 B.DAT:3 -21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    MemoryDevice device(c.blocks);
    const Layout layout = parseLayout(c.layout);
    build(device, layout);
    const int writesBefore = device.writes();
    Volume v(device);
    ASSERT_EQ(v.read(), kDirectoryExact);
    const SqueezeOutcome o = v.squeeze();
    ASSERT_TRUE(o.ok()) << int(o.result);
    EXPECT_EQ(describe(v), c.after);
    expectFilesWhole(device, fileNames(layout));
    if (std::string(c.layout) == "A.DAT:2 B.DAT:3") {
      EXPECT_EQ(device.writes(), writesBefore);
      EXPECT_EQ(o.directoryWrites, 0);
    }
  }
}

TEST_F(Squeeze, EntryWordsGoAlongAndTentativeFilesBecomeFree) {
  MemoryDevice device(60);
  build(device, parseLayout("-2 P.SAV:3 -1 T.TMP:2 D.TXT:2"));
  {
    Volume v(device);
    ASSERT_EQ(v.read(), kDirectoryExact);
    ASSERT_EQ(v.setProtected(FileName::parse("P.SAV"), true), ChangeResult::kDone);
    ASSERT_EQ(v.setDate(FileName::parse("D.TXT"), makeRt11Date(2031, 7, 9)), ChangeResult::kDone);
    ASSERT_EQ(v.commit(), IoResult::kOk);
  }
  // The job word of P.SAV's entry (the second) and T.TMP (the fourth) left tentative.
  uint16_t* seg = reinterpret_cast<uint16_t*>(device.block(6));
  seg[5 + 1 * 7 + 5] = 0123;
  seg[5 + 3 * 7] = kStatusTentative;
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  ASSERT_TRUE(v.squeeze().ok());
  const auto p = v.find(FileName::parse("P.SAV"));
  const auto d = v.find(FileName::parse("D.TXT"));
  ASSERT_TRUE(p && d);
  EXPECT_EQ(p->start, 14u);
  EXPECT_TRUE(p->isProtected());
  EXPECT_EQ(d->start, 17u);
  EXPECT_EQ(d->date, makeRt11Date(2031, 7, 9));
  EXPECT_EQ(reinterpret_cast<uint16_t*>(device.block(6))[5 + 0 * 7 + 5], 0123);
  EXPECT_EQ(describe(v), "P.SAV:3 D.TXT:2 -41");
}

TEST_F(Squeeze, RefusalsWriteNothing) {
  // B.DAT is longer than the hole before it and than the free area at the end.
  MemoryDevice blocked(30);
  build(blocked, parseLayout("A.DAT:2 -1 B.DAT:10 C.DAT:2"));
  // So many entries in a directory of two segments that no second chain fits beside it.
  MemoryDevice crowded(400);
  Layout many;
  for (int k = 0; k < 50; ++k) {
    many.parts.push_back({"F" + std::to_string(k) + ".DAT", 1});
    many.parts.push_back({"", 1});
  }
  build(crowded, many, 2);
  const struct {
    MemoryDevice* device;
    SqueezeOutcome::Result result;
    const char* file;
  } cases[] = {
      {&blocked, SqueezeOutcome::Result::kBlocked, "B.DAT"},
      {&crowded, SqueezeOutcome::Result::kTooManyEntries, ""},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> before = c.device->bytes();
    const int writes = c.device->writes();
    Volume v(*c.device);
    ASSERT_LE(v.read(), kDirectoryUnderused);
    const SqueezeOutcome o = v.squeeze();
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.file, *c.file ? FileName::parse(c.file) : FileName{});
    EXPECT_EQ(c.device->writes(), writes);
    EXPECT_TRUE(c.device->bytes() == before);
  }
  // A write-protected device and a directory that must not change are refused too.
  blocked.setReadOnly(true);
  Volume v(blocked);
  ASSERT_EQ(v.read(), kDirectoryExact);
  EXPECT_EQ(v.squeeze().result, SqueezeOutcome::Result::kRefused);
}

TEST_F(Squeeze, AManySegmentDirectoryEndsInTheLowestSegments) {
  MemoryDevice device(4872);  // 16 segments
  Layout layout;
  for (int k = 0; k < 150; ++k) {
    layout.parts.push_back({"F" + std::to_string(k) + ".DAT", uint32_t(1 + k % 4)});
    layout.parts.push_back({"", uint32_t(1 + k % 3)});
  }
  build(device, layout);
  Volume v(device);
  ASSERT_LE(v.read(), kDirectoryUnderused);
  ASSERT_GT(v.shape().segmentsInUse, 3);
  const SqueezeOutcome o = v.squeeze();
  ASSERT_TRUE(o.ok()) << int(o.result);
  expectFilesWhole(device, fileNames(layout));
  const std::vector<Entry> entries = v.list();
  ASSERT_EQ(entries.size(), 151u);
  for (int k = 0; k < 150; ++k) EXPECT_EQ(entries[size_t(k)].name.text(), "F" + std::to_string(k) + ".DAT");
  EXPECT_TRUE(entries.back().isEmpty());
  // 151 entries, 71 a segment: segments 1, 2 and 3, in that order on the volume.
  const uint16_t* first = reinterpret_cast<const uint16_t*>(device.block(6));
  const uint16_t* second = reinterpret_cast<const uint16_t*>(device.block(8));
  const uint16_t* third = reinterpret_cast<const uint16_t*>(device.block(10));
  EXPECT_EQ(first[1], 2);
  EXPECT_EQ(first[2], 3);
  EXPECT_EQ(second[1], 3);
  EXPECT_EQ(third[1], 0);
}

TEST_F(Squeeze, StoppedAfterAnyWriteEveryFileIsWholeWhereItIsNamed) {
  const struct {
    const char* name;
    Layout layout;
    uint32_t blocks;
  } cases[] = {
      {"one segment", parseLayout("A.DAT:5 -3 C.DAT:5 -2 E.DAT:4 -1 F.DAT:1 -6 G.DAT:7"), 120},
      {"many segments", [] {
         Layout l;
         for (int k = 0; k < 100; ++k) {
           l.parts.push_back({"F" + std::to_string(k) + ".DAT", uint32_t(1 + k % 3)});
           if (k % 2) l.parts.push_back({"", uint32_t(1 + k % 2)});
         }
         return l;
       }(),
       2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDevice pristine(c.blocks);
    build(pristine, c.layout);
    int writes = 0;
    // A squeeze that may take every write it wants shows how many it makes.
    {
      MemoryDevice full(c.blocks);
      full.bytes() = pristine.bytes();
      Volume v(full);
      ASSERT_LE(v.read(), kDirectoryUnderused);
      const int before = full.writes();
      ASSERT_TRUE(v.squeeze().ok());
      writes = full.writes() - before;
    }
    ASSERT_GT(writes, 4);
    for (int allowed = 0; allowed < writes; ++allowed) {
      SCOPED_TRACE("stopped after " + std::to_string(allowed) + " writes");
      MemoryDevice device(c.blocks);
      device.bytes() = pristine.bytes();
      device.stopWritesAfter(allowed);
      {
        Volume v(device);
        ASSERT_LE(v.read(), kDirectoryUnderused);
        EXPECT_FALSE(v.squeeze().ok());
      }
      device.stopWritesAfter(-1);
      expectFilesWhole(device, fileNames(c.layout));
      // And a squeeze run again from there finishes the work.
      Volume again(device);
      ASSERT_LE(again.read(), kDirectoryUnderused);
      ASSERT_TRUE(again.squeeze().ok());
      EXPECT_EQ(again.list().back().start + again.list().back().length, c.blocks);
      EXPECT_TRUE(again.list().back().isEmpty());
      EXPECT_EQ(again.list().size(), fileNames(c.layout).size() + 1);
    }
  }
}

}  // namespace
}  // namespace volume
