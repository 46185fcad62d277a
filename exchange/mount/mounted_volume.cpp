#include "mounted_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "file_transfer.h"
#include "mount_names.h"

namespace mount {

using volume::ChangeResult;
using volume::Entry;
using volume::FileName;
using volume::IoResult;
using volume::kBlockBytes;

// A file some handle holds open.
struct MountedVolume::Node {
  FileName name;
  // The whole contents once loaded: always for a file with changes, and for one removed
  // while open (its blocks may be given to another file).
  std::optional<std::vector<char>> data;
  bool changed = false;   // data is not what the volume holds (or the file is new)
  bool created = false;   // not on the volume yet
  bool removed = false;   // removed or replaced while open: its changes go nowhere
  std::optional<uint16_t> date;  // set while open; else changes are dated today
  int handles = 0;
  // Where the volume holds the file as loaded (blocks), and the first byte changed since:
  // what lies below it is the file's own, so the file may stay where it is.
  std::optional<Entry> base;
  uint64_t firstChanged = UINT64_MAX;
  void changedFrom(uint64_t offset) { firstChanged = std::min(firstChanged, offset); }
};

namespace {

uint64_t blocksOf(uint64_t bytes) { return (bytes + kBlockBytes - 1) / kBlockBytes; }

// The largest empty area.
uint32_t largestArea(const volume::Volume& v) {
  uint32_t most = 0;
  for (const Entry& e : v.list())
    if (e.isEmpty()) most = std::max(most, e.length);
  return most;
}

std::optional<FileName> parsed(std::string_view name) { return rt11NameOf(name); }

// Blocks moved at a time between the volume and a file's contents.
constexpr uint32_t kRunBlocks = 64;

}  // namespace

MountedVolume::MountedVolume(volume::Volume& volume, bool readOnly,
                             std::function<int64_t()> now)
    : volume_(volume), readOnly_(readOnly || volume.changesRefused()), now_(std::move(now)) {
  if (!now_) now_ = [] { return int64_t(std::time(nullptr)); };
}

MountedVolume::~MountedVolume() = default;

uint16_t MountedVolume::today() const { return volume::rt11DateOfHostTime(now_()); }

std::shared_ptr<MountedVolume::Node> MountedVolume::liveNode(const FileName& name) const {
  auto it = nodes_.find(name.words);
  return it == nodes_.end() ? nullptr : it->second;
}

MountedVolume::Node* MountedVolume::nodeOf(Handle handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

FileAttributes MountedVolume::attributesOf(const Node& node) const {
  FileAttributes a;
  a.name = hostNameOf(node.name);
  if (node.created || node.changed || node.removed) {
    a.bytes = node.data->size();
    a.modified = volume::hostTimeOfRt11Date(node.date ? *node.date : today());
    a.readOnly = readOnly_;
    return a;
  }
  if (const std::optional<Entry> e = volume_.find(node.name)) {
    a.bytes = uint64_t(e->length) * kBlockBytes;
    a.modified = volume::hostTimeOfRt11Date(e->date);
    a.readOnly = readOnly_ || e->isProtected();
  }
  return a;
}

std::vector<FileAttributes> MountedVolume::list() const {
  std::vector<FileAttributes> out;
  for (const Entry& e : volume_.list()) {
    if (!e.isFile()) continue;
    if (const auto node = liveNode(e.name)) {
      out.push_back(attributesOf(*node));
      continue;
    }
    FileAttributes a;
    a.name = hostNameOf(e.name);
    a.bytes = uint64_t(e.length) * kBlockBytes;
    a.modified = volume::hostTimeOfRt11Date(e.date);
    a.readOnly = readOnly_ || e.isProtected();
    out.push_back(a);
  }
  for (const auto& [key, node] : nodes_)
    if (node->created) out.push_back(attributesOf(*node));
  return out;
}

int MountedVolume::attributes(std::string_view name, FileAttributes* out) const {
  const std::optional<FileName> n = parsed(name);
  if (!n) return -ENOENT;
  if (const auto node = liveNode(*n)) {
    *out = attributesOf(*node);
    return 0;
  }
  const std::optional<Entry> e = volume_.find(*n);
  if (!e) return -ENOENT;
  out->name = hostNameOf(e->name);
  out->bytes = uint64_t(e->length) * kBlockBytes;
  out->modified = volume::hostTimeOfRt11Date(e->date);
  out->readOnly = readOnly_ || e->isProtected();
  return 0;
}

int MountedVolume::attributes(Handle handle, FileAttributes* out) const {
  const Node* node = nodeOf(handle);
  if (!node) return -EBADF;
  *out = attributesOf(*node);
  return 0;
}

// 0 when the file of that name may be changed (or does not exist): -EROFS on a read-only
// mount, -EACCES for a protected file.
int MountedVolume::refuseChange(const FileName& name) const {
  if (readOnly_) return -EROFS;
  const std::optional<Entry> e = volume_.find(name);
  if (e && e->isProtected()) return -EACCES;
  return 0;
}

int MountedVolume::openNode(const FileName& name, bool truncate, Handle* handle) {
  std::shared_ptr<Node> node = liveNode(name);
  if (!node) {
    node = std::make_shared<Node>();
    node->name = name;
    node->created = !volume_.find(name).has_value();
    node->changed = node->created;
    if (node->created) node->data.emplace();
    nodes_[name.words] = node;
  }
  if (truncate) {
    if (!node->data || !node->data->empty() || !node->changed) {
      if (!node->base) node->base = volume_.find(name);
      node->data.emplace();
      node->changed = true;
      node->changedFrom(0);
    }
  }
  ++node->handles;
  *handle = nextHandle_++;
  handles_[*handle] = node;
  return 0;
}

int MountedVolume::open(std::string_view name, bool forWriting, bool truncate, Handle* handle) {
  const std::optional<FileName> n = parsed(name);
  if (!n) return -ENOENT;
  if (!liveNode(*n) && !volume_.find(*n)) return -ENOENT;
  if (forWriting || truncate)
    if (const int r = refuseChange(*n); r != 0) return r;
  return openNode(*n, truncate, handle);
}

int MountedVolume::create(std::string_view name, Handle* handle) {
  const std::optional<FileName> n = parsed(name);
  if (!n) return -EINVAL;
  if (const int r = refuseChange(*n); r != 0) return r;
  return openNode(*n, true, handle);
}

// Reads the file's blocks into the node (once).
int MountedVolume::load(Node& node) {
  if (node.data) return 0;
  const std::optional<Entry> e = volume_.find(node.name);
  if (!e) return -EIO;
  std::vector<char> data(size_t(e->length) * kBlockBytes);
  for (uint32_t done = 0; done < e->length; done += kRunBlocks) {
    const uint32_t run = std::min(kRunBlocks, e->length - done);
    if (volume_.readBlocks(e->start + done, run, data.data() + size_t(done) * kBlockBytes) !=
        IoResult::kOk)
      return -EIO;
  }
  node.data = std::move(data);
  node.base = e;
  return 0;
}

// A file about to leave the volume while handles hold it: its contents and date are kept
// in the node.
int MountedVolume::keepContents(Node& node) {
  if (node.changed) return 0;
  if (!node.date)
    if (const std::optional<Entry> e = volume_.find(node.name)) node.date = e->date;
  return load(node);
}

long MountedVolume::read(Handle handle, uint64_t offset, size_t size, char* out) {
  Node* node = nodeOf(handle);
  if (!node) return -EBADF;
  if (node->data) {
    const std::vector<char>& d = *node->data;
    if (offset >= d.size()) return 0;
    const size_t n = size_t(std::min<uint64_t>(size, d.size() - offset));
    std::memcpy(out, d.data() + offset, n);
    return long(n);
  }
  const std::optional<Entry> e = volume_.find(node->name);
  if (!e) return -EIO;
  const uint64_t bytes = uint64_t(e->length) * kBlockBytes;
  if (offset >= bytes) return 0;
  const size_t n = size_t(std::min<uint64_t>(size, bytes - offset));
  // Whole blocks through a buffer, the wanted bytes out of it.
  const uint32_t first = uint32_t(offset / kBlockBytes);
  const uint32_t last = uint32_t((offset + n - 1) / kBlockBytes);
  std::vector<char> blocks(size_t(last - first + 1) * kBlockBytes);
  if (volume_.readBlocks(e->start + first, last - first + 1, blocks.data()) != IoResult::kOk)
    return -EIO;
  std::memcpy(out, blocks.data() + (offset - uint64_t(first) * kBlockBytes), n);
  return long(n);
}

// The blocks a file of `blocks` blocks needs beyond what it has, where it is, when it stays
// there: nullopt when it cannot stay (something below its end changed, or its area moved).
std::optional<uint32_t> MountedVolume::growthInPlace(const Node& node, uint32_t blocks) const {
  if (node.created || !node.base) return std::nullopt;
  const uint32_t had = node.base->length;
  if (node.firstChanged / kBlockBytes < std::min(had, blocks)) return std::nullopt;
  const std::optional<Entry> now = volume_.find(node.name);
  if (!now || now->start != node.base->start || now->length != had) return std::nullopt;
  return blocks > had ? blocks - had : 0;
}

// The empty area right after the file, in blocks (0 when a file or the end follows).
uint32_t MountedVolume::areaAfter(const FileName& name) const {
  const std::vector<Entry> entries = volume_.list();
  for (size_t k = 0; k + 1 < entries.size(); ++k)
    if (entries[k].isFile() && entries[k].name == name)
      return entries[k + 1].isEmpty() ? entries[k + 1].length : 0;
  return 0;
}

// 0 when contents of `bytes` bytes would find room when the node is written, in RT-11's
// way: where the file is, when only what lies past its old end changed and the empty area
// after it holds the growth; else in the largest empty area (the old blocks stay in use
// until then). -ENOSPC when neither holds them, or more than a length word holds.
int MountedVolume::roomFor(const Node& node, uint64_t bytes) const {
  const uint64_t blocks = blocksOf(bytes);
  if (blocks > volume::kMaxVolumeBlocks) return -ENOSPC;
  if (const std::optional<uint32_t> more = growthInPlace(node, uint32_t(blocks)))
    if (*more == 0 || *more <= areaAfter(node.name)) return 0;
  if (blocks > largestArea(volume_)) return -ENOSPC;
  return 0;
}

long MountedVolume::write(Handle handle, uint64_t offset, const char* data, size_t size) {
  Node* node = nodeOf(handle);
  if (!node) return -EBADF;
  if (readOnly_) return -EROFS;
  if (const int r = load(*node); r != 0) return r;
  std::vector<char>& d = *node->data;
  const uint64_t end = offset + size;
  const uint64_t wasFirst = node->firstChanged;
  node->changedFrom(std::min<uint64_t>(offset, d.size()));
  if (end > d.size() || node->firstChanged != wasFirst || !node->changed)
    if (const int r = roomFor(*node, std::max<uint64_t>(end, d.size())); r != 0) {
      node->firstChanged = wasFirst;
      return r;
    }
  if (end > d.size()) d.resize(size_t(end), 0);
  std::memcpy(d.data() + offset, data, size);
  node->changed = true;
  return long(size);
}

int MountedVolume::truncate(Handle handle, uint64_t bytes) {
  Node* node = nodeOf(handle);
  if (!node) return -EBADF;
  if (readOnly_) return -EROFS;
  if (const int r = load(*node); r != 0) return r;
  const uint64_t wasFirst = node->firstChanged;
  node->changedFrom(std::min<uint64_t>(bytes, node->data->size()));
  if (const int r = roomFor(*node, bytes); r != 0) {
    node->firstChanged = wasFirst;
    return r;
  }
  node->data->resize(size_t(bytes), 0);
  node->changed = true;
  return 0;
}

int MountedVolume::truncate(std::string_view name, uint64_t bytes) {
  Handle handle = 0;
  if (const int r = open(name, true, false, &handle); r != 0) return r;
  int r = truncate(handle, bytes);
  const int released = release(handle);
  return r != 0 ? r : released;
}

// After a failed change the directory is read again, so that nothing of it stays in memory
// half made.
int MountedVolume::failChange(int error) {
  (void)volume_.read();
  return error;
}

int MountedVolume::writeNode(Node& node) {
  if (!node.changed || node.removed) return 0;
  const uint64_t blocks64 = blocksOf(node.data->size());
  if (blocks64 > volume::kMaxVolumeBlocks) return -ENOSPC;
  const uint32_t blocks = uint32_t(blocks64);
  const uint16_t date = node.date ? *node.date : today();
  if (const int r = writeInPlace(node, blocks, date); r <= 0) return r;
  // The largest empty area, as RT-11 gives a new file; the old file keeps its blocks until
  // the directory is written.
  const volume::Allocation a = volume_.allocate(node.name, volume::Volume::kLargestArea);
  switch (a.result) {
    case volume::AllocationResult::kRoom:
    case volume::AllocationResult::kRoomReplacing: break;
    case volume::AllocationResult::kProtected: return failChange(-EACCES);
    case volume::AllocationResult::kWriteProtected: return failChange(-EROFS);
    case volume::AllocationResult::kRefused: return failChange(-EIO);
    case volume::AllocationResult::kNoRoom: return failChange(-ENOSPC);
  }
  if (a.size < blocks) return failChange(-ENOSPC);
  if (const int r = writeContents(node, 0, blocks, a.start); r != 0) return failChange(r);
  if (volume_.enter(a, blocks, date) != ChangeResult::kDone) return failChange(-EIO);
  if (volume_.commit() != IoResult::kOk) return failChange(-EIO);
  written(node, blocks);
  return 0;
}

// The node's contents are what the volume holds now.
void MountedVolume::written(Node& node, uint32_t blocks) {
  node.changed = false;
  node.created = false;
  node.date.reset();
  node.base = volume_.find(node.name);
  node.firstChanged = UINT64_MAX;
  // The contents stay as the volume now holds them: whole blocks.
  node.data->resize(size_t(blocks) * kBlockBytes, 0);
}

// Blocks [from, to) of the node's contents to the volume from block `at` on.
int MountedVolume::writeContents(const Node& node, uint32_t from, uint32_t to, uint32_t at) {
  std::vector<char> run(size_t(kRunBlocks) * kBlockBytes);
  for (uint32_t done = from; done < to; done += kRunBlocks) {
    const uint32_t n = std::min(kRunBlocks, to - done);
    const size_t first = size_t(done) * kBlockBytes;
    const size_t have =
        first < node.data->size() ? std::min(node.data->size() - first, size_t(n) * kBlockBytes) : 0;
    std::memcpy(run.data(), node.data->data() + first, have);
    std::memset(run.data() + have, 0, size_t(n) * kBlockBytes - have);
    if (volume_.writeBlocks(at + (done - from), n, run.data()) != IoResult::kOk) return -EIO;
  }
  return 0;
}

// A file whose blocks below its new end are unchanged keeps its place: the blocks it grows
// by go into the empty area after it, then its entry takes the new length (one directory
// change; the blocks past the old end were free until then). 0 done, an error, or 1 when
// it cannot stay where it is (the volume is as it was).
int MountedVolume::writeInPlace(Node& node, uint32_t blocks, uint16_t date) {
  const std::optional<uint32_t> more = growthInPlace(node, blocks);
  if (!more || (*more > 0 && *more > areaAfter(node.name))) return 1;
  const uint32_t start = node.base->start;
  const uint32_t had = node.base->length;
  if (blocks > had)
    if (const int r = writeContents(node, had, blocks, start + had); r != 0) return failChange(r);
  if (volume_.remove(node.name) != ChangeResult::kDone ||
      volume_.enterAt(node.name, start, blocks, date) != ChangeResult::kDone) {
    (void)volume_.read();  // not in one area (a segment ends between them): it moves instead
    return 1;
  }
  if (volume_.commit() != IoResult::kOk) return failChange(-EIO);
  written(node, blocks);
  return 0;
}

int MountedVolume::flush(Handle handle) {
  Node* node = nodeOf(handle);
  if (!node) return -EBADF;
  return writeNode(*node);
}

int MountedVolume::release(Handle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return -EBADF;
  const std::shared_ptr<Node> node = it->second;
  handles_.erase(it);
  const int r = writeNode(*node);
  if (--node->handles == 0 && !node->removed) nodes_.erase(node->name.words);
  return r;
}

int MountedVolume::rename(std::string_view from, std::string_view to) {
  const std::optional<FileName> source = parsed(from);
  if (!source) return -ENOENT;
  const std::optional<FileName> target = parsed(to);
  if (!target) return -EINVAL;
  const std::shared_ptr<Node> moving = liveNode(*source);
  if (!moving && !volume_.find(*source)) return -ENOENT;
  if (const int r = refuseChange(*source); r != 0) return r;
  if (const int r = refuseChange(*target); r != 0) return r;
  if (*source == *target) return 0;
  // The file goes under its new name as it is now: its changes are written first.
  if (moving)
    if (const int r = writeNode(*moving); r != 0) return r;
  const std::shared_ptr<Node> replaced = liveNode(*target);
  if (replaced && !replaced->created)
    if (const int r = keepContents(*replaced); r != 0) return r;
  if (volume_.find(*target) && volume_.remove(*target) != ChangeResult::kDone)
    return failChange(-EIO);
  if (volume_.rename(*source, *target) != ChangeResult::kDone) return failChange(-EIO);
  if (volume_.commit() != IoResult::kOk) return failChange(-EIO);
  if (replaced) {
    replaced->removed = true;
    nodes_.erase(target->words);
  }
  if (moving) {
    nodes_.erase(source->words);
    moving->name = *target;
    nodes_[target->words] = moving;
  }
  return 0;
}

int MountedVolume::remove(std::string_view name) {
  const std::optional<FileName> n = parsed(name);
  if (!n) return -ENOENT;
  const std::shared_ptr<Node> node = liveNode(*n);
  const bool onVolume = volume_.find(*n).has_value();
  if (!node && !onVolume) return -ENOENT;
  if (const int r = refuseChange(*n); r != 0) return r;
  // Handles still open keep reading what the file held.
  if (node && onVolume)
    if (const int r = keepContents(*node); r != 0) return r;
  if (onVolume) {
    if (volume_.remove(*n) != ChangeResult::kDone) return failChange(-EIO);
    if (volume_.commit() != IoResult::kOk) return failChange(-EIO);
  }
  if (node) {
    node->removed = true;
    nodes_.erase(n->words);
  }
  return 0;
}

// The file's date in the directory, written at once.
int MountedVolume::changeDate(const FileName& name, uint16_t date) {
  const std::optional<Entry> e = volume_.find(name);
  if (!e) return -ENOENT;
  if (e->date == date) return 0;
  if (volume_.setDate(name, date) != ChangeResult::kDone) return failChange(-EIO);
  if (volume_.commit() != IoResult::kOk) return failChange(-EIO);
  return 0;
}

int MountedVolume::setModified(std::string_view name, int64_t seconds) {
  const std::optional<FileName> n = parsed(name);
  if (!n) return -ENOENT;
  const std::shared_ptr<Node> node = liveNode(*n);
  if (!node && !volume_.find(*n)) return -ENOENT;
  if (const int r = refuseChange(*n); r != 0) return r;
  const uint16_t date = volume::rt11DateOfHostTime(seconds);
  if (node && node->changed) {
    node->date = date;
    return 0;
  }
  return changeDate(*n, date);
}

int MountedVolume::setModified(Handle handle, int64_t seconds) {
  Node* node = nodeOf(handle);
  if (!node) return -EBADF;
  if (node->removed) {
    if (readOnly_) return -EROFS;
    node->date = volume::rt11DateOfHostTime(seconds);
    return 0;
  }
  return setModified(hostNameOf(node->name), seconds);
}

int MountedVolume::unsavedFiles() const {
  int n = 0;
  for (const auto& [key, node] : nodes_) n += node->changed ? 1 : 0;
  return n;
}

SpaceAttributes MountedVolume::space() const {
  SpaceAttributes s;
  s.blocks = volume_.capacity();
  const volume::Totals t = volume_.totals();
  s.freeBlocks = uint32_t(t.freeBlocks);
  s.files = uint32_t(t.files);
  s.largestFree = largestArea(volume_);
  return s;
}

}  // namespace mount
