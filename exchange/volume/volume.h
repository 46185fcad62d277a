// An RT-11 volume on a block device. The volume owns its directory: it reads it, lists its
// entries as values, finds, removes and enters files in memory, and writes the changed
// segments when committed. Several volumes can be open at once; nothing is shared.
//
//   Volume volume(device);
//   if (volume.read() > kDirectoryOverrunWrapped) ...        // not a usable directory
//   Allocation a = volume.allocate(FileName::parse("NEW.TXT"), 12);
//   if (a.result == AllocationResult::kNoRoom) ...
//   write the file's blocks from a.start on; only when all are written:
//   (void)volume.enter(a, 12, date); if (volume.commit() != IoResult::kOk) ...
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "block_device.h"
#include "directory_values.h"

namespace volume {

struct DirectoryState;

// A file name as its three Radix-50 words (name, name, type).
struct FileName {
  std::array<uint16_t, 3> words{};

  // By the RT-11 rules of typed names: name and type cut to six and three characters,
  // lower case taken as upper. *proper (if given) is false for a name RT-11 does not
  // accept (a blank inside, a character Radix-50 names may not hold); the words are made
  // in either case, what cannot be held becoming blanks.
  static FileName parse(std::string_view text, bool* proper = nullptr);
  // "SWAP.SYS": the name without blanks; a name without type keeps its full stop ("A.").
  std::string text() const;
  // "SWAP  .SYS": ten characters, blanks kept.
  std::string padded() const;
  bool operator==(const FileName&) const = default;
};

// One directory entry, in chain order. Tentative entries read as empty areas.
struct Entry {
  int index = 0;        // position in list()
  uint16_t status = 0;  // the status word
  FileName name;        // blank for an empty area
  uint32_t start = 0;   // first block
  uint32_t length = 0;  // blocks
  uint16_t date = 0;    // RT-11 date word (0: none)

  bool isFile() const { return (status & kStatusPermanent) != 0; }
  bool isEmpty() const { return !isFile(); }
  bool isProtected() const { return (status & 0100000) != 0; }
};

struct Totals {
  int files = 0;       // permanent files
  int usedBlocks = 0;  // their blocks
  int freeBlocks = 0;  // empty areas
  int entries = 0;     // every entry
};

enum class [[nodiscard]] AllocationResult : uint8_t {
  kRoom = 0,        // an empty area takes the file
  kRoomReplacing,   // the same, and a file of that name exists: entering replaces it
  kNoRoom,          // no empty area is large enough (or the directory is full)
  kRefused,         // no accepted directory, or one that must not change
  kProtected,       // a protected file of that name is there: it is never replaced
  kWriteProtected,  // the device cannot be written
};

// What allocate chose. Hand it to enter once the file's blocks are written.
struct Allocation {
  AllocationResult result = AllocationResult::kRefused;
  FileName name;
  uint32_t blocks = 0;  // what was asked for (kLargestArea: the largest area)
  uint32_t start = 0;   // the chosen area's first block
  uint32_t size = 0;    // and its whole length
  EntryPlace place;    // the directory's own record of the area
  bool ok() const {
    return result == AllocationResult::kRoom || result == AllocationResult::kRoomReplacing;
  }
};

enum class [[nodiscard]] ChangeResult : uint8_t {
  kDone = 0,
  kNotFound,   // no file of that name
  kNoRoom,     // not inside one empty area, or the directory is full
  kRefused,    // no accepted directory, one that must not change (changesRefused), or
               // the allocation no longer fits the directory
  kBadName,    // not a proper RT-11 name
  kExists,     // a file of the new name exists
  kProtected,  // the file is protected: it is neither removed, replaced nor renamed
  kWriteProtected,  // the device cannot be written
};

// What squeeze did. The whole plan is made before anything is written, and refused
// (kTooManyEntries, kBlocked) with nothing written when it cannot be carried out safely.
// It is then carried out in steps: each file's blocks are copied to free blocks below it,
// then the directory is written naming the new place, as a new chain of segments beside
// the one in use that segment 1's write alone puts in its place; so an interruption at any
// point leaves a volume whose every file is whole where its entry says.
struct SqueezeOutcome {
  enum class Result : uint8_t {
    kDone = 0,
    kRefused,          // no accepted directory, or one whose changes are refused
    kTooManyEntries,   // the volume's segments cannot hold a second chain beside the first
    kBlocked,          // `file` cannot pass through any free area large enough
    kReadError,        // a block of `file` did not read (its entry is where it was)
    kWriteError,       // a block did not write (`file`'s entry is where it was)
    kDirectoryWriteError,  // a directory write failed (the volume is as the last one left it)
  } result = Result::kRefused;
  FileName file;          // the file kBlocked, kReadError or kWriteError concern
  uint32_t fileBlocks = 0;
  int moves = 0;  // files moved (one that passes through a later area counts twice)
  int directoryWrites = 0;
  bool ok() const { return result == Result::kDone; }
};

class Volume {
 public:
  static constexpr uint32_t kLargestArea = 0xFFFFFFFF;

