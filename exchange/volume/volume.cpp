#include "volume.h"

#include <algorithm>
#include <cstring>

#include "directory_walk.h"
#include "radix50.h"

namespace volume {

// ---- FileName ----

FileName FileName::parse(std::string_view text, bool* proper) {
  // A string_view need not end in a null character, so the text is copied to get a C string.
  const std::string zero(text);
  FileName name;
  const bool bad = parseFileName(zero.c_str(), name.words.data()) != 0;
  if (proper) *proper = !bad;
  return name;
}

std::string FileName::padded() const {
  // Ten characters and the terminating null.
  char text[11];
  decodeFileName(words.data(), text);
  return text;
}

std::string FileName::text() const {
  std::string out;
  // Only blanks go, so the padded "A     .   " gives "A.".
  for (char c : padded())
    if (c != ' ') out.push_back(c);
  return out;
}

// ---- Volume ----

Volume::Volume(BlockDevice& device)
    : device_(&device), held_(std::make_unique<DirectoryState>()), state_(*held_) {
  state_.device = device_;
  (void)initDirectoryState(state_);  // a refusal shows at read(): no segment buffer
}

Volume::~Volume() { releaseDirectoryState(state_); }

DirectoryState& directoryOf(Volume& volume) { return volume.state_; }
const DirectoryState& directoryOf(const Volume& volume) { return volume.state_; }

bool Volume::accepted() const { return state_.accepted; }
bool Volume::changesRefused() const { return state_.changesRefused; }

Volume::Shape Volume::shape() const {
  Shape s;
  if (!state_.accepted) return s;
  s.segments = state_.segmentCount;
  forEachSegment(state_, [&](int) {
    ++s.segmentsInUse;
    return true;
  });
  s.entriesPerSegment = state_.maxEntriesPerSegment;
  s.extraBytes = (state_.entryWords - 7) * 2;
  s.firstFileBlock = uint32_t(2 * (state_.segmentCount + 3));
  return s;
}

uint32_t Volume::capacity() const {
  return std::min<uint32_t>(device_->blockCount(), kMaxVolumeBlocks);
}

DirectoryResult Volume::read() {
  state_.device = device_;
  return DirectoryResult(readDirectory(state_));
}

// Segments are never renumbered or dropped here: each change stays within the segments it
// touches, so that commit can write them in an order that keeps the volume sound.
void Volume::tidy() {
  consolidateDirectory(state_);
  countEntries(state_);
}

ChangeResult Volume::mayChange() const {
  if (!changesAllowed(state_)) return ChangeResult::kRefused;
  if (!device_->writable()) return ChangeResult::kWriteProtected;
  return ChangeResult::kDone;
}

ChangeResult Volume::mayRemove(const FileName& name) const {
  if (const ChangeResult r = mayChange(); r != ChangeResult::kDone) return r;
  const std::optional<Entry> file = find(name);
  if (!file) return ChangeResult::kNotFound;
  return file->isProtected() ? ChangeResult::kProtected : ChangeResult::kDone;
}

std::vector<Entry> Volume::list() const {
  std::vector<Entry> out;
  if (!state_.accepted) return out;
  forEachSegment(state_, [&](int s) {
    const uint16_t* seg = state_.segment[s];
    // Entries hold no start block. Each segment's header gives the first one, and the lengths add
    // up from there: a header value of 14 with lengths 10 and 5 puts the entries at 14 and 24.
    uint32_t start = seg[4];
    for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]);
         i += state_.entryWords) {
      Entry e;
      e.index = int(out.size());
      e.status = seg[i];
      e.start = start;
      e.length = seg[i + kEntryLength];
      if (isPermanent(seg[i])) {
        std::copy(seg + i + kEntryName, seg + i + kEntryName + 3, e.name.words.begin());
        e.date = seg[i + kEntryDate];
      } else if (isTentative(seg[i])) {
        // Changes the copy only; the segment word keeps its tentative status. The name stays blank
        // and the date 0.
        setStatus(e.status, kStatusEmpty);
      }
      // Cut to 16 bits, so a directory that runs past block 65535 wraps here instead of giving
      // larger numbers.
      start = uint16_t(start + e.length);
      out.push_back(e);
    }
    return true;
  });
  return out;
}

Totals Volume::totals() const {
  // Reads the stored counts without walking the segments, so they are as fresh as the last count.
  return Totals{state_.fileCount, state_.usedBlocks, state_.freeBlocks, state_.entryCount};
}

