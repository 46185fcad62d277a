// Volume::squeeze: the files moved toward the volume's start in their order.
//
// The directory is held as one list of entries. Each step writes the whole list as a new
// chain of segments: the segments after the first into segments the chain in use does not
// hold, then segment 1, which carries the chain's start and the highest segment in use.
// That last write alone turns the old chain into the new one, so every directory write
// leaves a directory that reads. A step is one copy of a file's blocks into free blocks
// and then the chain naming the new place:
//
//   hole L, file n, n <= L     the file's blocks go to the hole's start; then the file's
//                              entry moves there and the hole follows it
//   hole L, file n, n > L      the copy would run over the file itself, so the file first
//                              goes to a later empty area of n blocks or more (one step) and
//                              from there down to the hole's start (another step); when no
//                              later area is that large, the files after it close up first
//
// Before a write, the blocks the directory names for a file are never written, so a
// failure at any point leaves every file whole where the volume's directory says it is.
// The plan is made in full first; when it cannot be finished (no empty area for a file to
// pass through, no room for a second chain beside the first) nothing is written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "directory_walk.h"
#include "radix50.h"
#include "volume.h"

namespace volume {
namespace {

// One directory entry with all its words (status, name, length, job, date, extra words).
struct Slot {
  std::vector<uint16_t> words;
  uint32_t start = 0;

