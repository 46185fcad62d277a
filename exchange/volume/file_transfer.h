// Copying files between an RT-11 volume and the host, with the guarantees every front end
// keeps:
//
//   to the host   the blocks go into a new file beside the target, which replaces the
//                 target only when every block is written: a failure never destroys a
//                 host file that was there. A file that did not exist before keeps the
//                 blocks copied so far under its name.
//   to RT-11      the block count is compared in full width (a file of more blocks than
//                 the volume has free, or than a length word holds, has no room and
//                 nothing is written); the file is entered only after every block reached
//                 the volume, so a failed write enters nothing and an RT-11 file of the
//                 same name stays as it was.
//
// Data moves in whole blocks through a buffer the caller holds, in runs of its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "volume.h"

namespace volume {

struct CopyBuffer {
  uint8_t* data = nullptr;
  uint32_t blocks = 0;  // at least 1
};

enum class [[nodiscard]] CopyResult : uint8_t {
  kDone = 0,
  kNoRoom,               // no room on the volume, or the host disk filled up
  kHostCannotCreate,     // the host file cannot be created (or replaced)
  kHostCannotOpen,       // the host file cannot be opened for reading
  kHostWriteError,
  kHostFileSizeLimit,    // the host file would pass the file-size limit (ulimit -f)
  kHostReadError,        // blocks so far are on the volume; nothing entered
  kVolumeReadError,
  kVolumeWriteError,     // nothing entered
  kDirectoryWriteError,  // the blocks are written, the directory is not
  kNoBuffer,             // no copy buffer given
  kProtected,            // a protected RT-11 file of the name is there: never replaced
  kWriteProtected,       // the volume's device cannot be written
  kRefused,              // no accepted directory, or one that must not change
};

struct CopyOutcome {
  CopyResult result = CopyResult::kDone;
  // The host file did not close, or the finished file could not take the target's name
  // (reported after `result`; with kDone the copy did not arrive).
  bool closeFailed = false;
  bool ok() const { return result == CopyResult::kDone && !closeFailed; }
};

// How the host side of a copy is dated (local time, the day's midnight):
//   kDosDates    as kova's DOS side holds dates, from 1980 on: an earlier host date is
//                entered as 1 January 1980, an earlier RT-11 date gives its day in 1980
//   kFullDates   every year an RT-11 date word holds (1972-2099) both ways; a host file
//                dated outside them is entered undated, and an undated RT-11 file keeps the
//                host file's time of writing
enum class HostDates : uint8_t { kDosDates, kFullDates };

// The volume's file `entry` into the host file `hostPath`, dated with the entry's date.
[[nodiscard]] CopyOutcome copyToHost(Volume& volume, const Entry& entry,
                                     const std::string& hostPath, const CopyBuffer& buffer,
                                     HostDates dates = HostDates::kDosDates);

// Room for a host file of `bytes` bytes under `name`: the volume's refusals first
// (kProtected, kWriteProtected, kRefused: Volume::allocate), then kNoRoom when its block
// count, in full width, is more than the free blocks or than 65535, or when no area takes
// it. kRoomReplacing asks the front end whether to replace the file of that name.
[[nodiscard]] Allocation planCopyToVolume(Volume& volume, const FileName& name,
                                          uint64_t bytes);
// The copy result of a plan that is not ok(): kNoRoom, kProtected, kWriteProtected or
// kRefused.
CopyResult copyResultOf(AllocationResult refused);
// Writes the host file `hostPath` (of the planned size; a shorter one is padded with
// zeros) into the planned area, then enters it, dated with the host file's date, and
// writes the directory.
[[nodiscard]] CopyResult copyToVolume(Volume& volume, const Allocation& plan,
                                      const std::string& hostPath, uint64_t bytes,
                                      const CopyBuffer& buffer,
                                      HostDates dates = HostDates::kDosDates);

// One host file of a group copy: its path, the RT-11 name it is entered under and its size.
struct HostSource {
  std::string path;
  FileName name;
  uint64_t bytes = 0;
};

struct GroupCopyOutcome {
  CopyResult result = CopyResult::kDone;
  size_t failed = 0;  // the source the failure belongs to (with kNoRoom: the one not placed)
};

// Several host files in one change of the volume: every file is placed first (kNoRoom for
// the first that finds no room, kProtected for the first that would replace a protected
// file, nothing written), then every file's blocks are written,
// and the directory is written once, at the end. A failure anywhere before that enters
// none of them and leaves every RT-11 file as it was: the blocks go only into areas that
// were free before, since a file being replaced gives its blocks back only when the
// directory is written. The sources' names differ. After a failure the volume holds the
// directory as the device has it; with kNoRoom it still holds the files placed so far, so
// the caller can tell why the failed one found no room, and a read() takes them away.
[[nodiscard]] GroupCopyOutcome copyGroupToVolume(Volume& volume,
                                                 const std::vector<HostSource>& sources,
                                                 const CopyBuffer& buffer,
                                                 HostDates dates = HostDates::kDosDates);

// RT-11 date word of a packed DOS date (years before 1972 or after 2099: no date), and the
// DOS date of an RT-11 date word (years before 1980 become 1980).
uint16_t rt11DateFromDos(uint16_t dosDate);
uint16_t dosDateFromRt11(uint16_t rt11Date);
// The RT-11 date word of a host time's local day (0 outside 1972-2099), and the host time
// of an RT-11 date's local midnight (nullopt for an undated word or one RT-11 cannot read).
uint16_t rt11DateOfHostTime(int64_t seconds);
std::optional<int64_t> hostTimeOfRt11Date(uint16_t rt11Date);

}  // namespace volume