std::optional<Entry> Volume::find(const FileName& name) const {
  for (const Entry& e : list())
    if (e.isFile() && e.name == name) return e;
  return std::nullopt;
}

ChangeResult Volume::remove(const FileName& name) {
  if (const ChangeResult r = mayRemove(name); r != ChangeResult::kDone) return r;
  EntryPlace place;
  if (!findEntry(state_, name.words.data(), &place)) return ChangeResult::kNotFound;
  setStatus(state_.segment[place.segment][place.index], kStatusEmpty);
  state_.changed[place.segment] = true;
  state_.deletionUnwritten = true;
  tidy();
  return ChangeResult::kDone;
}

ChangeResult Volume::removeAll(const std::vector<FileName>& names, size_t* failed) {
  if (const ChangeResult r = mayChange(); r != ChangeResult::kDone) {
    if (failed) *failed = 0;
    return r;
  }
  // The k-th time a name is given stands for the k-th file of that name in chain order:
  // each remove takes the first file of the name that is left.
  const std::vector<Entry> entries = list();
  for (size_t k = 0; k < names.size(); ++k) {
    size_t earlier = 0;
    for (size_t j = 0; j < k; ++j) earlier += names[j] == names[k] ? 1 : 0;
    const Entry* file = nullptr;
    for (const Entry& e : entries) {
      if (!e.isFile() || !(e.name == names[k])) continue;
      if (earlier == 0) {
        file = &e;
        break;
      }
      --earlier;
    }
    ChangeResult r = ChangeResult::kDone;
    if (!file) r = ChangeResult::kNotFound;
    else if (file->isProtected()) r = ChangeResult::kProtected;
    if (r != ChangeResult::kDone) {
      if (failed) *failed = k;
      return r;
    }
  }
  for (size_t k = 0; k < names.size(); ++k) {
    if (const ChangeResult r = remove(names[k]); r != ChangeResult::kDone) {
      if (failed) *failed = k;  // not reached: every file was tested above
      return r;
    }
  }
  return ChangeResult::kDone;
}

ChangeResult Volume::rename(const FileName& from, const FileName& to) {
  if (const ChangeResult r = mayRemove(from); r != ChangeResult::kDone) return r;
  EntryPlace place;
  switch (renameEntry(state_, from.words.data(), to.words.data(), &place)) {
    case 0: return ChangeResult::kDone;
    case 1: return ChangeResult::kExists;
    default: return state_.accepted ? ChangeResult::kNotFound : ChangeResult::kRefused;
  }
}

EntryPlace Volume::placeOfFile(const FileName& name, uint32_t start) const {
  EntryPlace found;
  if (!state_.accepted) return found;
  forEachSegment(state_, [&](int s) {
    const uint16_t* seg = state_.segment[s];
    uint32_t at = seg[4];
    for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]);
         i += state_.entryWords) {
      if (isPermanent(seg[i]) && at == start &&
          std::equal(name.words.begin(), name.words.end(), seg + i + kEntryName)) {
        found = EntryPlace{s, i};
        return false;
      }
      at = uint16_t(at + seg[i + kEntryLength]);
    }
    return true;
  });
  return found;
}

ChangeResult Volume::renameFileAt(const FileName& name, uint32_t start, const FileName& to) {
  if (!changesAllowed(state_)) return ChangeResult::kRefused;
  const EntryPlace place = placeOfFile(name, start);
  if (!place.held()) return ChangeResult::kNotFound;
  std::copy(to.words.begin(), to.words.end(), state_.segment[place.segment] + place.index + kEntryName);
  state_.changed[place.segment] = true;
  tidy();
  return ChangeResult::kDone;
}

ChangeResult Volume::removeFileAt(const FileName& name, uint32_t start) {
  if (!changesAllowed(state_)) return ChangeResult::kRefused;
  const EntryPlace place = placeOfFile(name, start);
  if (!place.held()) return ChangeResult::kNotFound;
  setStatus(state_.segment[place.segment][place.index], kStatusEmpty);
  state_.changed[place.segment] = true;
  state_.deletionUnwritten = true;
  tidy();
  return ChangeResult::kDone;
}

namespace {

// The status word of the first permanent file of that name, or nullptr.
uint16_t* statusOf(DirectoryState& d, const FileName& name, int* segment) {
  EntryPlace place;
  if (!findEntry(d, name.words.data(), &place)) return nullptr;
  *segment = place.segment;
  return d.segment[place.segment] + place.index;
}

}  // namespace

