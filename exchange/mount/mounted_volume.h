// An RT-11 volume seen as a folder of regular files: what a file-system mount asks of it
// (list, attributes, open, read, write, truncate, rename, remove, set the time, space), in
// host terms and without the mount machinery itself, so that every rule is testable on a
// volume in memory. Results are 0 (or a byte count) and negative errno values.
//
// How changes reach the volume:
//   - A file's new contents are held in memory while it is open. When it is closed
//     (flush or release) they reach the volume, and only then does the directory change,
//     in one commit. A process ended at any moment leaves each file as it was before or as
//     it was written, never a mixture:
//       - a file changed only past its old end (appended to, or cut at a block boundary)
//         stays where it is when the empty area after it holds the growth: the new blocks
//         go there, then its entry takes the new length;
//       - any other file (a new one, one changed inside, one that cannot grow in place)
//         goes into the largest empty area, as RT-11 places a new file; its entry then
//         points at the new blocks and the old ones become empty.
//   - A write that makes the new contents fit neither way fails with ENOSPC at once (the
//     old blocks stay in use until the commit).
//   - rename, remove and a date set on a closed file change the directory at once.
//   - A file still open when the mount ends (a signal, a lazy unmount) keeps the contents
//     it had at its last close: its later writes were never completed by a close.
// A file's size is its blocks × 512 on the volume; while it is open with changes, the
// bytes written so far.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volume.h"

namespace mount {

struct FileAttributes {
  std::string name;                  // the host name ("SWAP.SYS")
  uint64_t bytes = 0;
  std::optional<int64_t> modified;   // host time of the RT-11 date's midnight; none: undated
  bool readOnly = false;             // a protected file, or a read-only mount
};

struct SpaceAttributes {
  uint32_t blocks = 0;        // the volume's size
  uint32_t freeBlocks = 0;    // in empty areas
  uint32_t largestFree = 0;   // the largest empty area: the most a new file can hold
  uint32_t files = 0;
};

using Handle = uint64_t;

class MountedVolume {
 public:
  // The volume must have been read and accepted. `now` gives the host time new contents
  // are dated with (the day of it), for tests to pin.
  MountedVolume(volume::Volume& volume, bool readOnly,
                std::function<int64_t()> now = nullptr);
  ~MountedVolume();
  MountedVolume(const MountedVolume&) = delete;
  MountedVolume& operator=(const MountedVolume&) = delete;

  bool readOnly() const { return readOnly_; }

  // Every file in directory order, then files created and not yet closed.
  std::vector<FileAttributes> list() const;
  // -ENOENT for a name that is no file (names outside RT-11's rules too).
  int attributes(std::string_view name, FileAttributes* out) const;
  int attributes(Handle handle, FileAttributes* out) const;

  // Opens an existing file; `truncate` empties it (as O_TRUNC). -EROFS, -EACCES (protected),
  // -ENOENT.
  int open(std::string_view name, bool forWriting, bool truncate, Handle* handle);
  // Opens a new, empty file (an existing one is opened emptied). -EINVAL for a name outside
  // RT-11's rules.
  int create(std::string_view name, Handle* handle);
  // Bytes read (0 at the end) or -errno.
  long read(Handle handle, uint64_t offset, size_t size, char* out);
  // Bytes written or -errno (-ENOSPC: the new contents would not fit any empty area).
  long write(Handle handle, uint64_t offset, const char* data, size_t size);
  int truncate(Handle handle, uint64_t bytes);
  // A closed file: opened, cut or extended, and written at once.
  int truncate(std::string_view name, uint64_t bytes);
  // Writes the file's changes to the volume (a close, an fsync).
  int flush(Handle handle);
  // flush, then forgets the handle.
  int release(Handle handle);

  // Renames a file; a file of the new name is replaced (-EACCES when it is protected).
  int rename(std::string_view from, std::string_view to);
  int remove(std::string_view name);
  // Dates the file with the RT-11 day of a host time (outside 1972-2099: undated).
  int setModified(std::string_view name, int64_t seconds);
  int setModified(Handle handle, int64_t seconds);

  // Files open with changes not yet written (none after every handle is released).
  int unsavedFiles() const;
  SpaceAttributes space() const;

 private:
  struct Node;
  using NameKey = std::array<uint16_t, 3>;

  std::shared_ptr<Node> liveNode(const volume::FileName& name) const;
  Node* nodeOf(Handle handle) const;
  int openNode(const volume::FileName& name, bool truncate, Handle* handle);
  int refuseChange(const volume::FileName& name) const;
  int load(Node& node);
  std::optional<uint32_t> growthInPlace(const Node& node, uint32_t blocks) const;
  uint32_t areaAfter(const volume::FileName& name) const;
  int roomFor(const Node& node, uint64_t bytes) const;
  int writeInPlace(Node& node, uint32_t blocks, uint16_t date);
  int writeContents(const Node& node, uint32_t from, uint32_t to, uint32_t at);
  void written(Node& node, uint32_t blocks);
  int keepContents(Node& node);
  int writeNode(Node& node);
  int failChange(int error);
  int changeDate(const volume::FileName& name, uint16_t date);
  uint16_t today() const;
  FileAttributes attributesOf(const Node& node) const;

  volume::Volume& volume_;
  bool readOnly_;
  std::function<int64_t()> now_;
  std::map<NameKey, std::shared_ptr<Node>> nodes_;     // open files by name
  std::map<Handle, std::shared_ptr<Node>> handles_;
  Handle nextHandle_ = 1;
};

}  // namespace mount
