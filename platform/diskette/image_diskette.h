// Diskette drives A: and B: as image files. The file holds the raw diskette, 512-byte
// sectors, 10 a track, in the order cylinder, head, sector, holding the sides that the
// selected format uses:
//
//   both sides (MY, MZ)      sector (c, h, s) at ((c × 2 + h) × 10 + s − 1) × 512
//   one side (DZ, DZ up)     sector (c, h, s) at (c × 10 + s − 1) × 512, h the format's head
//
// So a two-sided image is a plain RT-11 volume image (block n at n × 512).
//
//   missing file                 no diskette: every call but reset/set media fails, 80h
//   file not writable            write-protected: reads work, writes and formats fail, 03h
//   sector beyond the end        read, verify and write fail, 04h (unformatted)
//   format track                 writes ten sectors of the fill byte, extends the file
//   cylinder above the media's   highest cylinder, or the head a one-sided medium lacks: 04h
//
// The file is opened for each call and closed after it, so an image replaced while the
// program runs is seen like a diskette changed in the drive.
#pragma once

#include <string>

#include "diskette_service.h"

namespace diskette {

class ImageDiskette : public DisketteService {
 public:
  // The image file of drive 0 (A:) or 1 (B:); an empty path is a drive without a diskette.
  // A relative path is taken from the current directory at the time of the call.
  void setImagePath(int drive, std::string path);
  const std::string& imagePath(int drive) const;

  uint8_t reset(int drive) override;
  uint8_t setMediaType(int drive, int highestCylinder, int sectorsPerTrack,
                       Sides sides) override;
  uint8_t readSectors(int drive, int cylinder, int head, int sector, int count,
                      uint8_t* buffer) override;
  uint8_t writeSectors(int drive, int cylinder, int head, int sector, int count,
                       const uint8_t* buffer) override;
  uint8_t verifySectors(int drive, int cylinder, int head, int sector, int count) override;
  uint8_t formatTrack(int drive, int cylinder, int head, const TrackLayout& fields) override;

 private:
  struct Drive {
    std::string path;
    int highestCylinder = 79;
    int sectorsPerTrack = kSectorsPerTrack;
    Sides sides = Sides::kBoth;
  };
  // Byte offset of the run's first sector in the file, or -1 with *status set when the
  // address does not exist on the medium.
  long long offsetOf(const Drive& d, int cylinder, int head, int sector, int count,
                     uint8_t* status) const;
  uint8_t transfer(int drive, int cylinder, int head, int sector, int count, uint8_t* in,
                   const uint8_t* out);

  Drive drives_[kDrives];
};

// The program's image drives (the default service). The shell sets the two paths at start.
ImageDiskette& imageDrives();

}  // namespace diskette
