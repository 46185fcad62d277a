// The values of an RT-11 directory that a Volume's callers see: the status words of its
// entries, the verdicts of a read, an entry's place, and the date words.
//
//   status high byte 000400 tentative   001000 empty   002000 permanent   004000 end
//                    and 100000 beside permanent: protected
//   date word        bits 0-4 year - 1972 (mod 32)   5-9 day   10-13 month
//                    14-15 age: each step adds 32 years
#pragma once

#include <cstdint>

namespace volume {

constexpr int kMaxSegments = 31;

// Status words (the high byte carries the meaning).
constexpr uint16_t kStatusTentative = 0000400;
constexpr uint16_t kStatusEmpty = 0001000;
constexpr uint16_t kStatusPermanent = 0002000;
constexpr uint16_t kStatusEndOfSegment = 0004000;
// Set beside kStatusPermanent: the file is protected from deletion.
constexpr uint16_t kStatusProtected = 0100000;

// Volume::read results, in the order the reading tests them: 0-3 accept the directory (kova
// shows 1 and 2 as notes), 4-10 an invalid directory, 14 and 15 memory refused, 16 and up
// read errors.
enum [[nodiscard]] DirectoryResult : int {
  kDirectoryExact = 0,        // accepted, the entries describe exactly the capacity
  kDirectoryUnderused = 1,    // accepted, fewer blocks than the capacity
  kDirectoryOverrun = 2,      // accepted, the running block total passed the capacity
  kDirectoryOverrunWrapped = 3,  // overran and the 16-bit total wrapped past 65535
  kDirectoryLoop = 4,         // a segment is reached twice along the chain
  kDirectoryBadSegmentCount = 5,  // segment count outside 1..31
  kDirectoryBadHighest = 6,   // highest segment in use outside 1..segment count
  kDirectoryBadFirstBlock = 7,  // a segment's word 4 differs from the running total
  kDirectoryNoEnd = 8,        // no room left for the end-of-segment word
  kDirectoryBadLink = 9,      // a link above the highest segment in use
  kDirectoryBadExtraBytes = 10,  // extra bytes negative, above 246 or odd
  kDirectoryReleaseRefused = 14,  // the memory service refused to take a work area back
  kDirectoryNoMemory = 15,    // segment buffers or the file list refused
  kDirectoryReadError = 17,   // a segment failed to read
};

// A segment number and the word index of an entry's status word in its buffer; (0, 0) none.
struct EntryPlace {
  int segment = 0;
  int index = 0;
  bool held() const { return segment != 0; }
  bool operator==(const EntryPlace&) const = default;
};

// RT-11 date words (with the age bits for 2004..2099) and their parts. makeRt11Date returns
// 0 (no date) for a year outside 1972..2099; month and day go into their bits as given.
uint16_t makeRt11Date(int year, int month, int day);
int rt11Year(uint16_t date);   // 1972 + code + 32 × age
int rt11Month(uint16_t date);  // bits 10-13
int rt11Day(uint16_t date);    // bits 5-9

}  // namespace volume
