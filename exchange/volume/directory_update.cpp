#include <cstring>

#include "directory.h"
#include "directory_walk.h"

namespace volume {
namespace {

constexpr char kUnusedName[] = "<unused>  ";

// Is `place` an entry (not an end-of-segment word) of a segment along the chain?
bool isEntryInChain(const DirectoryState& d, EntryPlace place) {
  bool found = false;
  forEachSegment(d, [&](int s) {
    if (s != place.segment) return true;
    const uint16_t* seg = d.segment[s];
    for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]); i += d.entryWords)
      if (i == place.index) found = true;
    return false;
  });
  return found;
}

// Makes room for one entry behind the entry at i: the words from i on move up by one
// entry (the last entry's worth of the buffer, behind the end-of-segment word, is lost),
// so the entry behind i starts as a copy of it.
void insertCopyBehind(DirectoryState& d, int s, int i) {
  uint16_t* seg = d.segment[s];
  const int e = d.entryWords;
  std::memmove(seg + i + e, seg + i, size_t(kSegmentWords - e - i) * sizeof(uint16_t));
  d.freeSlots[s] -= 1;
  d.changed[s] = true;
}

void tidyAfterSplit(DirectoryState& d) {
  consolidateDirectory(d);
  countEntries(d);
}

}  // namespace

int findEntry(const DirectoryState& d, const uint16_t* nameWords, EntryPlace* place) {
  *place = EntryPlace{};
  if (!d.accepted) return 0;
  forEachSegment(d, [&](int s) {
    const uint16_t* seg = d.segment[s];
    for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]); i += d.entryWords) {
      if (isPermanent(seg[i]) && seg[i + 1] == nameWords[0] && seg[i + 2] == nameWords[1] &&
          seg[i + 3] == nameWords[2]) {
        *place = EntryPlace{s, i};
        return false;
      }
    }
    return true;
  });
  return place->held() ? 1 : 0;
}

namespace {

// The name words of record k's file; false for an empty area or a line outside the list.
bool recordWords(const DirectoryState& d, int index, uint16_t* words) {
  if (!d.accepted || index < 0 || index >= d.entryCount || !d.records) return false;
  const FileRecord& r = d.records[index];
  // An empty area's line names no file (its text holds no Radix-50 name).
  if (std::strcmp(r.name, kUnusedName) == 0) return false;
  // The text is decodeFileName's, so its nine name characters encode back to exactly the
  // entry's words. The rules for typed names would read a full stop inside the name as the
  // start of the type and look for (and change) another file.
  char nine[10];
  std::memcpy(nine, r.name, 6);
  std::memcpy(nine + 6, r.name + 7, 3);
  nine[9] = '\0';
  (void)encodeRadix50(nine, words, 3);
  return true;
}

}  // namespace

int deleteEntry(DirectoryState& d, int index) {
  if (!changesAllowed(d)) return 0;
  uint16_t words[3];
  if (!recordWords(d, index, words)) return 0;
  EntryPlace place;
  if (!findEntry(d, words, &place)) return 0;
  setStatus(d.segment[place.segment][place.index], kStatusEmpty);
  d.changed[place.segment] = true;
  d.deletionUnwritten = true;
  return 1;
}

int renameEntry(DirectoryState& d, const uint16_t* from, const uint16_t* to, EntryPlace* place) {
  *place = EntryPlace{};
  if (!changesAllowed(d)) return 3;
  EntryPlace found;
  if (!findEntry(d, from, &found)) return 3;
  if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2]) {
    *place = found;
    return 0;
  }
  EntryPlace other;
  if (findEntry(d, to, &other)) return 1;
  uint16_t* entry = d.segment[found.segment] + found.index;
  for (int w = 0; w < 3; ++w) entry[1 + w] = to[w];
  d.changed[found.segment] = true;
  *place = found;
  return 0;
}

