#include "rl11.h"

#include <algorithm>
#include <vector>

#include "device_bus.h"
#include "device_timing.h"
#include "dma.h"
#include "host_activity.h"
#include "processor_state.h"

namespace zq::dec {
namespace {

constexpr uint16_t kWritableStatus = 01776;  // function, extension, enable, ready, drive
constexpr uint16_t kErrorBits = Rl11::kOperationIncomplete | Rl11::kCrcError |
                                Rl11::kDataLate | Rl11::kNonExistentMemory | Rl11::kDriveError;
constexpr uint16_t kCylinderAndHead = 0177700;
constexpr uint16_t kHeadBit = 0100;  // of a disk address
constexpr int kSlot = 0;             // one function at a time: the controller's
// Room for the 512-byte footer SIMH's newer versions append to the images they make.
constexpr uint64_t kFooterBytes = 512;

int sectorOf(uint16_t da) { return da & 077; }
int cylinderOf(uint16_t da) { return da >> 7; }

// The header's check word, the CRC-16 of the 9401 chip over the header's two words.
uint16_t headerCrc(uint16_t first, uint16_t second) {
  uint32_t crc = 0;
  for (uint16_t data : {first, second}) {
    uint32_t d = data;
    for (int bit = 0; bit < 16; ++bit) {
      crc = (crc & ~1u) | ((crc & 1u) ^ (d & 1u));
      crc = (crc & 1u) ? (crc >> 1) ^ 0120001u : crc >> 1;
      d >>= 1;
    }
  }
  return uint16_t(crc);
}

}  // namespace

Rl11::~Rl11() = default;

void Rl11::attachToBus() {
  for (uint16_t a = kRlcs; a <= kRlbae; a += 2) attachRegister(a, this, readRegister, writeRegister);
  attachInterrupt(kVector, this, requesting, taken);
  attachTimer();
  attachReset(this, reset);
  resetController();
}

std::string Rl11::attachDrive(int unit, DriveImage image) {
  Drive& drive = drives_[unit];
  drive.rl02 = image.fileSize() > kRl01Bytes + kFooterBytes;
  image.setCapacity(drive.rl02 ? kRl02Bytes : kRl01Bytes);
  drive.present = true;
  drive.image = std::move(image);
  drive.position = 0;
  // Spun up and locked on cylinder 0. (A real drive shows volume check after spin-up; the
  // machine's start resets it, as SIMH's does, so no guest ever sees it.)
  drive.status = kLockOn | kBrushesHome | kHeadsOut;
  publish();
  return "";
}

void Rl11::attachDriveWithoutPack(int unit) {
  Drive& drive = drives_[unit];
  drive.present = true;
  drive.image.close();
  drive.position = 0;
  drive.status = kLoadState | kBrushesHome;
  publish();
}

uint16_t Rl11::controlStatus() const {
  uint16_t cs = uint16_t(cs_ & (kWritableStatus | kErrorBits));
  cs = uint16_t((cs & ~kMemoryExtension) | (bae_ & 3) << 4);
  const int selected = (cs_ & kDriveSelect) >> 8;
  const Drive& drive = drives_[selected];
  const bool moving = busyDrive_ == selected && scheduled(kSlot) && drive.function == seek;
  if (drive.present && drive.image.attached() && !moving &&
             (drive.status & kStateMask) == kLockOn) {
    cs |= kDriveReady;
  }
  if (cs & kErrorBits) cs |= kError;
  return cs;
}

// Instructions see the registers' words in memory (read-modify-write and test instructions
// read them there), so they are rewritten after every change.
void Rl11::publish() {
  writeWordRaw(kRlcs, controlStatus());
  writeWordRaw(kRlba, ba_);
  writeWordRaw(kRlda, da_);
  writeWordRaw(kRlmp, mp_[0]);
  writeWordRaw(kRlbae, bae_);
}

uint16_t Rl11::readRegister(void* self, uint16_t address) {
  Rl11& c = *static_cast<Rl11*>(self);
  const uint16_t value = readWordRaw(uint16_t(address & ~1));
  if ((address & ~1) == kRlmp) {  // each read brings the next queued word
    c.mp_[0] = c.mp_[1];
    c.mp_[1] = c.mp_[2];
    c.publish();
  }
  return value;
}

void Rl11::writeRegister(void* self, uint16_t address, uint16_t value) {
  Rl11& c = *static_cast<Rl11*>(self);
  switch (address) {
    case kRlcs: {
      const uint16_t before = c.cs_;
      if (!(before & kControllerReady)) {
        // A function runs: only interrupt enable changes (the rest waits for ready).
        c.cs_ = uint16_t((before & ~kInterruptEnable) | (value & kInterruptEnable));
        if (!(value & kInterruptEnable)) c.request_ = false;
        break;
      }
      c.cs_ = uint16_t((before & ~kWritableStatus) | (value & kWritableStatus));
      c.bae_ = uint16_t((c.bae_ & ~3) | ((value & kMemoryExtension) >> 4));
      if (value & kControllerReady) {
        // No function: interrupt enable set while ready interrupts, cleared withdraws.
        if (!(value & kInterruptEnable))
          c.request_ = false;
        else if (!(before & kInterruptEnable))
          c.request_ = true;
        break;
      }
      c.request_ = false;
      c.cs_ &= ~kErrorBits;
      c.start((value & kDriveSelect) >> 8);
      break;
    }
    case kRlba: c.ba_ = value; break;
    case kRlda: c.da_ = value; break;
    case kRlmp: c.mp_[0] = c.mp_[1] = c.mp_[2] = value; break;
    case kRlbae: c.bae_ = uint16_t(value & 077); break;
    default: break;
  }
  c.publish();
}

bool Rl11::requesting(void* self) { return static_cast<Rl11*>(self)->request_; }

void Rl11::taken(void* self) { static_cast<Rl11*>(self)->request_ = false; }

void Rl11::reset(void* self) { static_cast<Rl11*>(self)->resetController(); }

// RESET stops the controller; a drive in the middle of a seek arrives all the same.
void Rl11::resetController() {
  if (busyDrive_ >= 0 && drives_[busyDrive_].function == seek)
    drives_[busyDrive_].status = uint16_t((drives_[busyDrive_].status & ~kStateMask) | kLockOn);
  cancelAll();
  busyDrive_ = -1;
  cs_ = kControllerReady;
  ba_ = da_ = bae_ = 0;
  mp_[0] = mp_[1] = mp_[2] = 0;
  request_ = false;
  for (Drive& drive : drives_) drive.status &= uint16_t(~kDriveErrors);
  publish();
}

void Rl11::setDone(uint16_t errors) {
  cs_ |= uint16_t(kControllerReady | (errors & kErrorBits));
  request_ = (cs_ & kInterruptEnable) != 0;
}

// Ready cleared: the function in RLCS on drive `number`. The controller stays busy until
// the function's end is counted down.
void Rl11::start(int number) {
  Drive& drive = drives_[number];
  const Function function = Function((cs_ & kFunction) >> 1);
  drive.function = function;
  busyDrive_ = number;
  int32_t calls = serviceCallsFor(DeviceOperation::control);
  if (function == seek && drive.present && drive.image.attached()) {
    drive.status = uint16_t((drive.status & ~kStateMask) | kSeekState);
    calls = serviceCallsFor(DeviceOperation::seek);
  } else if (function >= write || function == writeCheck) {
    calls = serviceCallsFor(DeviceOperation::transfer, 0200000u - mp_[0]);
  }
  schedule(kSlot, calls);
}

void Rl11::complete(int) {
  if (busyDrive_ < 0) return;
  const int number = busyDrive_;
  busyDrive_ = -1;
  finish(drives_[number], number);
  publish();
}

void Rl11::finish(Drive& drive, int) {
  const bool loaded = drive.present && drive.image.attached();
  switch (drive.function) {
    case noOperation: return setDone(0);
    case getStatus: {
      if (!(da_ & kGetStatusMarker)) return setDone(kOperationIncomplete);
      if (da_ & kResetErrors) drive.status &= uint16_t(~kDriveErrors);
      uint16_t status = uint16_t(drive.status | (drive.position & kHeadBit));
      if (drive.rl02) status |= kRl02;
      if (loaded && drive.image.writeLocked()) status |= kWriteLock;
      if (!drive.present) status = kDriveSelectError;
      mp_[0] = mp_[1] = mp_[2] = status;
      return setDone(drive.present ? 0 : kDriveError | kOperationIncomplete);
    }
    case seek: {
      if (!loaded) {
        if (drive.present) drive.status |= kSeekTimeOut;
        return setDone(kOperationIncomplete);
      }
      const int current = cylinderOf(drive.position);
      const int offset = cylinderOf(da_);
      const int target = (da_ & kSeekInward) ? std::min(current + offset, drive.cylinders() - 1)
                                             : std::max(current - offset, 0);
      drive.position = uint16_t(target << 7 | ((da_ & kSeekHead) ? kHeadBit : 0));
      drive.status = uint16_t((drive.status & ~kStateMask) | kLockOn);
      return setDone(0);
    }
    case readHeader: {
      if (!loaded) return setDone(kOperationIncomplete);
      mp_[0] = drive.position;
      mp_[1] = 0;
      mp_[2] = headerCrc(drive.position, 0);
      // The next sector comes under the heads.
      const int next = (sectorOf(drive.position) + 1) % kSectors;
      drive.position = uint16_t((drive.position & kCylinderAndHead) | next);
      return setDone(0);
    }
    default:
      if (!loaded) {
        if (drive.present) drive.status |= kSpinError;
        return setDone(drive.present ? kOperationIncomplete : kDriveError | kOperationIncomplete);
      }
      if (drive.function == write && drive.image.writeLocked()) {
        drive.status |= kWriteGateError;
        return setDone(kDriveError);
      }
      transfer(drive);
      noteHostActivity();
      return;
  }
}

// Read, write, write check or read without header check, within the track.
void Rl11::transfer(Drive& drive) {
  const bool headerless = drive.function == readWithoutHeaderCheck;
  const uint16_t at = headerless ? drive.position : da_;
  if (!headerless &&
      ((drive.position & kCylinderAndHead) != (da_ & kCylinderAndHead) || sectorOf(da_) >= kSectors))
    return setDone(kHeaderNotFound);
  if (sectorOf(at) >= kSectors) return setDone(kHeaderNotFound);
  const uint32_t track = at >> 6;
  const uint32_t first = (track * kSectors + uint32_t(sectorOf(at))) * kWordsPerSector;
  const uint32_t room = uint32_t(kSectors - sectorOf(at)) * kWordsPerSector;
  const uint32_t words = std::min(0200000u - mp_[0], room);
  const uint32_t sectors = (words + kWordsPerSector - 1) / kWordsPerSector;
  std::vector<uint16_t> buffer(size_t(sectors) * kWordsPerSector, 0);
  uint32_t address = uint32_t(bae_) << 16 | ba_;
  const uint64_t offset = uint64_t(first) * 2;
  uint16_t errors = 0;
  uint32_t moved = 0;
  if (drive.function == write) {
    moved = dmaReadWords(address, buffer.data(), words);
    if (moved < words) errors |= kNonExistentMemory;
    // Whole sectors are written, the last one filled up with zeros.
    const size_t bytes = size_t((moved + kWordsPerSector - 1) / kWordsPerSector) * 256;
    if (moved && !drive.image.write(offset, reinterpret_cast<const uint8_t*>(buffer.data()), bytes))
      errors |= kDriveError;
  } else if (!drive.image.read(offset, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 2)) {
    errors |= kDriveError;
  } else if (drive.function == writeCheck) {
    for (; moved < words; ++moved) {
      uint16_t word = 0;
      if (!dmaReadWord(address + 2 * moved, word)) {
        errors |= kNonExistentMemory;
        break;
      }
      if (word != buffer[moved]) errors |= kCrcError;
    }
  } else {
    moved = dmaWriteWords(address, buffer.data(), words);
    if (moved < words) errors |= kNonExistentMemory;
  }
  mp_[0] = uint16_t(mp_[0] + moved);
  // The count did not run out (the track ended, or memory did): operation incomplete, as
  // SIMH 3.8 has it (later SIMH adds data late, which reads as header not found).
  if (mp_[0] != 0) errors |= kOperationIncomplete;
  address += 2 * moved;
  ba_ = uint16_t(address);
  bae_ = uint16_t((address >> 16) & 077);
  const uint32_t touched = (moved + kWordsPerSector - 1) / kWordsPerSector;
  da_ = uint16_t(da_ + touched);
  uint16_t position = uint16_t((at & kCylinderAndHead) | ((sectorOf(at) + touched) % 0100));
  if (sectorOf(position) >= kSectors) position &= kCylinderAndHead;
  drive.position = position;
  setDone(errors);
}

namespace {

bool controllerReady(void*) { return readWordRaw(Rl11::kRlcs) & Rl11::kControllerReady; }

}  // namespace

// DEC's RL boot ROM: reset the drive's errors with a get status, find the cylinder from a
// header, seek to cylinder 0 head 0, read block 0 to address 0.
bool Rl11::bootRead(int unit) {
  const uint16_t drive = uint16_t(unit << 8);
  constexpr int kLimit = 100000;
  ioPageWrite(kRlda, kGetStatusMarker | kSeekMarker | kResetErrors);
  ioPageWrite(kRlcs, drive | getStatus << 1);
  if (!serviceUntil(controllerReady, this, kLimit)) return false;
  ioPageWrite(kRlcs, drive | readHeader << 1);
  if (!serviceUntil(controllerReady, this, kLimit)) return false;
  const uint16_t header = ioPageRead(kRlmp);
  ioPageWrite(kRlda, uint16_t((header & ~077) | kSeekMarker));
  ioPageWrite(kRlcs, drive | seek << 1);
  if (!serviceUntil(controllerReady, this, kLimit)) return false;
  ioPageWrite(kRlba, 0);
  ioPageWrite(kRlda, 0);
  ioPageWrite(kRlmp, uint16_t(-256));
  ioPageWrite(kRlcs, drive | read << 1);
  if (!serviceUntil(controllerReady, this, kLimit)) return false;
  // DEC's ROM clears RLCS's low byte before it jumps to 0, which on a real controller only
  // starts a no-operation; it is left out, so that the volume's boot finds the controller
  // ready.
  return !(readWordRaw(kRlcs) & kError);
}

}  // namespace zq::dec
