// DEC's RL11/RLV12 disk controller with RL01 and RL02 drives 0-3: cartridges of 256 (RL01)
// or 512 (RL02) cylinders, two heads, 40 sectors of 128 words a track.
//
//   174400 RLCS control and status      174404 RLDA disk address, seek difference, or
//   174402 RLBA bus address                    get-status command
//   174406 RLMP multipurpose: word count; status and header words read out in turn
//   174410 RLBAE bus address extension (the RLV12's, bits 0-5)
//   Interrupt vector 160.
//
// Functions (RLCS bits 1-3, started by clearing ready): no operation, write check, get
// status, seek, read header, write, read, read without header check. The drive's type comes
// from its image's size (up to an RL01's 5242880 bytes, with room for the 512-byte footer
// SIMH may append, an RL01; beyond that an RL02, also when shorter than 10485760 as SIMH
// leaves some). The last track, with the bad-sector file, is the image's own data.
// Seeks are relative to the cylinder the heads are on; a transfer stays within one track and
// checks that the heads are on the address's cylinder and surface (header not found else).
// A drive not given on the command line does not answer (drive select error); one given
// whose image could not be opened has no cartridge (not spun up).
#pragma once

#include <cstdint>
#include <string>

#include "disk_controller.h"

namespace zq::dec {

class Rl11 : public DiskController {
 public:
  static constexpr uint16_t kBase = 0174400;
  static constexpr uint16_t kVector = 0160;
  static constexpr int kDrives = 4;
  static constexpr int kHeads = 2, kSectors = 40;
  static constexpr uint32_t kWordsPerSector = 128;
  static constexpr uint64_t kRl01Bytes = 5242880, kRl02Bytes = 10485760;

  static constexpr uint16_t kRlcs = 0174400, kRlba = 0174402, kRlda = 0174404, kRlmp = 0174406,
                            kRlbae = 0174410;

  // RLCS.
  static constexpr uint16_t kDriveReady = 01, kFunction = 016, kMemoryExtension = 060,
                            kInterruptEnable = 0100, kControllerReady = 0200,
                            kDriveSelect = 01400, kOperationIncomplete = 02000,
                            kCrcError = 04000, kDataLate = 010000,
                            kNonExistentMemory = 020000, kDriveError = 040000,
                            kError = 0100000;
  static constexpr uint16_t kHeaderNotFound = kDataLate | kOperationIncomplete;
  enum Function { noOperation, writeCheck, getStatus, seek, readHeader, write, read,
                  readWithoutHeaderCheck };

  // RLDA as a get-status command and as a seek difference.
  static constexpr uint16_t kGetStatusMarker = 02, kResetErrors = 010;
  static constexpr uint16_t kSeekMarker = 01, kSeekInward = 04, kSeekHead = 020;

  // The drive status of get status.
  static constexpr uint16_t kStateMask = 07, kLoadState = 0, kSeekState = 4, kLockOn = 5;
  static constexpr uint16_t kBrushesHome = 010, kHeadsOut = 020, kCoverOpen = 040,
                            kHeadSelect = 0100, kRl02 = 0200, kDriveSelectError = 0400,
                            kVolumeCheck = 01000, kWriteGateError = 02000,
                            kSpinError = 04000, kSeekTimeOut = 010000, kWriteLock = 020000,
                            kHeadCurrentError = 040000, kWriteDataError = 0100000;
  static constexpr uint16_t kDriveErrors = 0177400 & ~kWriteLock;

  ~Rl11() override;

  const char* deviceName() const override { return "DL"; }
  int driveCount() const override { return kDrives; }
  uint16_t csrAddress() const override { return kRlcs; }
  void attachToBus() override;
  std::string attachDrive(int unit, DriveImage image) override;
  void attachDriveWithoutPack(int unit) override;
  bool bootRead(int unit) override;

  // True when drive `unit` holds an RL02 cartridge.
  bool isRl02(int unit) const { return drives_[unit].rl02; }

 protected:
  void complete(int drive) override;

 private:
  struct Drive {
    bool present = false;
    DriveImage image;
    bool rl02 = false;
    uint16_t position = 0;  // cylinder, head and sector under the heads (RLDA's layout)
    uint16_t status = 0;    // state and error bits of the drive status
    Function function = noOperation;
    int cylinders() const { return rl02 ? 512 : 256; }
  };

  static uint16_t readRegister(void* self, uint16_t address);
  static void writeRegister(void* self, uint16_t address, uint16_t value);
  static bool requesting(void* self);
  static void taken(void* self);
  static void reset(void* self);

  void resetController();
  void start(int number);
  void finish(Drive& drive, int number);
  void transfer(Drive& drive);
  void setDone(uint16_t errors);
  uint16_t controlStatus() const;
  void publish();

  Drive drives_[kDrives];
  uint16_t cs_ = kControllerReady;  // without drive ready (from the drive) and ERR (a sum)
  uint16_t ba_ = 0, da_ = 0, bae_ = 0;
  uint16_t mp_[3] = {};  // the multipurpose register and the two words queued behind it
  int busyDrive_ = -1;   // the drive whose function holds the controller
  bool request_ = false;
};

}  // namespace zq::dec