  bool empty() const { return !isPermanent(words[kEntryStatus]); }
  uint32_t length() const { return words[kEntryLength]; }
};

Slot emptySlot(int entryWords, uint32_t start, uint32_t length) {
  Slot s;
  s.words.assign(size_t(entryWords), 0);
  s.words[kEntryStatus] = kStatusEmpty;
  s.words[kEntryLength] = uint16_t(length);
  s.start = start;
  return s;
}

// Joins neighbouring empty areas and drops empty ones of no blocks, so that the list has at
// most one empty area between two files.
void tidySlots(std::vector<Slot>& slots) {
  for (size_t k = 0; k < slots.size();) {
    if (slots[k].empty() && slots[k].length() == 0) {
      slots.erase(slots.begin() + std::ptrdiff_t(k));
      continue;
    }
    if (k > 0 && slots[k].empty() && slots[k - 1].empty() &&
        slots[k - 1].length() + slots[k].length() <= 0xFFFF) {
      slots[k - 1].words[kEntryLength] = uint16_t(slots[k - 1].length() + slots[k].length());
      slots.erase(slots.begin() + std::ptrdiff_t(k));
      continue;
    }
    ++k;
  }
}

bool isBadBlockFile(const Slot& s) {
  // A file of type BAD covers bad blocks: it keeps its place.
  uint16_t bad = 0;
  (void)encodeRadix50("BAD", &bad, 1);
  return !s.empty() && s.words[kEntryType] == bad;
}

// One step of the plan: the file at slot `from` goes to block `to`, which lies at the
// start of the empty area at slot `into` (never over the file's own blocks).
struct Move {
  uint32_t fromBlock = 0;
  uint32_t toBlock = 0;
  uint32_t blocks = 0;
  FileName name;
};

// Carries out the move in the list: the empty area at `into` takes the file at its start
// (the rest stays empty behind it), the file's old place becomes empty.
void applyMove(std::vector<Slot>& slots, size_t from, size_t into, int entryWords) {
  Slot file = slots[from];
  const uint32_t n = file.length();
  const uint32_t oldStart = file.start;
  Slot& area = slots[into];
  const uint32_t areaStart = area.start;
  const uint32_t areaLength = area.length();
  slots[from] = emptySlot(entryWords, oldStart, n);
  file.start = areaStart;
  slots[into] = file;
  if (areaLength > n)
    slots.insert(slots.begin() + std::ptrdiff_t(into) + 1,
                 emptySlot(entryWords, areaStart + n, areaLength - n));
  tidySlots(slots);
}

// The next step toward a squeezed list, or false when the list is squeezed (every empty
// area lies after the last file, or before a BAD file). The first hole that a file after
// it can fill, directly or through a later empty area, is taken. A file that can do
// neither waits: the files after it close up first, which gathers their holes into the
// area at the end, where it may then pass. *blocked is set, and *from names the first such
// file, when no file can move at all.
bool nextMove(const std::vector<Slot>& slots, size_t* from, size_t* into, bool* blocked) {
  *blocked = false;
  size_t waiting = 0;
  for (size_t k = 0; k + 1 < slots.size(); ++k) {
    if (!slots[k].empty() || slots[k + 1].empty() || isBadBlockFile(slots[k + 1])) continue;
    const Slot& hole = slots[k];
    const Slot& file = slots[k + 1];
    if (file.length() <= hole.length()) {
      *from = k + 1;
      *into = k;
      return true;
    }
    // The file is longer than the hole before it: through a later area that takes it.
    for (size_t j = k + 2; j < slots.size(); ++j) {
      if (slots[j].empty() && slots[j].length() >= file.length()) {
        *from = k + 1;
        *into = j;
        return true;
      }
    }
    if (waiting == 0) waiting = k + 1;
  }
  if (waiting != 0) {
    *from = waiting;
    *blocked = true;
  }
  return false;
}

// The slot whose area holds block `start` (a file that has just moved there).
size_t slotAt(const std::vector<Slot>& slots, uint32_t start) {
  for (size_t k = 0; k < slots.size(); ++k)
    if (slots[k].start == start) return k;
  return slots.size();
}

}  // namespace

SqueezeOutcome Volume::squeeze() {
  SqueezeOutcome out;
  if (mayChange() != ChangeResult::kDone) return out;

  // Every entry in chain order, tidied.
  std::vector<Slot> slots;
  const int entryWords = state_.entryWords;
  forEachSegment(state_, [&](int s) {
    const uint16_t* seg = state_.segment[s];
    uint32_t start = seg[4];
    for (int i = kHeaderWords; i < kSegmentWords && !isEndOfSegment(seg[i]); i += entryWords) {
      Slot slot;
      slot.words.assign(seg + i, seg + i + entryWords);
      if (!isPermanent(slot.words[kEntryStatus])) {
        // A tentative file is free space, as everywhere else; its name goes.
        slot = emptySlot(entryWords, start, seg[i + kEntryLength]);
      }
      slot.start = start;
      start += seg[i + kEntryLength];
      slots.push_back(slot);
    }
    return true;
  });
  tidySlots(slots);

  // The plan, made on a copy: every step, and the most entries any step needs.
  std::vector<Move> plan;
  size_t most = slots.size();
  {
    std::vector<Slot> trial = slots;
    size_t from = 0, into = 0;
    bool blocked = false;
    auto plan1 = [&](size_t f, size_t i) {
      Move m;
      m.fromBlock = trial[f].start;
      m.toBlock = trial[i].start;
      m.blocks = trial[f].length();
      std::copy(trial[f].words.begin() + kEntryName, trial[f].words.begin() + kEntryName + 3,
                m.name.words.begin());
      plan.push_back(m);
      applyMove(trial, f, i, entryWords);
      most = std::max(most, trial.size() + 1);
    };
    while (nextMove(trial, &from, &into, &blocked)) {
      if (into > from) {
        // Through the later area and at once back down to the hole's start, which stays
        // where it was: the order of the files is kept.
        const uint32_t holeStart = trial[from - 1].start;
        plan1(from, into);
        const uint32_t passing = plan.back().toBlock;
        plan1(slotAt(trial, passing), slotAt(trial, holeStart));
      } else {
        plan1(from, into);
      }
    }
    if (blocked) {
      out.result = SqueezeOutcome::Result::kBlocked;
      std::copy(trial[from].words.begin() + kEntryName,
                trial[from].words.begin() + kEntryName + 3, out.file.words.begin());
      out.fileBlocks = trial[from].length();
      return out;
    }
  }
  // The segments each step's chain needs: each leaves one entry free, so that RT-11 can
  // enter a file into any of them without splitting it. Beside the chain in use there
  // must be room for a whole new one (segment 1 is rewritten in place).
  const size_t perSegment = size_t(std::max(1, state_.maxEntriesPerSegment - 1));
  const size_t chainLength = (most + perSegment - 1) / perSegment;
  std::vector<int> inUse;  // the chain's segments after segment 1
  forEachSegment(state_, [&](int seg) {
    if (seg != 1) inUse.push_back(seg);
    return true;
  });
  auto freeSegments = [&]() {
    std::vector<int> free;
    for (int k = 2; k <= state_.segmentCount && free.size() + 1 < chainLength; ++k)
      if (std::find(inUse.begin(), inUse.end(), k) == inUse.end()) free.push_back(k);
    return free;
  };
  if (freeSegments().size() + 1 < chainLength) {
    out.result = SqueezeOutcome::Result::kTooManyEntries;
    return out;
  }

  // Writes the list as a new chain: its segments after the first into segments the chain
  // in use does not hold, then segment 1, whose link and highest-segment word make the
  // new chain the directory in one write.
  std::vector<uint16_t> words(kSegmentWords);
  // Each write is made durable before the next that depends on it: the copied blocks
  // before the chain naming them, the new chain's other segments before segment 1, and
  // segment 1 before blocks it frees are written again.
  auto writeChain = [&]() -> bool {
    if (device_->flush() != IoResult::kOk) return false;
    const std::vector<int> others = freeSegments();
    std::vector<int> chain{1};
    const size_t segments = std::max<size_t>(1, (slots.size() + perSegment - 1) / perSegment);
    chain.insert(chain.end(), others.begin(), others.begin() + std::ptrdiff_t(segments - 1));
    const int highest = *std::max_element(chain.begin(), chain.end());
    for (size_t c = chain.size(); c-- > 0;) {
      std::fill(words.begin(), words.end(), 0);
      words[0] = uint16_t(state_.segmentCount);
      words[1] = c + 1 < chain.size() ? uint16_t(chain[c + 1]) : 0;
      words[2] = uint16_t(highest);
      words[3] = state_.segment[1][3];
      const size_t first = c * perSegment;
      const size_t last = std::min(slots.size(), first + perSegment);
      words[4] = uint16_t(first < slots.size() ? slots[first].start : slots.back().start);
      size_t i = kHeaderWords;
      for (size_t k = first; k < last; ++k) {
        std::copy(slots[k].words.begin(), slots[k].words.end(), words.begin() + std::ptrdiff_t(i));
        i += size_t(entryWords);
      }
      words[i] = kStatusEndOfSegment;
      if (c == 0 && device_->flush() != IoResult::kOk) return false;
      if (device_->write(uint32_t(2 * chain[c] + 4), 2, words.data()) != IoResult::kOk)
        return false;
      ++out.directoryWrites;
    }
    if (device_->flush() != IoResult::kOk) return false;
    inUse.assign(chain.begin() + 1, chain.end());
    return true;
  };
  auto finish = [&](SqueezeOutcome::Result r) {
    out.result = r;
    (void)read();
    return out;
  };
  if (plan.empty()) return finish(SqueezeOutcome::Result::kDone);

  constexpr uint32_t kChunk = 64;
  std::vector<uint8_t> buffer(size_t(kChunk) * kBlockBytes);
  for (const Move& m : plan) {
    // The blocks first, lowest first: source and target never overlap.
    for (uint32_t done = 0; done < m.blocks; done += kChunk) {
      const uint32_t count = std::min(kChunk, m.blocks - done);
      out.file = m.name;
      out.fileBlocks = m.blocks;
      if (device_->read(m.fromBlock + done, count, buffer.data()) != IoResult::kOk)
        return finish(SqueezeOutcome::Result::kReadError);
      if (device_->write(m.toBlock + done, count, buffer.data()) != IoResult::kOk)
        return finish(SqueezeOutcome::Result::kWriteError);
    }
    applyMove(slots, slotAt(slots, m.fromBlock), slotAt(slots, m.toBlock), entryWords);
    if (!writeChain()) return finish(SqueezeOutcome::Result::kDirectoryWriteError);
    ++out.moves;
  }
  // The chain ends in the lowest segments when they are free for it, as a fresh directory
  // has it (one more write of the same entries).
  const std::vector<int> lowest = freeSegments();
  bool canonical = true;
  for (size_t k = 0; k < inUse.size(); ++k) canonical = canonical && inUse[k] == int(k) + 2;
  if (!canonical && !lowest.empty() && lowest.front() == 2 &&
      (lowest.size() < 2 || lowest.back() == int(lowest.size()) + 1) &&
      !writeChain())
    return finish(SqueezeOutcome::Result::kDirectoryWriteError);
  out.file = FileName{};
  out.fileBlocks = 0;
  return finish(SqueezeOutcome::Result::kDone);
}

}  // namespace volume
