// The directory as the volume holds it, entry by entry, untidied: tentative files keep
// their names and status, neighbouring empty areas and empty areas of length 0 stay apart,
// and each entry knows its segment. Listings that show every entry (rt11 ls --full) and
// checks read it; changes go through Volume.
#pragma once

#include <optional>
#include <vector>

#include "block_device.h"
#include "volume.h"

namespace volume {

struct StoredEntry {
  Entry entry;      // status as stored; the name and date of permanent and tentative files
  int segment = 0;  // the segment holding it, 1..31
  bool isTentative() const { return (entry.status & kStatusTentative) != 0 && !entry.isFile(); }
};

// Walks the chain from block 6 as stored on the device, starts counted from each segment's
// first-block word. nullopt when a segment does not read or the chain is not one a
// directory can have (a segment count outside 1..31, a link past it, a segment reached
// twice, extra bytes RT-11 cannot hold, no end mark): Volume::read tells which.
std::optional<std::vector<StoredEntry>> scanStoredDirectory(BlockDevice& device);

}  // namespace volume