ChangeResult Volume::setProtected(const FileName& name, bool on) {
  if (const ChangeResult r = mayChange(); r != ChangeResult::kDone) return r;
  int s = 0;
  uint16_t* entry = statusOf(state_, name, &s);
  if (!entry) return ChangeResult::kNotFound;
  const uint16_t status = on ? uint16_t(entry[0] | kStatusProtected)
                             : uint16_t(entry[0] & ~kStatusProtected);
  if (status != entry[0]) {
    entry[0] = status;
    state_.changed[s] = true;
  }
  return ChangeResult::kDone;
}

ChangeResult Volume::setDate(const FileName& name, uint16_t date) {
  if (const ChangeResult r = mayChange(); r != ChangeResult::kDone) return r;
  int s = 0;
  uint16_t* entry = statusOf(state_, name, &s);
  if (!entry) return ChangeResult::kNotFound;
  if (entry[kEntryDate] != date) {
    entry[kEntryDate] = date;
    state_.changed[s] = true;
  }
  return ChangeResult::kDone;
}

Allocation Volume::allocate(const FileName& name, uint32_t blocks) {
  Allocation a;
  a.name = name;
  a.blocks = blocks;
  switch (mayRemove(name)) {
    case ChangeResult::kDone:
    case ChangeResult::kNotFound: break;
    case ChangeResult::kProtected: a.result = AllocationResult::kProtected; return a;
    case ChangeResult::kWriteProtected: a.result = AllocationResult::kWriteProtected; return a;
    default: return a;  // kRefused
  }
  // Compared in full width: a file of more blocks than a length word holds has no room.
  if (blocks != kLargestArea && blocks > kMaxVolumeBlocks) {
    a.result = AllocationResult::kNoRoom;
    return a;
  }
  int start = 0;
  int size = blocks == kLargestArea ? -1 : int(blocks);
  const int code = allocateSpace(state_, name.words.data(), &start, &size);
  a.place = state_.chosenPlace;
  if (code == 1) {
    a.result = AllocationResult::kNoRoom;
    return a;
  }
  a.result = code == 2 ? AllocationResult::kRoomReplacing : AllocationResult::kRoom;
  a.start = uint32_t(start);
  a.size = uint32_t(size);
  return a;
}

ChangeResult Volume::enter(const Allocation& allocation, uint32_t blocks, uint16_t date) {
  const uint32_t most =
      allocation.blocks == kLargestArea ? allocation.size : std::min(allocation.blocks, allocation.size);
  if (const ChangeResult r = mayChange(); r != ChangeResult::kDone) return r;
  if (!allocation.ok() || blocks > most) return ChangeResult::kRefused;
  if (mayRemove(allocation.name) == ChangeResult::kProtected) return ChangeResult::kProtected;
  // The place is checked again by placeChosen; the file to replace is looked up afresh,
  // so that a change in between never empties another entry.
  state_.chosenPlace = allocation.place;
  state_.replacedPlace = EntryPlace{};
  EntryPlace existing;
  if (findEntry(state_, allocation.name.words.data(), &existing)) state_.replacedPlace = existing;
  if (allocation.place.held()) {
    // The area must still start where the allocation said.
    bool same = false;
    forEachSegment(state_, [&](int s) {
      const uint16_t* seg = state_.segment[s];
      uint32_t start = seg[4];
      for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]);
           i += state_.entryWords) {
        if (EntryPlace{s, i} == allocation.place) {
          same = start == allocation.start;
          return false;
        }
        start = uint16_t(start + seg[i + kEntryLength]);
      }
      return true;
    });
    if (!same) return ChangeResult::kRefused;
  }
  if (placeChosen(state_, allocation.name.words.data(), int(blocks), date) != 0)
    return ChangeResult::kRefused;
  state_.chosenPlace = state_.replacedPlace = EntryPlace{};
  tidy();
  return ChangeResult::kDone;
}

ChangeResult Volume::enterAt(const FileName& name, uint32_t start, uint32_t size,
                             uint16_t date) {
  if (const ChangeResult r = mayChange(); r != ChangeResult::kDone) return r;
  if (start > kMaxVolumeBlocks || size > kMaxVolumeBlocks) return ChangeResult::kNoRoom;
  if (placeAt(state_, name.words.data(), int(start), int(size), date) != 0)
    return ChangeResult::kNoRoom;
  tidy();
  return ChangeResult::kDone;
}

