// The RX01 and RX02 diskette as its image holds it: 77 tracks (0-76) of 26 sectors (1-26),
// 128 bytes a sector in single density (RX01, and an RX02 drive reading an RX01 diskette),
// 256 in double density; the image is the sectors in physical order, track by track, as
// SIMH writes it (256256 and 512512 bytes). RT-11's own block order (2:1 interleave, a skew
// of 6 sectors a track, track 0 unused) is its handlers' business; it is known here only to
// tell the density of a short image.
#pragma once

#include <cstdint>

namespace zq::dec {

constexpr int kRxTracks = 77;
constexpr int kRxSectors = 26;

enum class RxDensity { single, double_ };

constexpr uint32_t rxSectorBytes(RxDensity density) {
  return density == RxDensity::single ? 128 : 256;
}
constexpr uint64_t rxImageBytes(RxDensity density) {
  return uint64_t(kRxTracks) * kRxSectors * rxSectorBytes(density);
}

// The byte offset in the image of `sector` (1-26) on `track` (0-76).
constexpr uint64_t rxSectorOffset(int track, int sector, RxDensity density) {
  return (uint64_t(track) * kRxSectors + uint64_t(sector - 1)) * rxSectorBytes(density);
}

// Where RT-11 keeps byte `byte` (0-511) of its block `block`: the image offset.
uint64_t rxRt11ByteOffset(uint32_t block, uint32_t byte, RxDensity density);

// The medium in an RX02 drive, from the image alone. A full single-density image (256256
// bytes) is an RX01 diskette and anything longer a double-density one. A shorter image (SIMH
// writes an image only as far as it was touched) is double density unless it holds RT-11's
// home block in the single-density place and not in the double-density one: `readAt` reads
// bytes of the image (zeros past its end) and returns false on a host error.
using RxImageReader = bool (*)(void* context, uint64_t offset, uint8_t* buffer, uint32_t count);
RxDensity rx02MediumDensity(uint64_t fileSize, RxImageReader readAt, void* context);

}  // namespace zq::dec
