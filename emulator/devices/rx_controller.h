// DEC's RX floppy controllers: the RX11 (RXV11) with two RX01 drives and the RX211 (RXV21)
// with two RX02 drives. A machine has one of them, at the same address either way:
//
//   177170  RXCS  command and status      vector 264
//   177172  RXDB  data buffer: the sector, track, byte, word count, bus address or key a
//                 function asks for, and afterwards its status (RXES) or error code
//
// RXCS, written: bit 0 GO, bits 1-3 the function, bit 4 the drive, bit 6 interrupt enable,
// bit 14 INIT; the RX211 also takes bit 8 (double density) and bits 12-13 (bus address bits
// 16-17). RXCS, read: bit 5 DONE, bit 6 IE, bit 7 TR (the controller waits for RXDB, or, when
// emptying an RX11's buffer, has a byte there), bit 15 error, and on the RX211 bit 11 (an RX02
// controller: RT-11's DX and DY handlers install only on their own one). The function, drive,
// density and address bits are write-only, as on DEC's controllers.
//
// Functions: 0 fill the sector buffer (RX11: 128 bytes through RXDB; RX211: word count, then
// bus address, by DMA), 1 empty it (the same, the other way), 2 write a sector, 6 write a
// sector with the deleted-data mark, 3 read one (each: sector, then track, through RXDB),
// 5 read status, 7 read the error code (RX11: into RXDB; RX211: 4 words of extended status
// by DMA to the bus address given), and on the RX211 4 set the medium's density (key 111,
// then the whole diskette is erased in the new density). Every step ends through the
// controller's countdown a few service calls after the access that started it, never inside
// that instruction; the end sets DONE, puts RXES in RXDB and interrupts when IE is set (also
// when IE is set while DONE is). INIT (and the bus's RESET) ends any function, moves drive 0
// to track 1 and reads its sector 1 there, and ends with DONE.
//
// Errors (the error code, and RXCS bit 15): 040 a track
// past 76; 070 sector 0 or past 26; 110 the drive has no diskette (image), or the host
// failed a write; 100 a write to a write-locked drive (an image its owner may not write; the
// RX11 also sets RXES bit 3); 200 a sector the host could not read (RXES CRC error). RX211
// only: 230 a word count past the sector (RXES 2000), 240 a sector of the other density than
// the function's (RXES 20), 250 a wrong key for set density, 100 set density on a
// write-locked drive, or to single density on an image longer than that; a DMA word outside
// memory ends the transfer with RXES 4000 (non-existent memory) and the words not moved left
// in the word count. RXES keeps its error and deleted-data bits through read status and read
// error code; every other function starts without them. INIT with no diskette in drive 0
// leaves error code 010, and with none in drive 1 020, but neither sets the error bit.
//
// An RX02 drive's diskette is single or double density by its image (rx_diskette.h); set
// density changes it. The images never grow past the diskette's size.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "disk_controller.h"
#include "drive_image.h"
#include "rx_diskette.h"

namespace zq::dec {

constexpr uint16_t kRxcs = 0177170;
constexpr uint16_t kRxdb = 0177172;
constexpr uint16_t kVectorRx = 0264;

// RXCS bits.
constexpr uint16_t kRxGo = 0000001;
constexpr uint16_t kRxFunction = 0000016;
constexpr uint16_t kRxUnit = 0000020;
constexpr uint16_t kRxDone = 0000040;
constexpr uint16_t kRxInterruptEnable = 0000100;
constexpr uint16_t kRxTransferRequest = 0000200;
constexpr uint16_t kRxDoubleDensity = 0000400;
constexpr uint16_t kRxRx02 = 0004000;
constexpr uint16_t kRxExtendedAddress = 0030000;
constexpr uint16_t kRxInit = 0040000;
constexpr uint16_t kRxError = 0100000;

// Functions, as RXCS bits 1-3 hold them.
enum RxFunction : uint16_t {
  kRxFill = 0,
  kRxEmpty = 1,
  kRxWrite = 2,
  kRxRead = 3,
  kRxSetDensity = 4,  // RX211; on the RX11 it does nothing
  kRxReadStatus = 5,
  kRxWriteDeleted = 6,
  kRxReadErrorCode = 7,
};

// RXES bits.
constexpr uint16_t kRxesCrc = 0000001;
constexpr uint16_t kRxesInitDone = 0000004;
constexpr uint16_t kRxesWriteLocked = 0000010;  // RX11
constexpr uint16_t kRxesDensityError = 0000020;  // RX211, as the rest
constexpr uint16_t kRxesDriveDensity = 0000040;
constexpr uint16_t kRxesDeletedData = 0000100;
constexpr uint16_t kRxesDriveReady = 0000200;
constexpr uint16_t kRxesUnitSelected = 0000400;
constexpr uint16_t kRxesWordCountOverflow = 0002000;
constexpr uint16_t kRxesNonExistentMemory = 0004000;

enum class RxModel { rx11, rx211 };

class RxController final : public DiskController {
 public:
  explicit RxController(RxModel model);
  ~RxController() override;