int allocateSpace(DirectoryState& d, const uint16_t* nameWords, int* startBlock, int* size) {
  d.chosenPlace = EntryPlace{};
  d.replacedPlace = EntryPlace{};
  const long n = *size;
  if (!changesAllowed(d) || n < -1) return 1;
  if (n != -1 && n > d.freeBlocks) return 1;
  long best = 0;
  uint16_t bestStart = 0;
  for (int round = 0;; ++round) {
    d.chosenPlace = EntryPlace{};
    best = n == -1 ? 0 : long(d.freeBlocks) + 1;
    const bool noSegmentLeft = d.highestSegment >= d.segmentCount;
    bool exact = false;
    forEachSegment(d, [&](int s) {
      // A full segment cannot take the remainder, and none can be split off it.
      if (noSegmentLeft && d.freeSlots[s] <= 0) return true;
      const uint16_t* seg = d.segment[s];
      uint16_t start = seg[4];
      for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]);
           i += d.entryWords) {
        const long length = seg[i + kEntryLength];
        if (isEmptyArea(seg[i])) {
          bool choose;
          if (n == -1) {
            choose = length > best;
          } else if (length == n) {
            choose = exact = true;
          } else {
            choose = length > n && length < best;
          }
          if (choose) {
            best = length;
            bestStart = start;
            d.chosenPlace = EntryPlace{s, i};
            if (exact) return false;
          }
        }
        start = uint16_t(start + length);
      }
      return true;
    });
    if (!d.chosenPlace.held()) return 1;
    if (d.freeSlots[d.chosenPlace.segment] > 0) break;
    // The chosen area's segment is full: split it and search the tidied directory again.
    if (d.highestSegment >= d.segmentCount || round >= kMaxSegments) {
      d.chosenPlace = EntryPlace{};
      return 1;
    }
    splitSegment(d, d.chosenPlace.segment);
    tidyAfterSplit(d);
  }
  *size = int(best);
  *startBlock = bestStart;
  EntryPlace existing;
  if (findEntry(d, nameWords, &existing)) {
    d.replacedPlace = existing;
    return 2;
  }
  return 0;
}

void splitSegment(DirectoryState& d, int s) {
  if (!changesAllowed(d) || s < 1 || s > d.segmentCount || !d.segment[s]) return;
  if (d.highestSegment >= d.segmentCount) return;  // every segment is in use
  uint16_t* seg = d.segment[s];
  uint16_t b = seg[4];
  int i = kHeaderWords;
  for (int k = d.maxEntriesPerSegment / 2; k > 0 && i < kSegmentWords && !isEndOfSegment(seg[i]);
       --k) {
    b = uint16_t(b + seg[i + kEntryLength]);
    i += d.entryWords;
  }
  if (i >= kSegmentWords) return;
  const int m = d.highestSegment + 1;
  uint16_t* first = d.segment[1];
  d.highestSegment = m;
  first[2] = uint16_t(m);
  d.changed[1] = true;
  const uint16_t formerNext = seg[1];
  seg[1] = uint16_t(m);
  seg[2] = uint16_t(m);
  d.changed[s] = true;
  uint16_t* fresh = d.segment[m];
  fresh[0] = first[0];
  fresh[1] = formerNext;
  fresh[2] = uint16_t(m);
  fresh[3] = first[3];
  fresh[4] = b;
  d.changed[m] = true;
  std::memcpy(fresh + kHeaderWords, seg + i, size_t(kSegmentWords - i) * sizeof(uint16_t));
  setStatus(seg[i], kStatusEndOfSegment);
}

int placeChosen(DirectoryState& d, const uint16_t* nameWords, int size, uint16_t date) {
  if (!changesAllowed(d) || size < 0) return 1;
  const EntryPlace chosen = d.chosenPlace;
  if (chosen.held()) {
    // The place must still be the empty area allocateSpace chose, long enough, with room
    // for the remainder: nothing else may have changed the directory in between.
    if (!isEntryInChain(d, chosen)) return 1;
    const uint16_t* e = d.segment[chosen.segment] + chosen.index;
    if (!isEmptyArea(e[0]) || e[kEntryLength] < unsigned(size)) return 1;
    if (e[kEntryLength] > unsigned(size) && d.freeSlots[chosen.segment] <= 0) return 1;
  }
  if (d.replacedPlace.held() && isEntryInChain(d, d.replacedPlace)) {
    setStatus(d.segment[d.replacedPlace.segment][d.replacedPlace.index], kStatusEmpty);
    d.changed[d.replacedPlace.segment] = true;
  }
  d.replacedPlace = EntryPlace{};
  if (chosen.held()) {
    uint16_t* seg = d.segment[chosen.segment];
    const int i = chosen.index;
    const uint16_t length = seg[i + kEntryLength];
    if (length > unsigned(size)) {
      insertCopyBehind(d, chosen.segment, i);
      uint16_t* rest = seg + i + d.entryWords;
      setStatus(rest[kEntryStatus], kStatusEmpty);
      rest[kEntryLength] = uint16_t(length - size);
      seg[i + kEntryLength] = uint16_t(size);
    }
    seg[i + kEntryDate] = date;
    std::memcpy(seg + i + kEntryName, nameWords, 3 * sizeof(uint16_t));
    setStatus(seg[i], kStatusPermanent);
    d.changed[chosen.segment] = true;
  }
  return 0;
}

