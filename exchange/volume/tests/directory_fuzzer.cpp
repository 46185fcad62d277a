// Feeds arbitrary bytes to the directory code as the directory blocks of a diskette, then
// runs every change on what the reading accepted. A directory that is written and then
// refused, or read back different from what was in memory, is a fault, and so is any
// crash or access out of bounds.
//
// Input: byte 0 the format, bytes 1-12 the parameters of the changes, the rest the
// blocks from block 6 on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_directory.h"
#include "directory.h"
#include "diskette_service.h"
#include "memory_service.h"

namespace {

// One two-sided 80-cylinder diskette in memory; every sector exists.
class MemoryDiskette : public diskette::DisketteService {
 public:
  static constexpr int kSectors = 80 * 2 * 10;
  std::vector<uint8_t> data = std::vector<uint8_t>(size_t(kSectors) * 512);

  uint8_t reset(int) override { return 0; }
  uint8_t setMediaType(int, int, int, diskette::Sides) override { return 0; }
  uint8_t readSectors(int, int c, int h, int s, int n, uint8_t* buf) override {
    const long at = offset(c, h, s, n);
    if (at < 0) return diskette::kSectorNotFound;
    std::memcpy(buf, data.data() + at, size_t(n) * 512);
    return 0;
  }
  uint8_t writeSectors(int, int c, int h, int s, int n, const uint8_t* buf) override {
    const long at = offset(c, h, s, n);
    if (at < 0) return diskette::kSectorNotFound;
    std::memcpy(data.data() + at, buf, size_t(n) * 512);
    return 0;
  }
  uint8_t verifySectors(int, int c, int h, int s, int n) override {
    return offset(c, h, s, n) < 0 ? diskette::kSectorNotFound : 0;
  }
  uint8_t formatTrack(int, int, int, const diskette::TrackLayout&) override { return 0; }

 private:
  static long offset(int c, int h, int s, int n) {
    if (c < 0 || c >= 80 || h < 0 || h > 1 || s < 1 || n < 1 || s + n - 1 > 10) return -1;
    return ((long(c) * 2 + h) * 10 + s - 1) * 512;
  }
};

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "directory fault: %s\n", what);
  std::abort();
}

bool accepted(int code) { return code >= 0 && code <= 3; }

std::vector<std::string> listing() {
  std::vector<std::string> out;
  const volume::DirectoryState& d = volume::testing::directoryState();
  for (int k = 0; k < d.entryCount; ++k) out.emplace_back(volume::testing::listingLine(k));
  return out;
}

// Every block the entries describe, whatever their kind: no change may alter it.
unsigned describedBlocks() {
  const volume::DirectoryState& d = volume::testing::directoryState();
  unsigned total = 0;
  for (int k = 0; k < d.entryCount; ++k) total += d.records[k].length;
  return total & 0xFFFF;
}

// Tidies until nothing changes any more, writes the directory, reads it back and checks
// that the diskette now holds exactly what memory held. (One build may leave work for the
// next: an empty area that moves to the front of a segment merges with the area before it
// only at the next build.)
void writeAndReread(unsigned expectedBlocks, const char* after) {
  std::vector<std::string> previous;
  for (int round = 0;; ++round) {
    if (volume::testing::buildFileList() != 0) fault("buildFileList failed");
    std::vector<std::string> now = listing();
    if (now == previous) break;
    if (round > 4 * volume::kMaxSegments * 72) fault("the tidying never comes to rest");
    previous = std::move(now);
  }
  if (volume::testing::writeDirectory() != 0) fault("a write to the memory diskette failed");
  const std::vector<std::string> before = listing();
  const int code = volume::testing::readDirectory();
  if (!accepted(code)) {
    std::fprintf(stderr, "after %s: readDirectory gives %d\n", after, code);
    fault("the written directory is refused");
  }
  if (listing() != before) {
    std::fprintf(stderr, "after %s, in memory:\n", after);
    for (const std::string& line : before) std::fprintf(stderr, "  [%s]\n", line.c_str());
    std::fprintf(stderr, "read back:\n");
    for (const std::string& line : listing()) std::fprintf(stderr, "  [%s]\n", line.c_str());
    fault("the written directory reads back different");
  }
  if (describedBlocks() != expectedBlocks) {
    std::fprintf(stderr, "after %s\n", after);
    fault("the entries no longer describe the same blocks");
  }
}

// An operation that ends by writing the directory leaves nothing unwritten.
void expectAllWritten(const char* after) {
  for (int k = 1; k <= volume::kMaxSegments; ++k) {
    if (volume::testing::directoryState().changed[k]) {
      std::fprintf(stderr, "after %s: segment %d\n", after, k);
      fault("a changed segment was not written");
    }
  }
}

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

MemoryDiskette& disk() {
  static MemoryDiskette d;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kParams = 13;
  if (size < kParams) return 0;
  static bool ready = [] {
    diskette::installService(&disk());
    volume::testing::setDateSource([] { return volume::testing::CalendarDate{2026, 12, 23}; });
    return volume::testing::initDirectoryState() == 0;
  }();
  if (!ready) fault("no memory for segment 1");

  const int format = 1 + data[0] % 4;
  const int deleteIndex = data[1];
  const int request = int16_t(word(data + 2));
  const uint16_t nameWords[3] = {word(data + 4), word(data + 6), uint16_t(data[8] * 251u)};
  const int atStart = word(data + 9);
  const int atSize = data[11] | (data[12] & 3) << 8;
  data += kParams;
  size -= kParams;

  // The directory blocks 6.. from the input; every other block zero.
  volume::testing::selectFormat(format, 0);
  std::memset(disk().data.data(), 0, disk().data.size());
  std::vector<uint8_t> blocks(std::min<size_t>(size, 62 * 512));
  if (!blocks.empty()) std::memcpy(blocks.data(), data, blocks.size());
  const int whole = int((blocks.size() + 511) / 512);
  blocks.resize(size_t(whole) * 512);
  if (whole > 0 && volume::testing::writeBlocks(blocks.data(), whole, 6) != 0 && format <= 2)
    fault("writing the input blocks failed");

  if (!accepted(volume::testing::readDirectory())) return 0;
  const unsigned blocksDescribed = describedBlocks();

  // Copy in: find room, enter the file with its own size (up to the area's), write.
  int start = 0;
  int areaSize = request;
  const int found = volume::testing::allocateSpace(nameWords, &start, &areaSize);
  if (found == 0 || found == 2) {
    const int fileSize = request >= 0 && request <= areaSize ? request : areaSize;
    const uint16_t date = volume::rt11DateFromDos(uint16_t((46 << 9) | (12 << 5) | 23));
    if (volume::testing::enterFile(nameWords, fileSize, date) != 0) fault("enterFile failed to write");
    expectAllWritten("enterFile");
    writeAndReread(blocksDescribed, "enterFile");
  } else {
    // A refused allocation may still have split a segment; that change must be sound.
    writeAndReread(blocksDescribed, "allocateSpace");
  }

  // Delete: the list is rebuilt from memory and then written.
  const int entries = volume::testing::directoryState().entryCount;
  if (entries > 0 && volume::testing::deleteEntry(deleteIndex % entries) != 0) {
    writeAndReread(blocksDescribed, "deleteEntry");
  }

  // Enter a file at a typed range.
  const int at = volume::testing::enterFileAt("FUZZ.DAT", atStart, atSize);
  if (at == 1) fault("enterFileAt failed to write");
  if (at == 0) expectAllWritten("enterFileAt");
  writeAndReread(blocksDescribed, "enterFileAt");
  return 0;
}
