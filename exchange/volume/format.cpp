#include "format.h"

#include <string>

#include "diskette.h"

namespace volume {
namespace {

constexpr uint16_t kEscKey = 0x011B;

void putWord(uint8_t* block, int index, uint16_t value) {
  block[2 * index] = uint8_t(value & 0xFF);
  block[2 * index + 1] = uint8_t(value >> 8);
}

// One track: up to three attempts of format then verify.
bool formatTrack(int drive, int cylinder, int head, diskette::TrackLayout& fields) {
  diskette::DisketteService& disk = diskette::service();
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

int formatDiskette(int formatCode, int drive, term::Console& console) {
  selectFormat(formatCode, drive);
  if (prepareDrive() != 0) return 0;  // no such format: nothing to lay down
  const DiskSelection& sel = diskSelection();
  const DiskFormat& format = kDiskFormats[sel.formatCode];

  // The sectors lie on the track in their numeric order; the DZ interleave is the block
  // mapping's business.
  diskette::TrackLayout fields{};
  for (int r = 0; r < diskette::kSectorsPerTrack; ++r)
    fields[size_t(r)] = diskette::SectorAddress{0, 0, uint8_t(r + 1), 2};

  // Our own parameter table while formatting: ten sectors, the format's gap, fill 20h.
  diskette::DisketteService& disk = diskette::service();
  const diskette::ParameterTable* systemTable = disk.parameterTable();
  diskette::ParameterTable table = *systemTable;
  table.bytes[diskette::ParameterTable::kSectorsPerTrack] = diskette::kSectorsPerTrack;
  table.bytes[diskette::ParameterTable::kGapFormat] = uint8_t(format.gapLength);
  table.bytes[diskette::ParameterTable::kFillByte] = 0x20;
  disk.setParameterTable(&table);

  term::Screen& screen = console.screen();
  screen.clearWindow();
  screen.gotoXY(2, 2);
  screen.putText("cylinder");
  screen.gotoXY(12, 2);
  screen.putText("head");
  screen.gotoXY(2, 3);

  bool stopped = false;
  for (int c = 0; c < format.cylinders; ++c) {
    if (console.keyWaiting() && console.readKey().code == kEscKey) {
      stopped = true;
      break;
    }
    screen.gotoXY(2, screen.whereY());
    screen.putText(std::to_string(c));
    for (int h = 0; h <= 1; ++h) {
      if (format.sides == diskette::Sides::kHead0Only && h != 0) continue;
      if (format.sides == diskette::Sides::kHead1Only && h != 1) continue;
      screen.gotoXY(12, screen.whereY());
      screen.putText(std::to_string(h));
      if (!formatTrack(sel.drive, c, h, fields)) screen.putText(" -- bad\n");
    }
    console.refresh();
  }

  disk.setParameterTable(systemTable);
  return stopped ? 1 : 0;
}

uint8_t* initDirectory(uint8_t** place) {
  // The shell writes the block straight after this, often after a change of format with
  // no read in between: the drive must take the selected medium first, or an image would
  // place block 6 by the sides of the format read last.
  (void)prepareDrive();
  uint8_t* block = blockBuffer();
  const uint16_t capacity = uint16_t(volumeCapacity());
  putWord(block, 0, 4);        // segments provided
  putWord(block, 1, 0);        // no next segment
  putWord(block, 2, 1);        // highest segment in use
  putWord(block, 3, 0);        // no extra bytes
  putWord(block, 4, 14);       // the file area starts at block 6 + 2 × 4
  putWord(block, 5, 0001000);  // one empty area ...
  putWord(block, 9, uint16_t(capacity - 14));  // ... over the rest of the volume
  putWord(block, 10, 0);
  putWord(block, 11, 0);
  putWord(block, 12, 0004000);  // end of segment
  putWord(block, 16, 0);
  putWord(block, 17, 0);
  putWord(block, 18, 0);
  if (place) *place = block;
  return block;
}

}  // namespace volume
