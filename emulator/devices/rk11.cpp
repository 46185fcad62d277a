#include "rk11.h"

#include <vector>

#include "device_bus.h"
#include "device_timing.h"
#include "dma.h"
#include "host_activity.h"
#include "processor_state.h"

namespace zq::dec {
namespace {

constexpr uint16_t kKeptStatus = 026776;   // RKCS bits the controller keeps
constexpr uint16_t kWritableStatus = 06576;  // RKCS bits a write sets
constexpr uint16_t kSoftErrors = Rk11::kWriteCheckError | Rk11::kChecksumError;
constexpr uint16_t kHardErrors = 0177740;
constexpr int kDriveShift = 13;
constexpr int kControllerInterrupt = 1;

int sectorOf(uint16_t da) { return da & 017; }
int cylinderOf(uint16_t da) { return (da >> 5) & 0377; }
int trackOf(uint16_t da) { return (da >> 4) & 0777; }
int driveOf(uint16_t da) { return da >> kDriveShift; }

}  // namespace

Rk11::~Rk11() = default;

void Rk11::attachToBus() {
  for (uint16_t a = kRkds; a <= kRkdb; a += 2) attachRegister(a, this, readRegister, writeRegister);
  attachInterrupt(kVector, this, requesting, taken);
  attachTimer();
  attachReset(this, reset);
  resetController();
}

std::string Rk11::attachDrive(int unit, DriveImage image) {
  image.setCapacity(kImageBytes);
  Drive& drive = drives_[unit];
  drive.present = true;
  drive.image = std::move(image);
  publish();
  return "";
}

void Rk11::attachDriveWithoutPack(int unit) {
  drives_[unit].present = true;
  drives_[unit].image.close();
  publish();
}

uint16_t Rk11::driveStatus() const {
  uint16_t ds = uint16_t(interruptingDrive_ << kDriveShift);
  const int number = driveOf(da_);
  const Drive& drive = drives_[number];
  if (!drive.present) return ds;
  ds |= kRk05 | kSectorCounterOk | sectorCounter_;
  if (drive.image.attached()) ds |= kDriveReady;
  if (!scheduled(number)) ds |= kReadWriteSeekReady;
  if (drive.locked()) ds |= kWriteLocked;
  if (sectorOf(da_) == sectorCounter_) ds |= kOnSector;
  return ds;
}

uint16_t Rk11::controlStatus() const {
  uint16_t cs = cs_ & kKeptStatus;
  if (er_) cs |= kError;
  if (er_ & kHardErrors) cs |= kHardError;
  return cs;
}

// The registers' words in memory are what an instruction sees (read-modify-write and test
// instructions read them there), so they are rewritten after every change.
void Rk11::publish() {
  writeWordRaw(kRkds, driveStatus());
  writeWordRaw(kRker, er_);
  writeWordRaw(kRkcs, controlStatus());
  writeWordRaw(kRkwc, wc_);
  writeWordRaw(kRkba, ba_);
  writeWordRaw(kRkda, da_);
  writeWordRaw(kRkmr, 0);
  writeWordRaw(kRkdb, 0);
}

uint16_t Rk11::readRegister(void* self, uint16_t address) {
  Rk11& c = *static_cast<Rk11*>(self);
  if ((address & ~1) == kRkds) {
    // The sector counter turns under the heads; each look at it finds the next sector.
    c.sectorCounter_ = uint8_t((c.sectorCounter_ + 1) % kSectors);
    c.publish();
  }
  return readWordRaw(uint16_t(address & ~1));
}

void Rk11::writeRegister(void* self, uint16_t address, uint16_t value) {
  Rk11& c = *static_cast<Rk11*>(self);
  switch (address) {
    case kRkcs:
      if (!(value & kInterruptEnable)) {
        c.queue_ = 0;
        c.request_ = false;
      } else if ((c.cs_ & (kReady | kInterruptEnable)) == kReady) {
        // Enabling interrupts while ready interrupts at once.
        c.queue_ |= kControllerInterrupt;
        c.request_ = true;
      }
      c.cs_ = uint16_t((c.cs_ & ~kWritableStatus) | (value & kWritableStatus));
      if ((c.cs_ & kReady) && (value & kGo)) c.start();
      break;
    case kRkwc: c.wc_ = value; break;
    case kRkba: c.ba_ = uint16_t(value & ~1); break;
    case kRkda:
      if (c.cs_ & kReady) c.da_ = value;  // held while a function runs
      break;
    default: break;  // RKDS and RKER read only; RKMR and RKDB not kept
  }
  c.publish();
}

bool Rk11::requesting(void* self) { return static_cast<Rk11*>(self)->request_; }

// The interrupt is acknowledged: the first waiting cause is served (the controller's before
// any drive's) and RKDS names its drive; more waiting keep the line up.
void Rk11::taken(void* self) {
  Rk11& c = *static_cast<Rk11*>(self);
  c.request_ = false;
  for (int i = 0; i <= kDrives; ++i) {
    if (!(c.queue_ & (1u << i))) continue;
    c.queue_ = uint16_t(c.queue_ & ~(1u << i));
    c.request_ = c.queue_ != 0;
    c.interruptingDrive_ = uint16_t(i == 0 ? c.lastDrive_ : i - 1);
    break;
  }
  c.publish();
}

void Rk11::reset(void* self) { static_cast<Rk11*>(self)->resetController(); }

void Rk11::resetController() {
  cancelAll();
  cs_ = kReady;
  er_ = ba_ = da_ = 0;
  interruptingDrive_ = 0;
  lastDrive_ = 0;
  queue_ = 0;
  request_ = false;
  for (Drive& drive : drives_) {
    drive.cylinder = 0;
    drive.function = controlReset;
    drive.softwareLock = false;
  }
  publish();
}

void Rk11::setDone(uint16_t error) {
  cs_ |= kReady;
  er_ |= error;
  if (cs_ & kInterruptEnable) {
    queue_ |= kControllerInterrupt;
    request_ = true;
  } else {
    queue_ = 0;
    request_ = false;
  }
}

// GO with ready set: the function in RKCS on the drive in RKDA.
void Rk11::start() {
  Function function = Function((cs_ & kFunction) >> 1);
  if (function == controlReset) {
    er_ = da_ = ba_ = 0;
    cs_ = kReady;
    queue_ = 0;
    request_ = false;
    return;
  }
  er_ &= ~kSoftErrors;
  cs_ &= ~(kSearchComplete | kReady);
  queue_ &= ~kControllerInterrupt;
  request_ = false;
  lastDrive_ = driveOf(da_);
  Drive& drive = drives_[lastDrive_];
  if (!drive.present) return setDone(kNonExistentDrive);
  if (!drive.image.attached() || scheduled(lastDrive_)) return setDone(kDriveError);
  if ((cs_ & kFormat) && function != read && function != write)
    return setDone(kProgrammingError);
  if (function == write && drive.locked()) return setDone(kWriteLockError);
  if (function == writeLock) {
    drive.softwareLock = true;
    return setDone(0);
  }
  int cylinder = cylinderOf(da_);
  int sector = sectorOf(da_);
  if (function == driveReset) {
    drive.softwareLock = false;
    cylinder = sector = 0;
    function = seek;
  }
  if (sector >= kSectors) return setDone(kNonExistentSector);
  if (cylinder >= kCylinders) return setDone(kNonExistentCylinder);
  drive.function = function;
  drive.cylinder = cylinder;
  if (function == seek) {
    setDone(0);  // the controller is free at once; the drive interrupts when it is there
    schedule(lastDrive_, serviceCallsFor(DeviceOperation::seek));
  } else {
    schedule(lastDrive_, serviceCallsFor(DeviceOperation::transfer, 0200000u - wc_));
  }
}

void Rk11::complete(int number) {
  Drive& drive = drives_[number];
  if (drive.function == seek) {
    cs_ |= kSearchComplete;
    if (cs_ & kInterruptEnable) {
      queue_ |= uint16_t(2u << number);
      if (cs_ & kReady) request_ = true;
    } else {
      queue_ = 0;
      request_ = false;
    }
  } else {
    transfer(drive);
    noteHostActivity();
  }
  publish();
}

// The data of a read, write, write check or read check, from RKDA's sector on.
void Rk11::transfer(Drive& drive) {
  if (!drive.image.attached()) return setDone(kDriveError);
  uint32_t address = uint32_t((cs_ & kMemoryExtension) >> 4) << 16 | ba_;
  const uint32_t first = uint32_t(trackOf(da_) * kSectors + sectorOf(da_)) * kWordsPerSector;
  uint32_t words = 0200000u - wc_;
  if (first + words > kBlocks * kWordsPerSector) {  // runs off the cartridge's end
    words = kBlocks * kWordsPerSector - first;
    er_ |= kOverrun;
  }
  const bool inhibit = cs_ & kInhibitIncrement;
  const bool format = cs_ & kFormat;
  const uint32_t sectors = (words + kWordsPerSector - 1) / kWordsPerSector;
  std::vector<uint16_t> buffer(size_t(sectors) * kWordsPerSector, 0);
  uint32_t moved = words;
  const uint64_t offset = uint64_t(first) * 2;
  switch (drive.function) {
    case read: {
      if (format) {
        // Formatted read: the header of each sector, its cylinder, one word a sector.
        for (uint32_t i = 0; i < words; ++i)
          buffer[i] = uint16_t(((first / kWordsPerSector + i) / (kSurfaces * kSectors)) << 5);
      } else if (words && !drive.image.read(offset, reinterpret_cast<uint8_t*>(buffer.data()),
                                            buffer.size() * 2)) {
        er_ |= kDriveError;
        moved = 0;
        break;
      }
      if (inhibit && words) {
        if (!dmaWriteWord(address, buffer[words - 1])) {
          er_ |= kNonExistentMemory;
          moved = 0;
        }
        break;
      }
      moved = dmaWriteWords(address, buffer.data(), words);
      if (moved < words) er_ |= kNonExistentMemory;
      break;
    }
    case write: {
      if (inhibit) {
        for (moved = 0; moved < words && dmaReadWord(address, buffer[moved]); ++moved) {}
      } else {
        moved = dmaReadWords(address, buffer.data(), words);
      }
      if (moved < words) er_ |= kNonExistentMemory;
      if (moved == 0) break;
      // The last sector is filled up with zeros, as the controller writes whole sectors.
      const size_t bytes = size_t((moved + kWordsPerSector - 1) / kWordsPerSector) * 512;
      if (!drive.image.write(offset, reinterpret_cast<const uint8_t*>(buffer.data()), bytes))
        er_ |= kDriveError;
      break;
    }
    case writeCheck: {
      if (words && !drive.image.read(offset, reinterpret_cast<uint8_t*>(buffer.data()),
                                     buffer.size() * 2)) {
        er_ |= kDriveError;
        moved = 0;
        break;
      }
      uint32_t memoryAddress = address;
      for (moved = 0; moved < words; ++moved) {
        uint16_t word = 0;
        if (!dmaReadWord(memoryAddress, word)) {
          er_ |= kNonExistentMemory;
          break;
        }
        if (word != buffer[moved]) {
          er_ |= kWriteCheckError;
          if (cs_ & kStopOnSoftError) break;
        }
        if (!inhibit) memoryAddress += 2;
      }
      break;
    }
    default: break;  // read check: the data's checksums are always good
  }
  wc_ = uint16_t(wc_ + moved);
  if (!inhibit) address += 2 * moved;
  ba_ = uint16_t(address);
  cs_ = uint16_t((cs_ & ~kMemoryExtension) | ((address >> 12) & kMemoryExtension));
  // RKDA moves on to the sector after the last one touched.
  const uint32_t next = (drive.function == read && format)
                            ? first / kWordsPerSector + moved
                            : (first + moved + kWordsPerSector - 1) / kWordsPerSector;
  const uint32_t track = next / kSectors, sector = next % kSectors;
  drive.cylinder = int(track / kSurfaces);
  da_ = uint16_t((da_ & (7u << kDriveShift)) | (track << 4 & 017760) | sector);
  setDone(0);
}

namespace {

bool ready(void*) { return readWordRaw(Rk11::kRkcs) & Rk11::kReady; }

}  // namespace

// DEC's RK11 boot ROM: one block from cylinder 0, sector 0 of the drive to address 0.
bool Rk11::bootRead(int unit) {
  ioPageWrite(kRkda, uint16_t(unit << kDriveShift));
  ioPageWrite(kRkba, 0);
  ioPageWrite(kRkwc, uint16_t(-256));
  ioPageWrite(kRkcs, uint16_t(read << 1 | kGo));
  const bool done = serviceUntil(ready, this, 100000);
  const uint16_t cs = readWordRaw(kRkcs);
  ioPageWrite(kRkcs, cs & 0177400);  // the ROM's CLRB of RKCS before it jumps to 0
  return done && !(cs & kError);
}

}  // namespace zq::dec
