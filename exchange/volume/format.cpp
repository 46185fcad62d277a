#include "format.h"

#include <algorithm>
#include <string>
#include <vector>

#include "block_device.h"
#include "diskette_device.h"
#include "formats.h"
#include "rx_image.h"
#include "volume.h"

namespace volume {
namespace {

// One track: up to three attempts of format then verify.
bool formatTrack(diskette::DisketteService& disk, int drive, int cylinder, int head,
                 diskette::TrackLayout& fields) {
  for (auto& f : fields) {
    f.cylinder = uint8_t(cylinder);
    f.head = uint8_t(head);
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (disk.formatTrack(drive, cylinder, head, fields) == 0 &&
        disk.verifySectors(drive, cylinder, head, 1, diskette::kSectorsPerTrack) == 0)
      return true;
  }
  return false;
}

}  // namespace

namespace {

// RX01, RX02: a whole image of zero sectors, track by track.
int formatRxImage(int formatCode, const std::string& path, FormatProgress& progress) {
  const RxKind kind = formatCode == kFormatRX01 ? RxKind::kRx01 : RxKind::kRx02;
  HostFile file;
  if (file.create(path) != OpenResult::kOk) return 2;
  const size_t trackBytes = size_t(kRxSectorsPerTrack) * size_t(rxSectorBytes(kind));
  const std::vector<uint8_t> zeros(trackBytes, 0);
  for (int t = 0; t < kRxTracks; ++t) {
    if (progress.stopRequested()) return 1;
    progress.cylinderStarted(t);
    progress.trackStarted(0);
    if (!file.writeAt(uint64_t(t) * trackBytes, zeros.data(), trackBytes)) progress.trackBad();
    progress.cylinderDone();
  }
  return file.resize(rxImageBytes(kind)) ? 0 : 2;
}

// IMG: the existing image's blocks cleared, its size kept. One too small for a volume is
// left as it is.
int formatPlainImage(const std::string& path, FormatProgress& progress) {
  ImageFile image;
  if (image.open(path) != OpenResult::kOk || !image.writable() ||
      image.blockCount() < kSmallestVolume)
    return 2;
  constexpr uint32_t kStep = 64;
  const std::vector<uint8_t> zeros(size_t(kStep) * kBlockBytes, 0);
  for (uint32_t b = 0; b < image.blockCount(); b += kStep) {
    if (progress.stopRequested()) return 1;
    progress.cylinderStarted(int(b / kStep));
    progress.trackStarted(0);
    if (image.write(b, std::min(kStep, image.blockCount() - b), zeros.data()) != IoResult::kOk)
      progress.trackBad();
    progress.cylinderDone();
  }
  return 0;
}

}  // namespace

int formatVolume(int formatCode, diskette::DisketteService& disk, int drive,
                 const std::string& path, FormatProgress& progress) {
  if (!isFormatCode(formatCode)) return 0;  // no such format: nothing to lay down
  const DiskFormat& format = kDiskFormats[formatCode];
  if (format.medium == Medium::kRxImage) return formatRxImage(formatCode, path, progress);
  if (format.medium == Medium::kPlainImage) return formatPlainImage(path, progress);
  DisketteDevice device(formatCode, drive, &disk);
  (void)device.prepareDrive();

  // The sectors lie on the track in their numeric order; the DZ interleave is the block
  // mapping's business.
  diskette::TrackLayout fields{};
  for (int r = 0; r < diskette::kSectorsPerTrack; ++r)
    fields[size_t(r)] = diskette::SectorAddress{0, 0, uint8_t(r + 1), 2};

  // Our own parameter table while formatting: ten sectors, the format's gap, fill 20h.
  const diskette::ParameterTable* systemTable = disk.parameterTable();
  diskette::ParameterTable table = *systemTable;
  table.bytes[diskette::ParameterTable::kSectorsPerTrack] = diskette::kSectorsPerTrack;
  table.bytes[diskette::ParameterTable::kGapFormat] = uint8_t(format.gapLength);
  table.bytes[diskette::ParameterTable::kFillByte] = 0x20;
  disk.setParameterTable(&table);

  bool stopped = false;
  for (int c = 0; c < format.cylinders; ++c) {
    if (progress.stopRequested()) {
      stopped = true;
      break;
    }
    progress.cylinderStarted(c);
    for (int h = 0; h <= 1; ++h) {
      if (format.sides == diskette::Sides::kHead0Only && h != 0) continue;
      if (format.sides == diskette::Sides::kHead1Only && h != 1) continue;
      progress.trackStarted(h);
      if (!formatTrack(disk, drive, c, h, fields)) progress.trackBad();
    }
    progress.cylinderDone();
  }

  disk.setParameterTable(systemTable);
  return stopped ? 1 : 0;
}

}  // namespace volume
