#include "open_volume.h"

#include <chrono>
#include <string>
#include <thread>

#include "formats.h"
#include "report.h"
#include "selection.h"

namespace cli {

using volume::DirectoryResult;

std::string describeVerdict(DirectoryResult verdict) {
  switch (verdict) {
    case volume::kDirectoryExact: return "the directory describes the whole volume";
    case volume::kDirectoryUnderused: return "the directory describes fewer blocks than the volume";
    case volume::kDirectoryOverrun: return "the directory describes more blocks than the volume";
    case volume::kDirectoryOverrunWrapped:
      return "the directory describes more blocks than the volume, past block 65535";
    case volume::kDirectoryLoop: return "the directory's segments form a loop";
    case volume::kDirectoryBadSegmentCount: return "the directory's segment count is not 1 to 31";
    case volume::kDirectoryBadHighest: return "the directory's highest segment in use is wrong";
    case volume::kDirectoryBadFirstBlock:
      return "a directory segment does not start where the entries before it end";
    case volume::kDirectoryNoEnd: return "a directory segment has no end mark";
    case volume::kDirectoryBadLink: return "a directory segment links past the highest in use";
    case volume::kDirectoryBadExtraBytes: return "the directory's extra bytes per entry are wrong";
    case volume::kDirectoryReleaseRefused:
    case volume::kDirectoryNoMemory: return "not enough memory for the directory";
    case volume::kDirectoryReadError: return "the directory cannot be read";
  }
  return "the directory is not an RT-11 directory";
}

bool verdictAllowsChanges(DirectoryResult verdict) {
  return verdict == volume::kDirectoryExact || verdict == volume::kDirectoryUnderused;
}

// The test against kDirectoryOverrun depends on the order of the enumerators: verdicts placed
// before it are replaced, the others keep their more exact meaning. The replacement fails
// verdictAllowsChanges, so a wrapped directory can be read but not changed.
volume::DirectoryResult verdictOf(const volume::Volume& v, volume::DirectoryResult read) {
  if (v.accepted() && v.changesRefused() && read < volume::kDirectoryOverrun)
    return volume::kDirectoryOverrunWrapped;
  return read;
}

namespace {

// The other format of the image's size whose directory reads, when the size chose one that
// does not (a DZ image has an MZ image's size): " (it reads as DZ: --format DZup)" or "".
std::string otherFormatHint(const std::string& path, int chosen) {
  const std::optional<uint64_t> bytes = imageFileSize(path);
  if (!bytes) return {};
  // Formats are tried in table order and the first that reads is named. The size must match
  // exactly, and the image is opened for reading, so the search does not alter it.
  for (int code = 1; code <= volume::kFormatCount; ++code) {
    const volume::DiskFormat& f = volume::kDiskFormats[code];
    if (code == chosen || f.imageBytes != *bytes) continue;
    Image other;
    std::string why;
    if (!other.open(path, code, false, &why)) continue;
    volume::Volume v(other.device());
    if (!verdictAllowsChanges(verdictOf(v, v.read()))) continue;
    // The blank goes so that a name such as "DZ up" reaches --format as one word.
    std::string option = f.name;
    std::erase(option, ' ');
    return std::string(" (it reads as ") + f.name + ": --format " + option + ")";
  }
  return {};
}

}  // namespace

bool OpenVolume::lock(const Request& request, Use use) {
  using volume::ImageLock;
  using volume::LockResult;
  if (use == Use::kChange) {
    if (lock_.acquire(path_, ImageLock::Mode::kExclusive, request.wait) != LockResult::kBusy)
      return true;  // locked, or the file cannot be opened: opening the image tells why
    fail(path_, "in use by " + lock_.holder() + "; nothing is changed (--wait waits for it)");
    return false;
  }
  if (request.wait) {
    (void)lock_.acquire(path_, ImageLock::Mode::kShared, true);
    return true;
  }
  // A writer of rt11 or kova holds the image for a moment: wait for it, two seconds at
  // most. zq holds its units for its whole run: read at once.
  for (int tries = 0; tries < 40; ++tries) {
    if (lock_.acquire(path_, ImageLock::Mode::kShared) != LockResult::kBusy) return true;
    if (lock_.holder().rfind("zq ", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool OpenVolume::open(const Request& request, Use use) {
  path_ = request.image;
  if (!lock(request, use)) return false;
  std::string why;
  if (!image_.open(path_, request.format, use == Use::kChange, &why)) {
    fail(path_, why);
    return false;
  }
  volume_ = std::make_unique<volume::Volume>(image_.device());
  verdict_ = verdictOf(*volume_, volume_->read());
  if (!volume_->accepted()) {
    const std::string hint = request.format ? "" : otherFormatHint(path_, image_.format());
    if (verdict_ == volume::kDirectoryReadError) {
      fail(path_, "the directory cannot be read (is it an image of format " +
                      std::string(volume::kDiskFormats[image_.format()].name) + "?)" + hint);
    } else {
      fail(path_, "not an RT-11 volume: " + describeVerdict(verdict_) + hint);
    }
    return false;
  }
  if (use == Use::kChange && !verdictAllowsChanges(verdict_)) {
    fail(path_, describeVerdict(verdict_) + "; it is not changed");
    return false;
  }
  return true;
}

std::optional<std::vector<volume::Entry>> OpenVolume::pickFiles(
    const std::vector<std::string>& patterns) {
  std::vector<volume::Entry> files;
  std::vector<std::string> names;
  for (const volume::Entry& e : volume_->list()) {
    if (!e.isFile()) continue;
    // files and names grow together, so a position picked in names is also right in files.
    files.push_back(e);
    names.push_back(e.name.text());
  }
  const Selection s = selectByPatterns(names, patterns);
  // All patterns without a match are told before giving up, not just the first.
  for (const std::string& p : s.unmatched) fail(path_, p + ": no such file");
  if (!s.unmatched.empty()) return std::nullopt;
  std::vector<volume::Entry> picked;
  for (size_t k : s.picked) picked.push_back(files[k]);
  return picked;
}

}  // namespace cli
