// The PC BIOS diskette service (INT 13h) as the volume code uses it: reset, set media type,
// read, write and verify a run of sectors, format a track. Every call returns a BIOS status
// byte: 0 (carry clear) on success, a non-zero status on failure. Callers look only at
// zero versus non-zero; the particular codes are there for tests and diagnostics.
//
//   sector address:  drive 0 (A:) or 1 (B:), cylinder, head 0 or 1, sector 1..10,
//                    count of sectors (a run never passes the end of a track side)
//
// The program's one service is `service()`; by default it is the image-file backend
// (image_diskette.h), tests install a scripted double (scripted_diskette.h) instead.
#pragma once

#include <array>
#include <cstdint>

namespace diskette {

// BIOS status codes (AH after INT 13h).
enum Status : uint8_t {
  kOk = 0x00,
  kBadCommand = 0x01,        // a parameter the controller does not accept
  kWriteProtected = 0x03,
  kSectorNotFound = 0x04,    // no such sector on the medium (beyond the end, unformatted)
  kCrcError = 0x10,          // the data did not read back (used by the double)
  kNotReady = 0x80,          // time-out: no diskette in the drive, or no such drive
};

constexpr int kDrives = 2;
constexpr int kSectorBytes = 512;
constexpr int kSectorsPerTrack = 10;

// Which sides of the diskette the selected format uses. The BIOS set-media-type call knows
// only cylinders and sectors; the image backend needs the sides as well to find a sector in
// the file, so the layer adds them to that call.
enum class Sides : uint8_t {
  kBoth,       // heads 0 and 1 (MY, MZ)
  kHead0Only,  // one side, head 0 (DZ)
  kHead1Only,  // one side, head 1 (DZ up)
};

// One sector address field of a track to format: cylinder C, head H, sector R, size code N.
struct SectorAddress {
  uint8_t cylinder = 0;
  uint8_t head = 0;
  uint8_t sector = 1;
  uint8_t sizeCode = 2;  // 2: 512 bytes
  bool operator==(const SectorAddress&) const = default;
};
using TrackLayout = std::array<SectorAddress, kSectorsPerTrack>;

// The 11-byte diskette parameter table in the PC BIOS layout (what vector 1Eh points to).
struct ParameterTable {
  std::array<uint8_t, 11> bytes{};
  static constexpr int kSectorSize = 3, kSectorsPerTrack = 4, kGapRead = 5, kDataLength = 6,
                       kGapFormat = 7, kFillByte = 8;
};
static_assert(sizeof(ParameterTable) == 11);

// The table a PC BIOS installs for a 1.44 MB drive: 512-byte sectors, 18 sectors a track,
// format gap 6Ch, fill byte F6h.
ParameterTable biosParameterTable();

class DisketteService {
 public:
  virtual ~DisketteService() = default;

  // 00h: reset the diskette system for a drive.
  virtual uint8_t reset(int drive) = 0;
  // 18h: set the media type for formatting and later transfers (highest cylinder number,
  // sectors per track), plus the sides the format uses.
  virtual uint8_t setMediaType(int drive, int highestCylinder, int sectorsPerTrack,
                               Sides sides) = 0;
  // 02h / 03h / 04h: a run of `count` sectors from `sector` on one track side.
  virtual uint8_t readSectors(int drive, int cylinder, int head, int sector, int count,
                              uint8_t* buffer) = 0;
  virtual uint8_t writeSectors(int drive, int cylinder, int head, int sector, int count,
                               const uint8_t* buffer) = 0;
  virtual uint8_t verifySectors(int drive, int cylinder, int head, int sector, int count) = 0;
  // 05h: format one track with the ten address fields given; the gap length and the fill
  // byte come from the parameter table in force (bytes 7 and 8), as with the BIOS.
  virtual uint8_t formatTrack(int drive, int cylinder, int head, const TrackLayout& fields) = 0;

  // Vector 1Eh: the parameter table in force. Never null; a fresh service points at its
  // own copy of biosParameterTable().
  const ParameterTable* parameterTable() const { return table_; }
  void setParameterTable(const ParameterTable* table) { table_ = table ? table : &own_; }

 private:
  ParameterTable own_ = biosParameterTable();
  const ParameterTable* table_ = &own_;
};

// The program's diskette service. Installing nullptr goes back to the image backend.
DisketteService& service();
void installService(DisketteService* replacement);

}  // namespace diskette