  const char* deviceName() const override;
  int driveCount() const override { return 2; }
  uint16_t csrAddress() const override { return kRxcs; }
  void attachToBus() override;
  std::string attachDrive(int unit, DriveImage image) override;
  bool bootRead(int unit) override;

  RxModel model() const { return model_; }
  // The density of the diskette in drive `unit` (always single on the RX11).
  RxDensity density(int unit) const { return drives_[size_t(unit & 1)].density; }

 private:
  // Where the function stands: waiting for the program at RXDB (TR set), or for the
  // countdown to carry out the step's own work.
  enum class Step {
    idle,
    init,            // INIT in progress
    command,         // read status, read error code, RX11 function 4
    fillByte,        // RX11 fill: the next byte at RXDB
    emptyByte,       // RX11 empty: the next byte to RXDB
    sectorAddress,   // read/write: the sector at RXDB
    trackAddress,    // then the track
    sectorTransfer,  // then the sector is read or written
    wordCount,       // RX211 fill/empty: the word count at RXDB
    busAddress,      // then the bus address
    dmaTransfer,     // then the words are moved
    densityKey,      // RX211 set density: the key at RXDB
    densityErase,    // then the diskette is erased
    statusAddress,   // RX211 extended status: the bus address at RXDB
    statusTransfer,  // then the 4 words are moved
  };
  // What the countdown brings when it ends.
  enum class Event {
    none,
    offer,  // TR: the controller is ready for RXDB
    take,   // the value written to RXDB is taken into the step
    work,   // the step's own work
  };

  struct Drive {
    DriveImage image;
    RxDensity density = RxDensity::single;
    int headTrack = 0;
  };

  static uint16_t readCsr(void* self, uint16_t address);
  static void writeCsr(void* self, uint16_t address, uint16_t value);
  static uint16_t readDb(void* self, uint16_t address);
  static void writeDb(void* self, uint16_t address, uint16_t value);
  static bool requesting(void* self);
  static void taken(void* self);
  static void busReset(void* self);

  bool rx211() const { return model_ == RxModel::rx211; }
  int unit() const { return (command_ & kRxUnit) ? 1 : 0; }
  RxFunction function() const { return RxFunction((command_ & kRxFunction) >> 1); }
  RxDensity functionDensity() const;
  uint32_t functionSectorBytes() const { return rxSectorBytes(functionDensity()); }

  void startFunction(uint16_t value);
  void startInit();
  void setInterruptEnable(bool enable);
  // `event` comes `calls` service calls from now, through the controller's countdown.
  void after(Event event, int32_t calls);
  void complete(int slot) override;
  // The controller waits for RXDB in `next`, with TR set after the handshake's delay.
  void offer(Step next);
  void take();
  void work();
  void transferSector();
  void moveWords();
  void eraseDiskette();
  void writeExtendedStatus();
  void finishInit();
  // Ends the function: DONE, RXES in RXDB (unless `keepDb`), the error code, ERR for an
  // error, the interrupt when enabled.
  void finish(uint16_t statusBits, uint16_t errorCode, bool keepDb = false);
  // The boot ROM's steps: waits (service calls) for any of `bits` in RXCS; reads a sector.
  bool waitForCsr(uint16_t bits);
  bool bootReadSector(int unit, int sector, uint16_t density);
  // Puts the registers' visible contents in their memory words, which instructions read.
  void publish();

  RxModel model_;
  std::array<Drive, 2> drives_;
  std::array<uint8_t, 256> buffer_{};
  Step step_ = Step::idle;
  Event event_ = Event::none;
  bool transferReady_ = false;  // TR
  bool done_ = false;
  bool error_ = false;
  bool interruptEnable_ = false;
  bool interruptRequest_ = false;
  uint16_t command_ = 0;  // the function's own RXCS bits (function, drive, density, address)
  uint16_t db_ = 0;
  uint16_t status_ = 0;   // RXES
  uint8_t errorCode_ = 0;
  uint32_t bytePointer_ = 0;
  uint8_t sector_ = 0;
  uint8_t track_ = 0;
  uint8_t wordCount_ = 0;
  uint16_t busAddress_ = 0;
};

}  // namespace zq::dec
