// RX01 and RX02 diskette images in physical sector order, as SIMH keeps them: 77 tracks of
// 26 sectors, sector (t, s) at (t × 26 + s − 1) × sector size. RT-11 leaves track 0 out
// and lays its logical sectors over tracks 1-76 with a 2:1 interleave and a skew of six
// sectors from track to track:
//
//   logical sector n:  t = n / 26, i = n mod 26
//   physical track     t + 1
//   physical sector    (2i (+1 when i >= 13, i.e. 2i − 25) + 6t) mod 26, plus 1
//
//   kind   sector  image bytes  logical sectors  blocks
//   RX01   128     256256       1976             494
//   RX02   256     512512       1976             988
#pragma once

#include <cstdint>
#include <string>

#include "block_device.h"

namespace volume {

enum class RxKind : uint8_t { kRx01, kRx02 };

constexpr int kRxTracks = 77;
constexpr int kRxSectorsPerTrack = 26;
constexpr int rxSectorBytes(RxKind kind) { return kind == RxKind::kRx01 ? 128 : 256; }
constexpr uint64_t rxImageBytes(RxKind kind) {
  return uint64_t(kRxTracks) * kRxSectorsPerTrack * rxSectorBytes(kind);
}
constexpr uint32_t rxBlocks(RxKind kind) {
  return uint32_t((kRxTracks - 1) * kRxSectorsPerTrack * rxSectorBytes(kind) / kBlockBytes);
}
static_assert(rxImageBytes(RxKind::kRx01) == 256256 && rxImageBytes(RxKind::kRx02) == 512512);
static_assert(rxBlocks(RxKind::kRx01) == 494 && rxBlocks(RxKind::kRx02) == 988);

struct RxSector {
  int track = 0;   // physical, 1..76
  int sector = 0;  // physical, 1..26
  bool operator==(const RxSector&) const = default;
};
// The physical place of logical sector n (0 .. 1975).
RxSector rxSectorOf(uint32_t logicalSector);
// Byte offset of that sector in the image.
uint64_t rxImageOffset(RxKind kind, uint32_t logicalSector);

class RxImage final : public BlockDevice {
 public:
  explicit RxImage(RxKind kind) : kind_(kind) {}
  // Opens an existing image. A shorter file reads as far as it goes (sectors beyond its
  // end fail to read; writing there extends it).
  [[nodiscard]] OpenResult open(const std::string& path, bool wantWrite = true);
  // Creates the file when missing and makes it a whole image (existing bytes are kept).
  [[nodiscard]] OpenResult create(const std::string& path);

  RxKind kind() const { return kind_; }
  uint32_t blockCount() const override { return rxBlocks(kind_); }
  [[nodiscard]] IoResult read(uint32_t first, uint32_t count, void* data) override;
  [[nodiscard]] IoResult write(uint32_t first, uint32_t count, const void* data) override;
  bool writable() const override { return file_.writable(); }
  [[nodiscard]] IoResult flush() override {
    return file_.syncData() ? IoResult::kOk : IoResult::kFailed;
  }
  HostFile& file() { return file_; }

 private:
  RxKind kind_;
  HostFile file_;
};

}  // namespace volume
