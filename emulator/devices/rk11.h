// DEC's RK11 disk controller with RK05 drives 0-7: 2.5 MB cartridges of 203 cylinders, two
// surfaces, 12 sectors of 256 words (4872 blocks of 512 bytes).
//
//   177400 RKDS drive status (read only)   177406 RKWC word count (two's complement)
//   177402 RKER error (read only)          177410 RKBA bus address
//   177404 RKCS control and status         177412 RKDA disk address (drive, cylinder,
//                                                   surface, sector)
//   177414 RKMR, 177416 RKDB: maintenance and data buffer, read as 0, writes ignored.
//   Interrupt vector 220.
//
// Functions (RKCS bits 1-3 with GO): control reset, write, read, write check, seek, read
// check, drive reset, write lock. A seek or a drive reset sets ready at once and search
// complete (with its interrupt, the drive's number in RKDS 15-13) when the heads arrive;
// transfers set ready when they end. A drive that was not given on the command line is not
// there (non-existent drive); one given whose image could not be opened has no pack (drive
// error). A write-locked image is a write-locked drive (RKDS bit 5, write lock error).
// Transfers run over the cartridge's sectors in order and stop at its end with overrun; a
// bus address from 160000 up (or any extended address) is non-existent memory.
#pragma once

#include <cstdint>
#include <string>

#include "disk_controller.h"

namespace zq::dec {

class Rk11 : public DiskController {
 public:
  static constexpr uint16_t kBase = 0177400;
  static constexpr uint16_t kVector = 0220;
  static constexpr int kDrives = 8;
  static constexpr int kCylinders = 203, kSurfaces = 2, kSectors = 12;
  static constexpr uint32_t kWordsPerSector = 256;
  static constexpr uint32_t kBlocks = kCylinders * kSurfaces * kSectors;  // 4872
  static constexpr uint64_t kImageBytes = uint64_t(kBlocks) * 512;       // 2494464

  // Registers.
  static constexpr uint16_t kRkds = 0177400, kRker = 0177402, kRkcs = 0177404, kRkwc = 0177406,
                            kRkba = 0177410, kRkda = 0177412, kRkmr = 0177414, kRkdb = 0177416;

  // RKCS.
  static constexpr uint16_t kGo = 01, kFunction = 016, kMemoryExtension = 060,
                            kInterruptEnable = 0100, kReady = 0200, kStopOnSoftError = 0400,
                            kFormat = 02000, kInhibitIncrement = 04000,
                            kSearchComplete = 020000, kHardError = 040000, kError = 0100000;
  enum Function { controlReset, write, read, writeCheck, seek, readCheck, driveReset, writeLock };

  // RKER.
  static constexpr uint16_t kWriteCheckError = 01, kChecksumError = 02,
                            kNonExistentSector = 040, kNonExistentCylinder = 0100,
                            kNonExistentDrive = 0200, kTimingError = 0400, kDataLate = 01000,
                            kNonExistentMemory = 02000, kProgrammingError = 04000,
                            kSeekError = 010000, kWriteLockError = 020000, kOverrun = 040000,
                            kDriveError = 0100000;

  // RKDS.
  static constexpr uint16_t kSectorCounter = 017, kOnSector = 020, kWriteLocked = 040,
                            kReadWriteSeekReady = 0100, kDriveReady = 0200,
                            kSectorCounterOk = 0400, kRk05 = 04000;

  Rk11() = default;
  ~Rk11() override;

  const char* deviceName() const override { return "RK"; }
  int driveCount() const override { return kDrives; }
  uint16_t csrAddress() const override { return kRkcs; }  // where DEC's ROM leaves R1
  void attachToBus() override;
  std::string attachDrive(int unit, DriveImage image) override;
  void attachDriveWithoutPack(int unit) override;
  bool bootRead(int unit) override;

 protected:
  void complete(int drive) override;

 private:
  struct Drive {
    bool present = false;   // given on the command line
    DriveImage image;       // no pack when not attached
    int cylinder = 0;       // where the heads are
    Function function = controlReset;  // the function in progress (while scheduled)
    bool softwareLock = false;         // the write lock function's, until a drive reset
    bool locked() const { return softwareLock || image.writeLocked(); }
  };

  static uint16_t readRegister(void* self, uint16_t address);
  static void writeRegister(void* self, uint16_t address, uint16_t value);
  static bool requesting(void* self);
  static void taken(void* self);
  static void reset(void* self);

  void resetController();
  void start();
  void transfer(Drive& drive);
  void setDone(uint16_t error);
  uint16_t driveStatus() const;
  uint16_t controlStatus() const;
  void publish();

  Drive drives_[kDrives];
  uint16_t cs_ = kReady;  // the bits kept: function, extension, enable, ready, SSE, FMT,
                          // INH, search complete; ERR and HE come from er_
  uint16_t er_ = 0, wc_ = 0, ba_ = 0, da_ = 0;
  uint16_t interruptingDrive_ = 0;  // RKDS bits 15-13
  int lastDrive_ = 0;               // the drive of the last function but a seek's end
  uint8_t sectorCounter_ = 0;
  // Interrupts waiting: bit 0 the controller's (a function done), bit 1 + n drive n's
  // search complete. `request_` is the line's state.
  uint16_t queue_ = 0;
  bool request_ = false;
};

}  // namespace zq::dec
