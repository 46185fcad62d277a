#include "rx_diskette.h"

#include <cstring>

namespace zq::dec {

uint64_t rxRt11ByteOffset(uint32_t block, uint32_t byte, RxDensity density) {
  const uint32_t size = rxSectorBytes(density);
  const uint32_t logical = block * (512 / size) + byte / size;  // RT-11's sector number
  const uint32_t track = logical / kRxSectors;
  const uint32_t index = logical % kRxSectors;
  // Every other sector round the track, the second pass one further; each track starts 6
  // sectors on from the one before; track 0 is left out.
  const uint32_t interleaved = (2 * index) % kRxSectors + (2 * index >= uint32_t(kRxSectors));
  const uint32_t sector = (interleaved + 6 * track) % kRxSectors + 1;
  return rxSectorOffset(int(track + 1), int(sector), density) + byte % size;
}

namespace {

// RT-11's home block names the system that wrote it at offset 760 (octal).
constexpr char kSystemId[] = "DECRT11A";
constexpr uint32_t kSystemIdOffset = 0760;

bool holdsHomeBlock(RxDensity density, RxImageReader readAt, void* context) {
  uint8_t id[sizeof kSystemId - 1];
  const uint64_t offset = rxRt11ByteOffset(1, kSystemIdOffset, density);
  return readAt(context, offset, id, sizeof id) && std::memcmp(id, kSystemId, sizeof id) == 0;
}

}  // namespace

RxDensity rx02MediumDensity(uint64_t fileSize, RxImageReader readAt, void* context) {
  const uint64_t single = rxImageBytes(RxDensity::single);
  if (fileSize == single) return RxDensity::single;
  if (fileSize > single) return RxDensity::double_;
  if (holdsHomeBlock(RxDensity::single, readAt, context) &&
      !holdsHomeBlock(RxDensity::double_, readAt, context))
    return RxDensity::single;
  return RxDensity::double_;
}

}  // namespace zq::dec
