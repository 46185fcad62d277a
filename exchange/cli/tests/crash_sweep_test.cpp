// Every change of a volume, cut short at every one of its writes: by a kill (the writes
// before it arrived, none after) and by a power loss (of the writes since the last flush,
// any may be missing). Each volume left behind must read, pass `rt11 check` and the outside
// RT-11 tool, and hold every file it held before, whole; a file being entered may be
// missing, a deletion may not have happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "directory_scan.h"
#include "file_transfer.h"
#include "peer.h"
#include "volume.h"

namespace clitest {
namespace {

using volume::BlockDevice;
using volume::FileName;
using volume::IoResult;
using volume::kBlockBytes;

// A device in memory that keeps every write and flush in order, so that any prefix (a
// kill) or any choice among the unflushed writes (a power loss) can be laid over the
// starting image afterwards.
class RecordingDevice final : public BlockDevice {
 public:
  struct Write {
    uint32_t first = 0;
    std::string data;  // empty: a flush
  };
  explicit RecordingDevice(std::string bytes) : bytes_(std::move(bytes)) {}
  uint32_t blockCount() const override { return uint32_t(bytes_.size() / kBlockBytes); }
  IoResult read(uint32_t first, uint32_t count, void* data) override {
    if (uint64_t(first) + count > blockCount()) return IoResult::kOutOfRange;
    std::memcpy(data, bytes_.data() + size_t(first) * kBlockBytes, size_t(count) * kBlockBytes);
    return IoResult::kOk;
  }
  IoResult write(uint32_t first, uint32_t count, const void* data) override {
    if (uint64_t(first) + count > blockCount()) return IoResult::kOutOfRange;
    const auto* p = static_cast<const char*>(data);
    std::memcpy(bytes_.data() + size_t(first) * kBlockBytes, p, size_t(count) * kBlockBytes);
    log_.push_back({first, std::string(p, size_t(count) * kBlockBytes)});
    return IoResult::kOk;
  }
  IoResult flush() override {
    log_.push_back({});
    return IoResult::kOk;
  }
  const std::vector<Write>& log() const { return log_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::vector<Write> log_;
};

// Name -> the contents of every permanent file of that name (two after a replacement cut
// short), each its blocks as bytes.
using Files = std::map<std::string, std::vector<std::string>>;

std::optional<Files> filesOf(const std::string& bytes) {
  RecordingDevice device(bytes);
  volume::Volume v(device);
  const volume::DirectoryResult r = v.read();
  if (r != volume::kDirectoryExact && r != volume::kDirectoryUnderused) return std::nullopt;
  Files files;
  for (const volume::Entry& e : v.list()) {
    if (!e.isFile()) continue;
    std::string data(size_t(e.length) * kBlockBytes, '\0');
    if (v.readBlocks(e.start, e.length, data.data()) != IoResult::kOk) return std::nullopt;
    files[e.name.text()].push_back(data);
  }
  return files;
}

bool holds(const Files& files, const std::string& name, const std::string& data) {
  const auto it = files.find(name);
  return it != files.end() &&
         std::find(it->second.begin(), it->second.end(), data) != it->second.end();
}

std::string blockOf(char fill, uint32_t blocks) {
  return std::string(size_t(blocks) * kBlockBytes, fill);
}

// A 2000-block volume of four segments whose files fill segment 1 and 2 to the last
// entry: the next file entered splits segment 2 into 3.
struct Start {
  std::string bytes;
  std::map<std::string, std::string> files;  // name -> contents
};

// Segment 2 is in the chain and holds as many entries as a segment can (72 of 7 words).
bool segmentTwoFull(BlockDevice& device) {
  const auto stored = volume::scanStoredDirectory(device);
  if (!stored) return false;
  return std::count_if(stored->begin(), stored->end(),
                       [](const volume::StoredEntry& e) { return e.segment == 2; }) == 72;
}

Start crowdedVolume() {
  volume::MemoryDevice memory(2000);
  EXPECT_EQ(volume::initialiseVolume(memory, 4), IoResult::kOk);
  volume::Volume v(memory);
  EXPECT_EQ(v.read(), volume::kDirectoryExact);
  Start start;
  for (int k = 0; k < 200; ++k) {
    const std::string name = "F" + std::to_string(k) + ".DAT";
    const std::string data = blockOf(char('A' + k % 26), 1 + k % 3);
    const volume::Allocation a = v.allocate(FileName::parse(name), uint32_t(data.size() / kBlockBytes));
    EXPECT_TRUE(a.ok());
    EXPECT_EQ(v.writeBlocks(a.start, uint32_t(data.size() / kBlockBytes), data.data()), IoResult::kOk);
    EXPECT_EQ(v.enter(a, uint32_t(data.size() / kBlockBytes), 0), volume::ChangeResult::kDone);
    start.files[name] = data;
    EXPECT_EQ(v.commit(), IoResult::kOk);
    if (segmentTwoFull(memory)) break;
  }
  EXPECT_EQ(v.shape().segmentsInUse, 2);
  EXPECT_TRUE(segmentTwoFull(memory));
  start.bytes.assign(memory.bytes().begin(), memory.bytes().end());
  return start;
}

// The volumes a cut-short run can leave: for every write, the writes before it (a kill),
// and, since the last flush before it, each single one of those missing or each alone (a
// power loss; every choice when there are few).
std::vector<std::string> leftBehind(const std::string& base, const std::vector<RecordingDevice::Write>& log) {
  std::vector<std::string> out;
  std::vector<size_t> writes;
  for (size_t k = 0; k < log.size(); ++k)
    if (!log[k].data.empty()) writes.push_back(k);
  auto lay = [&](const std::vector<bool>& take, size_t upTo) {
    std::string bytes = base;
    for (size_t k = 0; k < upTo; ++k)
      if (!log[k].data.empty() && take[k])
        std::memcpy(bytes.data() + size_t(log[k].first) * kBlockBytes, log[k].data.data(),
                    log[k].data.size());
    out.push_back(std::move(bytes));
  };
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    if (cut < log.size() && log[cut].data.empty()) continue;
    size_t flushed = 0;  // writes before this index are durable
    for (size_t k = 0; k < cut; ++k)
      if (log[k].data.empty()) flushed = k + 1;
    std::vector<size_t> open;
    for (size_t k = flushed; k < cut; ++k) open.push_back(k);
    std::vector<bool> all(log.size(), true);
    lay(all, cut);
    if (open.size() <= 8) {
      for (unsigned mask = 0; mask + 1 < (1u << open.size()); ++mask) {
        std::vector<bool> take(log.size(), true);
        for (size_t j = 0; j < open.size(); ++j) take[open[j]] = (mask >> j) & 1;
        lay(take, cut);
      }
    } else {
      for (size_t j : open) {
        std::vector<bool> take(log.size(), true);
        take[j] = false;
        lay(take, cut);
      }
    }
  }
  return out;
}

struct Operation {
  std::string what;
  // Runs the change on the volume; false when it failed (it must not).
  std::function<bool(volume::Volume&, const kittest::ScratchFolder&)> run;
  // Whether what a cut-short run left is allowed, given the files before.
  std::function<bool(const Files&, const std::map<std::string, std::string>&)> allowed;
  // The files when the run finished.
  std::function<bool(const Files&, const std::map<std::string, std::string>&)> finished;
};

// Every file that was there is there whole, but for the names the operation may change.
bool othersWhole(const Files& now, const std::map<std::string, std::string>& before,
                 const std::set<std::string>& touched) {
  for (const auto& [name, data] : before)
    if (!touched.count(name) && !holds(now, name, data)) return false;
  return true;
}

class CrashSweep : public ::testing::Test {
 protected:
  void sweep(const Operation& op) {
    SCOPED_TRACE(op.what);
    const Start start = crowdedVolume();
    RecordingDevice device(start.bytes);
    {
      volume::Volume v(device);
      ASSERT_EQ(v.read(), volume::kDirectoryExact);
      ASSERT_TRUE(op.run(v, dir_));
    }
    const std::optional<Files> done = filesOf(device.bytes());
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(op.finished(*done, start.files));

    std::set<std::string> tried;
    int checkedOutside = 0;
    for (const std::string& left : leftBehind(start.bytes, device.log())) {
      if (!tried.insert(left).second) continue;
      const std::optional<Files> files = filesOf(left);
      ASSERT_TRUE(files.has_value()) << "a volume left behind does not read";
      EXPECT_TRUE(op.allowed(*files, start.files)) << "a file was lost";
      // The programs on each distinct volume the directory writes leave.
      const fs::path image = dir_ / "left.dsk";
      writeFile(image, left);
      const ProgramRun check = rt11({"check", image.string()});
      EXPECT_EQ(check.status, 0) << check.out << check.err;
      if (peerReady_) {
        const PeerListing peer = peerListing(image);
        ASSERT_TRUE(peer.mounted) << peer.text;
        std::map<std::string, int> peerFiles, ours;
        for (const ListedRow& r : peer.rows)
          if (r.kind == ListedRow::Kind::kFile) ++peerFiles[r.name];
        for (const auto& [name, copies] : *files) ours[name] = int(copies.size());
        EXPECT_EQ(peerFiles, ours) << peer.text;
      }
      ++checkedOutside;
    }
    EXPECT_GT(checkedOutside, 2);
  }

