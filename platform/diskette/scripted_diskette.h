// A diskette service for tests: it keeps the sectors of one two-sided 80-cylinder diskette
// per drive in memory (sectors never written read as zeros), records every call in order,
// and fails chosen calls a chosen number of times.
//
//   ScriptedDiskette disk;
//   disk.failNext(Op::kVerify, 2);                 // the next two verifies fail
//   disk.failOn({Op::kFormat, 5, 1}, 3);           // formatting cylinder 5 head 1, 3 times
//   installService(&disk); ... ; installService(nullptr);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "diskette_service.h"

namespace diskette {

class ScriptedDiskette : public DisketteService {
 public:
  enum class Op : uint8_t { kReset, kSetMedia, kRead, kWrite, kVerify, kFormat };

  struct Call {
    Op op;
    int drive = 0;
    int cylinder = -1;   // read/write/verify/format; setMediaType: the highest cylinder
    int head = -1;
    int sector = -1;     // first sector; setMediaType: sectors per track
    int count = 0;       // sectors in the run (10 for a format)
    Sides sides = Sides::kBoth;  // setMediaType only
    uint8_t gap = 0, fill = 0, tableSectors = 0;  // format: the parameter table in force
    TrackLayout fields{};                         // format only
    uint8_t status = 0;  // what the call returned
    bool operator==(const Call&) const = default;
  };

  // Which calls a failure applies to; -1 matches any value.
  struct Match {
    Op op;
    int cylinder = -1;
    int head = -1;
    int sector = -1;
    int drive = -1;
  };

  // The next `times` calls that match fail with `status`.
  void failOn(Match match, int times, uint8_t status = kCrcError);
  void failNext(Op op, int times, uint8_t status = kCrcError) { failOn(Match{op}, times, status); }

  const std::vector<Call>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // The calls of one kind, in order.
  std::vector<Call> callsOf(Op op) const;

  // Direct access to the stored sectors, bypassing the call log and the failures.
  std::array<uint8_t, kSectorBytes>& sectorData(int drive, int cylinder, int head, int sector);

  uint8_t reset(int drive) override;
  uint8_t setMediaType(int drive, int highestCylinder, int sectorsPerTrack,
                       Sides sides) override;
  uint8_t readSectors(int drive, int cylinder, int head, int sector, int count,
                      uint8_t* buffer) override;
  uint8_t writeSectors(int drive, int cylinder, int head, int sector, int count,
                       const uint8_t* buffer) override;
  uint8_t verifySectors(int drive, int cylinder, int head, int sector, int count) override;
  uint8_t formatTrack(int drive, int cylinder, int head, const TrackLayout& fields) override;

 private:
  struct Failure {
    Match match;
    int remaining;
    uint8_t status;
  };
  uint8_t record(Call call);  // applies failures, logs, returns the status
  bool validRun(int drive, int cylinder, int head, int sector, int count) const;

  std::vector<Call> calls_;
  std::vector<Failure> failures_;
  std::map<std::tuple<int, int, int, int>, std::array<uint8_t, kSectorBytes>> sectors_;
};

}  // namespace diskette