  explicit Volume(BlockDevice& device);
  ~Volume();
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  BlockDevice& device() const { return *device_; }
  // The device's size as the directory sees it (at most 65535 blocks).
  uint32_t capacity() const;

  // Reads and tests the directory and tidies it (tentative entries become empty, empty
  // areas merge, empty segments leave the chain). Unsaved changes are lost. Codes 0..3
  // accept the directory; after any other the volume lists nothing and refuses changes.
  [[nodiscard]] DirectoryResult read();
  bool accepted() const;
  // Accepted, but describing more blocks than the volume or wrapping past block 65535:
  // listed and read, never changed (every change is kRefused).
  bool changesRefused() const;
  // How the accepted directory is laid out (all 0 before an accepted read).
  struct Shape {
    int segments = 0;            // provided
    int segmentsInUse = 0;       // along the chain
    int entriesPerSegment = 0;
    int extraBytes = 0;          // an entry
    uint32_t firstFileBlock = 0; // 2 × (segments + 3)
  };
  Shape shape() const;

  // Whether the volume may change at all, the one test every change makes first: kDone;
  // kRefused without an accepted directory or when changesRefused(); kWriteProtected when
  // the device cannot be written. Front ends ask it before a dialog, to refuse early.
  [[nodiscard]] ChangeResult mayChange() const;
  // Whether the file may go (removed, replaced or renamed): mayChange(), then kNotFound
  // when no file has that name, kProtected when the first of that name is protected.
  [[nodiscard]] ChangeResult mayRemove(const FileName& name) const;

  std::vector<Entry> list() const;
  Totals totals() const;
  // The first permanent file of that name in chain order.
  [[nodiscard]] std::optional<Entry> find(const FileName& name) const;

