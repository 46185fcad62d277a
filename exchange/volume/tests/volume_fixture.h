// Helpers for the volume tests: a scripted diskette installed for the test, a directory
// state over it in the format the test selects, and a small builder that lays out RT-11
// directories segment by segment.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstdio>
#include <cstring>

#include "diskette_device.h"
#include "directory.h"
#include "formats.h"
#include "memory_service.h"
#include "test_directory.h"
#include "scripted_diskette.h"

namespace volume::testing {

constexpr uint16_t E_TENT = 0000400, E_MPTY = 0001000, E_PERM = 0002000, E_EOS = 0004000;

struct Entry {
  uint16_t status;
  std::string name;  // "SWAP.SYS"; empty for an empty area
  uint16_t length;
  uint16_t date = 0;
  std::vector<uint16_t> extra = {};
};

// One segment of a chain: its number and its entries, in chain order.
struct Segment {
  int number;
  std::vector<Entry> entries;
};

inline std::vector<uint16_t> nameWords(const std::string& name) {
  std::vector<uint16_t> w(3, 0);
  if (!name.empty()) parseFileName(name.c_str(), w.data());
  return w;
}

// The words of segment buffers laid out as a chain: links follow the order given,
// first-block words are the running totals, segment 1 carries count, highest and extra.
struct DirectoryImage {
  int count = 4;
  int extraBytes = 0;
  int highest = -1;  // -1: the largest number in the chain
  std::vector<Segment> chain;

  std::vector<std::vector<uint16_t>> segments() const {
    std::vector<std::vector<uint16_t>> out(size_t(count) + 1,
                                           std::vector<uint16_t>(512, 0));
    int top = 1;
    for (const Segment& s : chain) top = std::max(top, s.number);
    const int entryWords = 7 + extraBytes / 2;
    uint16_t total = uint16_t(2 * (count + 3));
    for (size_t k = 0; k < chain.size(); ++k) {
      std::vector<uint16_t>& w = out[size_t(chain[k].number)];
      w[0] = uint16_t(count);
      w[1] = k + 1 < chain.size() ? uint16_t(chain[k + 1].number) : 0;
      w[2] = uint16_t(highest < 0 ? top : highest);
      w[3] = uint16_t(extraBytes);
      w[4] = total;
      size_t i = 5;
      for (const Entry& e : chain[k].entries) {
        if (i + size_t(entryWords) >= 512) {
          ADD_FAILURE() << "segment " << chain[k].number << " holds too many entries";
          break;
        }
        auto n = nameWords(e.name);
        w[i] = e.status;
        w[i + 1] = n[0];
        w[i + 2] = n[1];
        w[i + 3] = n[2];
        w[i + 4] = e.length;
        w[i + 6] = e.date;
        for (size_t x = 0; x < e.extra.size(); ++x) w[i + 7 + x] = e.extra[x];
        total = uint16_t(total + e.length);
        i += size_t(entryWords);
      }
      if (i < 512) w[i] = E_EOS;
    }
    return out;
  }
};

// Installs a scripted diskette, selects MY on A: and sets up the directory state.
class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::memoryService().reset();
    diskette::installService(&disk);
    selectFormat(1, 0);
    ASSERT_EQ(initDirectoryState(), 0);
    setDateSource(nullptr);
  }
  void TearDown() override {
    diskette::installService(nullptr);
    host::memoryService().reset();
    setDateSource(nullptr);
  }

  // Puts the words of segment s on the diskette (blocks 2s + 4, 2s + 5).
  void putSegment(int s, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes(1024);
    for (size_t i = 0; i < 512; ++i) {
      bytes[2 * i] = uint8_t(words[i]);
      bytes[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    ASSERT_EQ(writeBlocks(bytes.data(), 2, 2 * s + 4), 0);
  }
  std::vector<uint16_t> diskSegment(int s) {
    std::vector<uint8_t> bytes(1024);
    EXPECT_EQ(readBlocks(bytes.data(), 2, 2 * s + 4), 0);
    std::vector<uint16_t> w(512);
    for (size_t i = 0; i < 512; ++i) w[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return w;
  }
  void putDirectory(const DirectoryImage& image) {
    auto segs = image.segments();
    for (size_t s = 1; s < segs.size(); ++s) putSegment(int(s), segs[s]);
    disk.clearCalls();
  }
  // The listing as lines of text.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    const DirectoryState& d = directoryState();
    for (int k = 0; k < d.entryCount; ++k) out.emplace_back(listingLine(k));
    return out;
  }
  // Segments written by the last operations, in order of their first blocks.
  std::vector<int> writtenSegments() const {
    std::vector<int> out;
    for (const auto& c : disk.callsOf(diskette::ScriptedDiskette::Op::kWrite)) {
      const int block = (c.cylinder * 2 + c.head) * 10 + c.sector - 1;
      if (block >= 6 && block < 68 && block % 2 == 0) out.push_back((block - 4) / 2);
    }
    return out;
  }

  diskette::ScriptedDiskette disk;
};

}  // namespace volume::testing
