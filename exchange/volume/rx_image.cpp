/*
 * Gives RT-11 blocks access to an RX image kept in physical sector order. Each block is split into
 * logical sectors; rxSectorOf finds the physical place of each, rxImageOffset its byte offset, and
 * RxImage moves it through the host file. Transfers go sector by sector because logical neighbours
 * do not lie side by side in the file.
 */
#include "rx_image.h"

namespace volume {

// Logical sector 40: t = 1 and i = 14 × 2 = 28, which becomes 3; (3 + 6) mod 26 + 1 gives sector
// 10 of track 2.
RxSector rxSectorOf(uint32_t logicalSector) {
  const int t = int(logicalSector / kRxSectorsPerTrack);
  int i = int(logicalSector % kRxSectorsPerTrack) * 2;
  // Taking off 25 and not 26 moves the second half to odd offsets; with 26 it would hit the even
  // ones again.
  if (i >= kRxSectorsPerTrack) i -= kRxSectorsPerTrack - 1;  // the odd sectors second
  return RxSector{t + 1, (i + 6 * t) % kRxSectorsPerTrack + 1};
}

uint64_t rxImageOffset(RxKind kind, uint32_t logicalSector) {
  const RxSector p = rxSectorOf(logicalSector);
  return (uint64_t(p.track) * kRxSectorsPerTrack + uint64_t(p.sector - 1)) *
         uint64_t(rxSectorBytes(kind));
}

OpenResult RxImage::open(const std::string& path, bool wantWrite) {
  return file_.open(path, wantWrite);
}

OpenResult RxImage::create(const std::string& path) {
  const OpenResult result = file_.create(path);
  if (result != OpenResult::kOk) return result;
  // Only ever grows the file; a longer one keeps its length.
  if (file_.size() < rxImageBytes(kind_) && !file_.resize(rxImageBytes(kind_)))
    return OpenResult::kFailed;
  return OpenResult::kOk;
}

IoResult RxImage::read(uint32_t first, uint32_t count, void* data) {
  // Added in 64 bits, so a large first cannot wrap round and pass the check.
  if (uint64_t(first) + count > blockCount()) return IoResult::kOutOfRange;
  const int bytes = rxSectorBytes(kind_);
  const uint32_t perBlock = uint32_t(kBlockBytes / bytes);
  auto* out = static_cast<uint8_t*>(data);
  for (uint32_t n = first * perBlock, end = (first + count) * perBlock; n < end; ++n) {
    if (!file_.readAt(rxImageOffset(kind_, n), out, size_t(bytes))) return IoResult::kFailed;
    out += bytes;
  }
  return IoResult::kOk;
}

IoResult RxImage::write(uint32_t first, uint32_t count, const void* data) {
  if (!file_.writable()) return IoResult::kWriteProtected;
  if (uint64_t(first) + count > blockCount()) return IoResult::kOutOfRange;
  const int bytes = rxSectorBytes(kind_);
  const uint32_t perBlock = uint32_t(kBlockBytes / bytes);
  const auto* in = static_cast<const uint8_t*>(data);
  for (uint32_t n = first * perBlock, end = (first + count) * perBlock; n < end; ++n) {
    // Sectors already written stay written when a later one fails.
    if (!file_.writeAt(rxImageOffset(kind_, n), in, size_t(bytes))) return IoResult::kFailed;
    in += bytes;
  }
  return IoResult::kOk;
}

}  // namespace volume