  void SetUp() override {
    peerReady_ = peerTool().has_value() && peerCanRun();
    if (!peerReady_ && std::getenv("CI") != nullptr)
      FAIL() << "the outside RT-11 tool is needed under CI";
  }

  fs::path hostFile(const std::string& name, const std::string& data) {
    const fs::path p = dir_ / name;
    writeFile(p, data);
    return p;
  }

  kittest::ScratchFolder dir_{"crash-sweep"};
  bool peerReady_ = false;
};

volume::CopyBuffer buffer() {
  static std::vector<uint8_t> bytes(size_t(16) * kBlockBytes);
  return volume::CopyBuffer{bytes.data(), 16};
}

TEST_F(CrashSweep, PutOfAGroupThatSplitsASegmentAndReplacesFiles) {
  const std::string fresh = blockOf('n', 3), replacing = blockOf('r', 2), second = blockOf('s', 1);
  sweep({"put",
         [&](volume::Volume& v, const kittest::ScratchFolder&) {
           std::vector<volume::HostSource> sources{
               {hostFile("new.txt", fresh).string(), FileName::parse("NEW.TXT"), fresh.size()},
               {hostFile("f1.dat", replacing).string(), FileName::parse("F1.DAT"), replacing.size()},
               {hostFile("f100.dat", second).string(), FileName::parse("F100.DAT"), second.size()}};
           return volume::copyGroupToVolume(v, sources, buffer()).result == volume::CopyResult::kDone;
         },
         [&](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F1.DAT", "F100.DAT"}) &&
                  (holds(now, "F1.DAT", before.at("F1.DAT")) || holds(now, "F1.DAT", replacing)) &&
                  (holds(now, "F100.DAT", before.at("F100.DAT")) || holds(now, "F100.DAT", second)) &&
                  (!now.count("NEW.TXT") || holds(now, "NEW.TXT", fresh));
         },
         [&](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F1.DAT", "F100.DAT"}) && holds(now, "NEW.TXT", fresh) &&
                  now.at("F1.DAT") == std::vector<std::string>{replacing} &&
                  now.at("F100.DAT") == std::vector<std::string>{second} &&
                  now.size() == before.size() + 1;
         }});
}

TEST_F(CrashSweep, CopyOfOneFileReplacingAnother) {
  const std::string data = blockOf('k', 4);
  sweep({"copy in, replacing",
         [&](volume::Volume& v, const kittest::ScratchFolder&) {
           const fs::path p = hostFile("f2.dat", data);
           const volume::Allocation plan = volume::planCopyToVolume(v, FileName::parse("F2.DAT"), data.size());
           return plan.result == volume::AllocationResult::kRoomReplacing &&
                  volume::copyToVolume(v, plan, p.string(), data.size(), buffer()) ==
                      volume::CopyResult::kDone;
         },
         [&](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F2.DAT"}) &&
                  (holds(now, "F2.DAT", before.at("F2.DAT")) || holds(now, "F2.DAT", data));
         },
         [&](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F2.DAT"}) &&
                  now.at("F2.DAT") == std::vector<std::string>{data} && now.size() == before.size();
         }});
}

TEST_F(CrashSweep, RemoveOfFilesInTwoSegments) {
  sweep({"rm",
         [](volume::Volume& v, const kittest::ScratchFolder&) {
           return v.remove(FileName::parse("F3.DAT")) == volume::ChangeResult::kDone &&
                  v.remove(FileName::parse("F90.DAT")) == volume::ChangeResult::kDone &&
                  v.commit() == IoResult::kOk;
         },
         [](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F3.DAT", "F90.DAT"});
         },
         [](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F3.DAT", "F90.DAT"}) && !now.count("F3.DAT") &&
                  !now.count("F90.DAT") && now.size() == before.size() - 2;
         }});
}

TEST_F(CrashSweep, RenameAndAFileEnteredForBlocksThatSplitsASegment) {
  sweep({"rename and enter at",
         [](volume::Volume& v, const kittest::ScratchFolder&) {
           const volume::Entry last = v.list().back();
           return v.rename(FileName::parse("F4.DAT"), FileName::parse("$RENAM.DAT")) ==
                      volume::ChangeResult::kDone &&
                  v.commit() == IoResult::kOk &&
                  v.enterAt(FileName::parse("AT.DAT"), last.start + 5, 7, 0) ==
                      volume::ChangeResult::kDone &&
                  v.commit() == IoResult::kOk;
         },
         [](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F4.DAT"}) &&
                  (holds(now, "F4.DAT", before.at("F4.DAT")) ||
                   holds(now, "$RENAM.DAT", before.at("F4.DAT")));
         },
         [](const Files& now, const auto& before) {
           return othersWhole(now, before, {"F4.DAT"}) && holds(now, "$RENAM.DAT", before.at("F4.DAT")) &&
                  now.count("AT.DAT") && !now.count("F4.DAT");
         }});
}

}  // namespace
}  // namespace clitest