  // Turns the file into an empty area (in memory; commit writes it). A protected file
  // stays (kProtected).
  [[nodiscard]] ChangeResult remove(const FileName& name);
  // Removes every file named, or none: each is tested first (mayRemove, a name given twice
  // taking the next file of that name in chain order, as a damaged directory can hold
  // two); the first that may not go is the result and *failed (if given) its index.
  [[nodiscard]] ChangeResult removeAll(const std::vector<FileName>& names,
                                       size_t* failed = nullptr);
  // Gives the file `from` the name `to` (in memory; commit writes it). kExists when a file
  // of the new name is there, kProtected when `from` is protected; renaming a file to its
  // own name is done at once.
  [[nodiscard]] ChangeResult rename(const FileName& from, const FileName& to);
  // The file `name` that starts at block `start` (a volume may hold two files of one name
  // for a moment while one replaces the other): its name becomes `to`, even when a file of
  // that name is there, or it becomes an empty area. In memory.
  [[nodiscard]] ChangeResult renameFileAt(const FileName& name, uint32_t start,
                                          const FileName& to);
  [[nodiscard]] ChangeResult removeFileAt(const FileName& name, uint32_t start);
  // Sets or clears the file's protection (status bit 0100000), in memory. A protected file
  // is not renamed; RT-11 also keeps it from being deleted or replaced.
  [[nodiscard]] ChangeResult setProtected(const FileName& name, bool on);
  // Gives the file an RT-11 date word (0: undated), in memory.
  [[nodiscard]] ChangeResult setDate(const FileName& name, uint16_t date);
  // Moves the files toward the volume's start, in their order, leaving one empty area at
  // the end, as RT-11's SQUEEZE does; files of type BAD (bad blocks) stay where they are.
  // Written as it goes (see SqueezeOutcome), then read again.
  SqueezeOutcome squeeze();
  // Finds room for a file of `blocks` blocks (kLargestArea: the largest empty area),
  // splitting a full segment when needed (that split is a change in memory too). A
  // protected file of the name gives kProtected, a device that cannot be written
  // kWriteProtected, a directory that must not change kRefused.
  [[nodiscard]] Allocation allocate(const FileName& name, uint32_t blocks);
  // Enters the file of `blocks` blocks (at most what was allocated) into the allocated
  // area, dated with an RT-11 date word; a file of that name is removed. In memory.
  [[nodiscard]] ChangeResult enter(const Allocation& allocation, uint32_t blocks,
                                   uint16_t date);
  // Enters a file for blocks [start, start + size) that lie inside one empty area.
  [[nodiscard]] ChangeResult enterAt(const FileName& name, uint32_t start, uint32_t size,
                                     uint16_t date);
  // Writes every changed segment, in an order that keeps the volume sound at each write
  // (writeDirectorySegments): the file blocks written so far are flushed first, and the
  // directory is durable when it returns kOk. A failure leaves it and later ones marked.
  [[nodiscard]] IoResult commit();
  bool hasUnwrittenChanges() const;
  // A removal is among the unwritten changes (commit and read clear it).
  bool deletionUnwritten() const;
  // The entry of the first file of that name lies in a segment with no unwritten change
  // (after a failed commit: whether its change reached the device).
  bool entryWritten(const FileName& name) const;

  // The file area's blocks.
  [[nodiscard]] IoResult readBlocks(uint32_t first, uint32_t count, void* data) {
    return device_->read(first, count, data);
  }
  [[nodiscard]] IoResult writeBlocks(uint32_t first, uint32_t count, const void* data) {
    return device_->write(first, count, data);
  }


 private:
  void tidy();
  EntryPlace placeOfFile(const FileName& name, uint32_t start) const;

  friend DirectoryState& directoryOf(Volume&);
  friend const DirectoryState& directoryOf(const Volume&);

  BlockDevice* device_;
  // The directory's words and counters (the library's own, internal/directory.h).
  std::unique_ptr<DirectoryState> held_;
  DirectoryState& state_;
};

// ---- Making volumes ----

// The standard home block (block 1): pack cluster size 1 at 0722, first directory block 6
// at 0724, system version "V3A" at 0726, volume id "RT11A" and seven blanks at 0730, owner
// (12 blanks) at 0744, system id "DECRT11A" and four blanks at 0760, checksum 0 at 0776;
// every other byte 0.
std::array<uint8_t, kBlockBytes> standardHomeBlock();

// The smallest volume the project makes: boot and home blocks, a directory of four
// segments (blocks 6-13) and one block of files.
constexpr uint32_t kSmallestVolume = 15;

// Segment 1 of an empty directory for a volume of `blocks` blocks with `segments`
// segments (1..31): one empty area over the file area. 1024 bytes (blocks 6 and 7).
std::array<uint8_t, 2 * kBlockBytes> emptyDirectory(uint32_t blocks, int segments);
// The number of directory segments RT-11 gives a new volume of that size.
int defaultSegments(uint32_t blocks);

// Writes the home block and an empty directory on the device (its whole size, at most
// 65535 blocks). Nothing else of the volume changes.
[[nodiscard]] IoResult initialiseVolume(BlockDevice& device, int segments = 0);

}  // namespace volume
