// A diskette drive as a block device: one of the four diskette formats on drive 0 (A:) or
// 1 (B:) of the diskette service, with the format's block mapping and the retry rules.
//
//   two-sided (MY, MZ)       block b: track b / 10 (head t mod 2, cylinder t / 2), sector
//                            b mod 10 + 1; a run goes to the end of the track side
//   single-sided (DZ, DZ up) 2:1 interleave with a skew of two sectors a track, the volume
//                            starting on cylinder 1 with its last track on cylinder 0,
//                            head 0 (DZ) or 1 (DZ up); one sector a call
//
// Each piece of a transfer gets up to three attempts; a write attempt is write then verify.
#pragma once

#include "block_device.h"
#include "formats.h"

namespace volume {

// One transfer: a run of sectors on one track side.
struct TrackRun {
  int cylinder = 0;
  int head = 0;
  int sector = 1;  // first sector, 1..10
  int count = 0;   // sectors in the run
  bool operator==(const TrackRun&) const = default;
};

// MY, MZ: never fails; the run stops at the end of the track side. `remaining` >= 1.
TrackRun mapBlockTwoSided(int block, int remaining);
// DZ, DZ up on `head`: 0 and *run filled, or 1 for a block outside 0..799.
int mapBlockSingleSided(int block, int head, TrackRun* run);

class DisketteDevice final : public BlockDevice {
 public:
  // `service` nullptr: the program's diskette service at the time of each call.
  DisketteDevice(int formatCode, int drive, diskette::DisketteService* service = nullptr)
      : code_(formatCode), drive_(drive), service_(service) {}

  int formatCode() const { return code_; }
  int drive() const { return drive_; }
  // The format's capacity (0 for a code that is not a diskette format's).
  uint32_t blockCount() const override;
  // Every block the mapping reaches is tried, also past the capacity (the medium decides).
  [[nodiscard]] IoResult read(uint32_t first, uint32_t count, void* data) override;
  [[nodiscard]] IoResult write(uint32_t first, uint32_t count, const void* data) override;
  // Resets the drive and sets its media type for the format (what the drive reports is of
  // no interest: a missing diskette shows at the first read). False for a bad code.
  bool prepareDrive();
  void prepare() override { (void)prepareDrive(); }
  // The image drives open their file at each call: flushing syncs the drive's image file.
  [[nodiscard]] IoResult flush() override;

  diskette::DisketteService& service() const;

 private:
  IoResult transfer(uint8_t* in, const uint8_t* out, uint32_t count, uint32_t block);
  bool transferRun(const TrackRun& run, uint8_t* in, const uint8_t* out);

  int code_;
  int drive_;
  diskette::DisketteService* service_;
};

}  // namespace volume
