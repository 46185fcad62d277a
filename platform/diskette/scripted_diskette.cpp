/*
 * Stands in for a drive with sectors held in memory, so callers can be tested against chosen
 * failures. Each service call is packed into a Call and handed to record, which settles the
 * scripted status and logs it. Only if that is zero does the method check the address and, for
 * read, write or format, go on to the sector map. A failed call therefore leaves the stored
 * sectors as they were.
 */
#include "scripted_diskette.h"

#include <algorithm>
#include <cstring>

namespace diskette {
namespace {

// A negative field in the match accepts anything. The sector is compared with the first of the run
// only: a match on sector 3 misses a read of sectors 1 to 10.
bool matches(const ScriptedDiskette::Match& m, const ScriptedDiskette::Call& c) {
  return m.op == c.op && (m.cylinder < 0 || m.cylinder == c.cylinder) &&
         (m.head < 0 || m.head == c.head) && (m.sector < 0 || m.sector == c.sector) &&
         (m.drive < 0 || m.drive == c.drive);
}

}  // namespace

void ScriptedDiskette::failOn(Match match, int times, uint8_t status) {
  // A status of 0 would read as success, so it becomes kCrcError. Rules pile up in the order they
  // were added.
  if (times > 0) failures_.push_back(Failure{match, times, status ? status : uint8_t(kCrcError)});
}

std::vector<ScriptedDiskette::Call> ScriptedDiskette::callsOf(Op op) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.op == op) out.push_back(c);
  return out;
}

std::array<uint8_t, kSectorBytes>& ScriptedDiskette::sectorData(int drive, int cylinder,
                                                                int head, int sector) {
  // A sector first asked for is created as zeros, so even a read adds an entry. References stay
  // valid as the map grows, because std::map does not move its elements.
  auto [it, fresh] = sectors_.try_emplace({drive, cylinder, head, sector});
  if (fresh) it->second.fill(0);
  return it->second;
}

uint8_t ScriptedDiskette::record(Call call) {
  call.status = kOk;
  // The first matching rule with failures left decides, and one call uses up one failure at most.
  // With failNext(kVerify, 2) and then a one-time rule for cylinder 5, three verifies of cylinder
  // 5 fail.
  for (Failure& f : failures_) {
    if (f.remaining > 0 && matches(f.match, call)) {
      --f.remaining;
      call.status = f.status;
      break;
    }
  }
  calls_.push_back(call);
  return call.status;
}

bool ScriptedDiskette::validRun(int drive, int cylinder, int head, int sector,
                                int count) const {
  // The limits are fixed and ignore setMediaType. Sector 6 with count 5 ends at 10 and fits;
  // sector 10 with count 2 ends at 11 and does not.
  return drive >= 0 && drive < kDrives && cylinder >= 0 && cylinder < 80 && head >= 0 &&
         head <= 1 && sector >= 1 && count >= 1 && sector + count - 1 <= kSectorsPerTrack;
}

uint8_t ScriptedDiskette::reset(int drive) {
  return record(Call{.op = Op::kReset, .drive = drive});
}

uint8_t ScriptedDiskette::setMediaType(int drive, int highestCylinder, int sectorsPerTrack,
                                       Sides sides) {
  return record(Call{.op = Op::kSetMedia, .drive = drive, .cylinder = highestCylinder,
                     .sector = sectorsPerTrack, .sides = sides});
}

uint8_t ScriptedDiskette::readSectors(int drive, int cylinder, int head, int sector,
                                      int count, uint8_t* buffer) {
  uint8_t st = record(Call{.op = Op::kRead, .drive = drive, .cylinder = cylinder,
                           .head = head, .sector = sector, .count = count});
  if (st == kOk && !validRun(drive, cylinder, head, sector, count)) {
    // record has already logged this call as the last entry, so its status is corrected there to
    // keep the log equal to what the caller gets.
    st = calls_.back().status = kSectorNotFound;
  }
  if (st != kOk) return st;
  for (int i = 0; i < count; ++i)
    std::memcpy(buffer + size_t(i) * kSectorBytes,
                sectorData(drive, cylinder, head, sector + i).data(), kSectorBytes);
  return kOk;
}

uint8_t ScriptedDiskette::writeSectors(int drive, int cylinder, int head, int sector,
                                       int count, const uint8_t* buffer) {
  uint8_t st = record(Call{.op = Op::kWrite, .drive = drive, .cylinder = cylinder,
                           .head = head, .sector = sector, .count = count});
  if (st == kOk && !validRun(drive, cylinder, head, sector, count)) {
    st = calls_.back().status = kSectorNotFound;
  }
  if (st != kOk) return st;
  for (int i = 0; i < count; ++i)
    std::memcpy(sectorData(drive, cylinder, head, sector + i).data(),
                buffer + size_t(i) * kSectorBytes, kSectorBytes);
  return kOk;
}

uint8_t ScriptedDiskette::verifySectors(int drive, int cylinder, int head, int sector,
                                        int count) {
  uint8_t st = record(Call{.op = Op::kVerify, .drive = drive, .cylinder = cylinder,
                           .head = head, .sector = sector, .count = count});
  // No data is compared: a sector never written verifies as well as any other.
  if (st == kOk && !validRun(drive, cylinder, head, sector, count)) {
    st = calls_.back().status = kSectorNotFound;
  }
  return st;
}

uint8_t ScriptedDiskette::formatTrack(int drive, int cylinder, int head,
                                      const TrackLayout& fields) {
  const ParameterTable& table = *parameterTable();
  // Gap, fill and sector count are copied now, so a later change of the table does not alter the
  // log. They and the address fields are recorded without being checked.
  Call call{.op = Op::kFormat, .drive = drive, .cylinder = cylinder, .head = head,
            .sector = 1, .count = kSectorsPerTrack,
            .gap = table.bytes[ParameterTable::kGapFormat],
            .fill = table.bytes[ParameterTable::kFillByte],
            .tableSectors = table.bytes[ParameterTable::kSectorsPerTrack], .fields = fields};
  uint8_t st = record(call);
  if (st == kOk && !validRun(drive, cylinder, head, 1, kSectorsPerTrack)) {
    st = calls_.back().status = kSectorNotFound;
  }
  if (st != kOk) return st;
  for (int s = 1; s <= kSectorsPerTrack; ++s)
    sectorData(drive, cylinder, head, s).fill(call.fill);
  return kOk;
}

}  // namespace diskette