IoResult Volume::commit() {
  state_.device = device_;
  return writeDirectorySegments(state_);
}

bool Volume::deletionUnwritten() const { return state_.deletionUnwritten; }

bool Volume::entryWritten(const FileName& name) const {
  EntryPlace place;
  if (!findEntry(state_, name.words.data(), &place)) return false;
  return !state_.changed[place.segment];
}

bool Volume::hasUnwrittenChanges() const {
  for (int k = 1; k <= kMaxSegments; ++k)
    if (state_.changed[k] && state_.segment[k]) return true;
  return false;
}

// ---- Making volumes ----

namespace {

// Low byte first, whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
void putWord(uint8_t* block, int byteOffset, uint16_t value) {
  block[byteOffset] = uint8_t(value & 0377);
  block[byteOffset + 1] = uint8_t(value >> 8);
}

// Fills exactly width bytes, padding with blanks or cutting longer text, and writes no terminating
// null.
void putText(uint8_t* block, int byteOffset, const char* text, int width) {
  const size_t n = std::strlen(text);
  for (int k = 0; k < width; ++k) block[byteOffset + k] = uint8_t(size_t(k) < n ? text[k] : ' ');
}

}  // namespace

std::array<uint8_t, kBlockBytes> standardHomeBlock() {
  std::array<uint8_t, kBlockBytes> b{};
  uint16_t version;
  (void)encodeRadix50("V3A", &version, 1);  // never a bad character
  putWord(b.data(), 0722, 1);        // pack cluster size
  putWord(b.data(), 0724, 6);        // first directory segment's block
  putWord(b.data(), 0726, version);  // system version
  putText(b.data(), 0730, "RT11A", 12);
  putText(b.data(), 0744, "", 12);
  putText(b.data(), 0760, "DECRT11A", 12);
  putWord(b.data(), 0776, 0);        // checksum, as INITIALIZE leaves it
  return b;
}

std::array<uint8_t, 2 * kBlockBytes> emptyDirectory(uint32_t blocks, int segments) {
  std::array<uint8_t, 2 * kBlockBytes> d{};
  segments = std::clamp(segments, 1, kMaxSegments);
  blocks = std::min(blocks, kMaxVolumeBlocks);
  // Blocks 0 to 5 and two blocks per segment come before the files. Four segments give 14, which
  // leaves one free block on a volume of 15.
  const uint32_t fileArea = 6 + 2 * uint32_t(segments);
  const uint32_t free = blocks > fileArea ? blocks - fileArea : 0;
  putWord(d.data(), 0, uint16_t(segments));  // segments provided
  putWord(d.data(), 2, 0);                   // no next segment
  putWord(d.data(), 4, 1);                   // highest segment in use
  putWord(d.data(), 6, 0);                   // no extra bytes
  putWord(d.data(), 8, uint16_t(fileArea));  // the file area's first block
  putWord(d.data(), 10, kStatusEmpty);       // one empty area over the rest
  // The length is the fifth word of the entry that begins at byte 10, hence byte 18.
  putWord(d.data(), 18, uint16_t(free));
  // The header takes 10 bytes and the entry seven words, so the end mark falls at byte 24.
  putWord(d.data(), 24, kStatusEndOfSegment);
  return d;
}

// The limits belong to the smaller size: 2000 blocks give 4 segments, 2001 give 16 and 12001 give
// 31.
int defaultSegments(uint32_t blocks) {
  if (blocks <= 2000) return 4;
  if (blocks <= 12000) return 16;
  return 31;
}

IoResult initialiseVolume(BlockDevice& device, int segments) {
  const uint32_t blocks = std::min(device.blockCount(), kMaxVolumeBlocks);
  if (segments <= 0) segments = defaultSegments(blocks);
  // Checked before anything is written, so a device too small for its directory is left as it was.
  // Four segments need at least 14 blocks.
  if (blocks < 6 + 2 * uint32_t(segments)) return IoResult::kOutOfRange;
  const auto home = standardHomeBlock();
  if (IoResult r = device.write(1, 1, home.data()); r != IoResult::kOk) return r;
  const auto dir = emptyDirectory(blocks, segments);
  // Only segment 1 is written; its header names no next segment, so the blocks of the others keep
  // their old contents. If this write fails, the new home block is already in place.
  return device.write(6, 2, dir.data());
}

}  // namespace volume