int enterFile(DirectoryState& d, const uint16_t* nameWords, int size, DosDateTime dateTime) {
  const int dosYear = 1980 + (dateTime.date >> 9);
  const uint16_t date = makeRt11Date(dosYear, (dateTime.date >> 5) & 017, dateTime.date & 037);
  if (placeChosen(d, nameWords, size, date) != 0) return 1;
  return writeDirectory(d);
}

int placeAt(DirectoryState& d, const uint16_t* nameWords, int start, int size, uint16_t date) {
  if (!changesAllowed(d) || start < 0 || size < 0) return 2;
  const long S = start;
  const long E = S + size;
  for (int round = 0; round <= kMaxSegments; ++round) {
    int splitAt = 0;
    int result = 2;
    forEachSegment(d, [&](int s) {
      uint16_t* seg = d.segment[s];
      long b = seg[4];
      for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]);
           i += d.entryWords) {
        const long end = b + seg[i + kEntryLength];
        if (S < b) return false;  // inside an entry that is not a suitable empty area
        if (isEmptyArea(seg[i]) && E <= end) {
          const int needed = (S > b ? 1 : 0) + (E < end ? 1 : 0);
          if (d.freeSlots[s] < needed) {
            if (d.highestSegment < d.segmentCount) splitAt = s;
            return false;
          }
          if (S > b) {
            insertCopyBehind(d, s, i);
            seg[i + kEntryLength] = uint16_t(S - b);
            i += d.entryWords;
            seg[i + kEntryLength] = uint16_t(end - S);
            b = S;
          }
          if (seg[i + kEntryLength] > unsigned(size)) {
            const uint16_t length = seg[i + kEntryLength];
            insertCopyBehind(d, s, i);
            uint16_t* rest = seg + i + d.entryWords;
            setStatus(rest[kEntryStatus], kStatusEmpty);
            rest[kEntryLength] = uint16_t(length - size);
            seg[i + kEntryLength] = uint16_t(size);
          }
          setStatus(seg[i], kStatusPermanent);
          std::memcpy(seg + i + kEntryName, nameWords, 3 * sizeof(uint16_t));
          seg[i + kEntryDate] = date;
          d.changed[s] = true;
          result = 0;
          return false;
        }
        b = end;
      }
      return true;
    });
    if (!splitAt) return result;
    splitSegment(d, splitAt);
    tidyAfterSplit(d);
  }
  return 2;
}

int enterFileAt(DirectoryState& d, const char* nameText, int start, int size, uint16_t date) {
  uint16_t words[3];
  (void)parseFileName(nameText, words);
  if (placeAt(d, words, start, size, date) != 0) return 2;
  return writeDirectory(d) == 0 ? 0 : 1;
}

IoResult writeDirectorySegments(DirectoryState& d) {
  if (!d.device) return IoResult::kFailed;
  BlockDevice& device = *d.device;
  // The file blocks written so far reach the medium before any entry that names them.
  if (IoResult r = device.flush(); r != IoResult::kOk) return r;
  bool inChain[kMaxSegments + 1] = {};
  forEachSegment(d, [&](int s) {
    inChain[s] = true;
    return true;
  });
  // Three rounds, each made durable before the next: segments new to the chain (split off
  // a full one: nothing on the volume reaches them yet), then segment 1 (its highest
  // segment in use must cover them before any link does), then the others (the links to
  // the new segments among them). Every change within a round stands alone (an entry's
  // status, name or date, an area split in its own segment), so a kill or power loss at
  // any write leaves a directory that reads, and no file that was there before is lost.
  auto round = [&](auto pick) -> IoResult {
    bool wrote = false;
    for (int k = 1; k <= kMaxSegments; ++k) {
      if (!d.changed[k] || !d.segment[k] || !pick(k)) continue;
      if (IoResult r = device.write(uint32_t(2 * k + 4), 2, d.segment[k]); r != IoResult::kOk)
        return r;
      d.changed[k] = false;
      wrote = true;
    }
    return wrote ? device.flush() : IoResult::kOk;
  };
  if (IoResult r = round([&](int k) { return k != 1 && inChain[k] && !d.onDisk[k]; });
      r != IoResult::kOk)
    return r;
  if (IoResult r = round([](int k) { return k == 1; }); r != IoResult::kOk) return r;
  if (IoResult r = round([](int) { return true; }); r != IoResult::kOk) return r;
  for (int k = 1; k <= kMaxSegments; ++k) d.onDisk[k] = inChain[k] ? 1 : 0;
  d.deletionUnwritten = false;
  return IoResult::kOk;
}

int writeDirectory(DirectoryState& d) { return writeDirectorySegments(d) == IoResult::kOk ? 0 : 1; }

}  // namespace volume
