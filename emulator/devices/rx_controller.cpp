#include "rx_controller.h"

#include <algorithm>
#include <utility>

#include "device_timing.h"
#include "dma.h"
#include "host_activity.h"
#include "processor.h"

namespace zq::dec {
namespace {

// How long the controller takes, in service calls: the one place the RX's timing is decided.
enum class RxDelay { handshake, command, sector, erase };
int32_t rxServiceCalls(RxDelay delay, uint32_t words = 0) {
  switch (delay) {
    case RxDelay::handshake: return 2;  // TR again after an access to RXDB
    case RxDelay::command: return serviceCallsFor(DeviceOperation::control);
    case RxDelay::sector: return serviceCallsFor(DeviceOperation::transfer, words);
    case RxDelay::erase: return serviceCallsFor(DeviceOperation::transfer, words);
  }
  return 2;
}

// Error codes, as DEC's controllers report them.
constexpr uint8_t kErrorInitDrive0 = 0010;
constexpr uint8_t kErrorNoDrive1 = 0020;
constexpr uint8_t kErrorTrack = 0040;
constexpr uint8_t kErrorSector = 0070;
constexpr uint8_t kErrorWriteLocked = 0100;
constexpr uint8_t kErrorNoDiskette = 0110;
constexpr uint8_t kErrorCrc = 0200;
constexpr uint8_t kErrorWordCount = 0230;
constexpr uint8_t kErrorDensity = 0240;
constexpr uint8_t kErrorDensityKey = 0250;

constexpr uint16_t kDensityKey = 0111;  // 'I'
// The RXES bits that mean an error of the RX211's last function.
constexpr uint16_t kRxesErrors =
    kRxesCrc | kRxesDensityError | kRxesWordCountOverflow | kRxesNonExistentMemory;
// The RXES bits a new function starts without.
constexpr uint16_t kRxesFunctionBits = kRxesErrors | kRxesWriteLocked | kRxesDeletedData;

constexpr uint16_t kRx211CommandBits =
    kRxFunction | kRxUnit | kRxDoubleDensity | kRxExtendedAddress;

bool readImage(void* image, uint64_t offset, uint8_t* buffer, uint32_t count) {
  return static_cast<const DriveImage*>(image)->read(offset, buffer, count);
}

}  // namespace

RxController::RxController(RxModel model) : model_(model) {}

RxController::~RxController() = default;

const char* RxController::deviceName() const { return rx211() ? "DY" : "DX"; }

void RxController::attachToBus() {
  attachRegister(kRxcs, this, readCsr, writeCsr);
  attachRegister(kRxdb, this, readDb, writeDb);
  attachInterrupt(kVectorRx, this, requesting, taken);
  attachTimer();
  attachReset(this, busReset);
  step_ = Step::idle;
  event_ = Event::none;
  publish();
}

std::string RxController::attachDrive(int unit, DriveImage image) {
  if (unit < 0 || unit > 1) return "zq: an RX controller has drives 0 and 1 only\n";
  const uint64_t largest = rxImageBytes(rx211() ? RxDensity::double_ : RxDensity::single);
  if (image.fileSize() > largest) {
    // Read in another device's layout it would only be garbage, and written, ruined.
    const std::string u = std::to_string(unit);
    return rx211() ? "zq: --dy" + u + ": the image is larger than an RX02 diskette (512512 bytes)\n"
                   : "zq: --dx" + u + ": the image is larger than an RX01 diskette (256256 bytes);"
                     " an RX02 diskette goes with --dy" + u + "\n";
  }
  Drive& drive = drives_[size_t(unit)];
  image.setCapacity(largest);  // to look at a short image's home block
  drive.density = rx211() ? rx02MediumDensity(image.fileSize(), readImage, &image)
                          : RxDensity::single;
  image.setCapacity(rxImageBytes(drive.density));
  drive.image = std::move(image);
  return "";
}

RxDensity RxController::functionDensity() const {
  return rx211() && (command_ & kRxDoubleDensity) ? RxDensity::double_ : RxDensity::single;
}

// --- The registers ---

uint16_t RxController::readCsr(void*, uint16_t address) { return readWordRaw(address); }

void RxController::writeCsr(void* self, uint16_t, uint16_t value) {
  auto& rx = *static_cast<RxController*>(self);
  if (value & kRxInit) {
    rx.startInit();
  } else if ((value & kRxGo) && rx.step_ == Step::idle) {
    rx.startFunction(value);
  } else {
    rx.setInterruptEnable(value & kRxInterruptEnable);
  }
  rx.publish();
}

uint16_t RxController::readDb(void* self, uint16_t address) {
  auto& rx = *static_cast<RxController*>(self);
  const uint16_t value = readWordRaw(address);
  if (rx.step_ == Step::emptyByte && rx.transferReady_) {
    // The program took the byte: the next one follows.
    rx.transferReady_ = false;
    rx.after(Event::work, rxServiceCalls(RxDelay::handshake));
    rx.publish();
  }
  return value;
}

void RxController::writeDb(void* self, uint16_t, uint16_t value) {
  auto& rx = *static_cast<RxController*>(self);
  const uint16_t data = rx.rx211() ? value : uint16_t(value & 0377);
  if (rx.step_ == Step::idle) {
    rx.db_ = data;
  } else if (rx.transferReady_ && rx.step_ != Step::emptyByte) {
    rx.db_ = data;
    rx.transferReady_ = false;
    rx.after(Event::take, rxServiceCalls(RxDelay::handshake));
  }
  rx.publish();
}

bool RxController::requesting(void* self) {
  return static_cast<RxController*>(self)->interruptRequest_;
}

void RxController::taken(void* self) { static_cast<RxController*>(self)->interruptRequest_ = false; }

void RxController::busReset(void* self) {
  auto& rx = *static_cast<RxController*>(self);
  rx.startInit();
  rx.publish();
}

void RxController::publish() {
  uint16_t csr = (done_ ? kRxDone : 0) | (interruptEnable_ ? kRxInterruptEnable : 0) |
                 (transferReady_ ? kRxTransferRequest : 0) | (error_ ? kRxError : 0);
  if (rx211()) csr |= kRxRx02;
  writeWordRaw(kRxcs, csr);
  writeWordRaw(kRxdb, db_);
}

void RxController::setInterruptEnable(bool enable) {
  if (!enable) {
    interruptRequest_ = false;
  } else if (!interruptEnable_ && done_) {
    interruptRequest_ = true;  // enabled while done: the interrupt comes now
  }
  interruptEnable_ = enable;
}

// --- Timing ---

void RxController::after(Event event, int32_t calls) {
  event_ = event;
  schedule(0, calls);
}

void RxController::complete(int) {
  switch (std::exchange(event_, Event::none)) {
    case Event::none: return;
    case Event::offer: transferReady_ = true; break;
    case Event::take: take(); break;
    case Event::work: work(); break;
  }
  publish();
}

void RxController::offer(Step next) {
  step_ = next;
  transferReady_ = false;
  after(Event::offer, rxServiceCalls(RxDelay::handshake));
}

// --- Functions ---

void RxController::startFunction(uint16_t value) {
  command_ = uint16_t(value & (rx211() ? kRx211CommandBits : (kRxFunction | kRxUnit)));
  interruptEnable_ = value & kRxInterruptEnable;
  interruptRequest_ = false;
  done_ = false;
  error_ = false;
  transferReady_ = false;
  bytePointer_ = 0;
  const RxFunction f = function();
  if (f != kRxReadStatus && f != kRxReadErrorCode) status_ &= uint16_t(~kRxesFunctionBits);
  switch (f) {
    case kRxFill:
      offer(rx211() ? Step::wordCount : Step::fillByte);
      return;
    case kRxEmpty:
      if (rx211()) {
        offer(Step::wordCount);
      } else {
        step_ = Step::emptyByte;
        after(Event::work, rxServiceCalls(RxDelay::handshake));
      }
      return;
    case kRxWrite:
    case kRxRead:
    case kRxWriteDeleted:
      offer(Step::sectorAddress);
      return;
    case kRxSetDensity:
      if (rx211()) {
        offer(Step::densityKey);
        return;
      }
      break;  // the RX11 has no function 4: it only ends
    case kRxReadStatus:
      break;
    case kRxReadErrorCode:
      if (rx211()) {
        offer(Step::statusAddress);
        return;
      }
      break;
  }
  step_ = Step::command;
  after(Event::work, rxServiceCalls(RxDelay::command));
}

void RxController::startInit() {
  interruptEnable_ = false;
  interruptRequest_ = false;
  done_ = false;
  error_ = false;
  transferReady_ = false;
  command_ = 0;
  db_ = 0;
  status_ = 0;
  errorCode_ = 0;
  sector_ = track_ = 0;
  wordCount_ = 0;
  busAddress_ = 0;
  step_ = Step::init;
  after(Event::work, rxServiceCalls(RxDelay::command));
}

// The value the program wrote to RXDB, for the step that asked for it.
void RxController::take() {
  switch (step_) {
    case Step::fillByte:
      buffer_[bytePointer_++] = uint8_t(db_);
      if (bytePointer_ >= rxSectorBytes(RxDensity::single)) {
        finish(0, 0);
      } else {
        transferReady_ = true;
      }
      return;
    case Step::sectorAddress:
      sector_ = uint8_t(db_ & 0177);
      step_ = Step::trackAddress;
      transferReady_ = true;
      return;
    case Step::trackAddress:
      track_ = uint8_t(db_ & 0377);
      step_ = Step::sectorTransfer;
      after(Event::work, rxServiceCalls(RxDelay::sector, functionSectorBytes() / 2));
      return;
    case Step::wordCount:
      wordCount_ = uint8_t(db_ & 0377);
      step_ = Step::busAddress;
      transferReady_ = true;
      return;
    case Step::busAddress:
      busAddress_ = db_;
      step_ = Step::dmaTransfer;
      after(Event::work, rxServiceCalls(RxDelay::sector, wordCount_));
      return;
    case Step::densityKey:
      if ((db_ & 0377) != kDensityKey) {
        finish(0, kErrorDensityKey);
        return;
      }
      step_ = Step::densityErase;
      after(Event::work, rxServiceCalls(RxDelay::erase, uint32_t(rxImageBytes(functionDensity()) / 2)));
      return;
    case Step::statusAddress:
      busAddress_ = db_;
      step_ = Step::statusTransfer;
      after(Event::work, rxServiceCalls(RxDelay::command));
      return;
    default:
      return;
  }
}

// The step's own work, when its time has come.
void RxController::work() {
  switch (step_) {
    case Step::init:
      finishInit();
      return;
    case Step::command:
      if (function() == kRxReadErrorCode) {
        finish(0, errorCode_, /*keepDb=*/true);
        db_ = errorCode_;
        error_ = false;  // reading the code is no error of its own
      } else {
        finish(0, 0);
      }
      return;
    case Step::emptyByte:
      if (bytePointer_ >= rxSectorBytes(RxDensity::single)) {
        finish(0, 0);
      } else {
        db_ = buffer_[bytePointer_++];
        transferReady_ = true;
      }
      return;
    case Step::sectorTransfer:
      transferSector();
      return;
    case Step::dmaTransfer:
      moveWords();
      return;
    case Step::densityErase:
      eraseDiskette();
      return;
    case Step::statusTransfer:
      writeExtendedStatus();
      return;
    default:
      return;
  }
}

void RxController::transferSector() {
  Drive& drive = drives_[size_t(unit())];
  if (!drive.image.attached()) {
    finish(0, kErrorNoDiskette);
    return;
  }
  if (track_ >= kRxTracks) {
    finish(0, kErrorTrack);
    return;
  }
  drive.headTrack = track_;
  if (sector_ == 0 || sector_ > kRxSectors) {
    finish(0, kErrorSector);
    return;
  }
  const RxDensity density = functionDensity();
  if (rx211() && density != drive.density) {
    finish(kRxesDensityError, kErrorDensity);
    return;
  }
  const uint32_t size = rxSectorBytes(density);
  const uint64_t offset = rxSectorOffset(track_, sector_, density);
  // The images keep no data marks: a deleted-data write is shown in RXES as it ends (as
  // SIMH does), and every read finds ordinary data.
  if (function() == kRxWriteDeleted) status_ |= kRxesDeletedData;
  noteHostActivity();
  if (function() == kRxRead) {
    if (!drive.image.read(offset, buffer_.data(), size)) {
      finish(kRxesCrc, kErrorCrc);
      return;
    }
  } else {
    if (drive.image.writeLocked()) {
      finish(rx211() ? 0 : kRxesWriteLocked, kErrorWriteLocked);
      return;
    }
    if (!drive.image.write(offset, buffer_.data(), size)) {
      finish(0, kErrorNoDiskette);
      return;
    }
  }
  finish(0, 0);
}

void RxController::moveWords() {
  const uint32_t size = functionSectorBytes();
  if (uint32_t(wordCount_) * 2 > size) {
    finish(kRxesWordCountOverflow, kErrorWordCount);
    return;
  }
  const uint32_t base = uint32_t(command_ & kRxExtendedAddress) << 4 | busAddress_;
  const bool fill = function() == kRxFill;
  if (fill) buffer_.fill(0);  // a short fill leaves the rest of the sector zero
  for (uint32_t i = 0; i < wordCount_; ++i) {
    const uint32_t address = (base + 2 * i) & 0777777;
    bool present;
    if (fill) {
      uint16_t word = 0;
      present = dmaReadWord(address, word);
      buffer_[2 * i] = uint8_t(word);
      buffer_[2 * i + 1] = uint8_t(word >> 8);
    } else {
      present = dmaWriteWord(address, uint16_t(buffer_[2 * i] | buffer_[2 * i + 1] << 8));
    }
    if (!present) {
      wordCount_ = uint8_t(wordCount_ - i);  // the words not moved
      finish(kRxesNonExistentMemory, 0);
      return;
    }
  }
  wordCount_ = 0;
  finish(0, 0);
}

void RxController::eraseDiskette() {
  Drive& drive = drives_[size_t(unit())];
  if (!drive.image.attached()) {
    finish(0, kErrorNoDiskette);
    return;
  }
  const RxDensity density = functionDensity();
  const uint64_t bytes = rxImageBytes(density);
  // A diskette image longer than the new density's cannot become shorter here: it is left
  // as it is rather than holding one density's layout under another's size.
  if (drive.image.writeLocked() || drive.image.fileSize() > bytes) {
    finish(0, kErrorWriteLocked);
    return;
  }
  drive.image.setCapacity(std::max(bytes, drive.image.capacity()));
  static const std::array<uint8_t, 4096> zeros{};
  noteHostActivity();
  for (uint64_t at = 0; at < bytes; at += zeros.size()) {
    if (!drive.image.write(at, zeros.data(), size_t(std::min<uint64_t>(zeros.size(), bytes - at)))) {
      finish(0, kErrorNoDiskette);
      return;
    }
  }
  drive.image.setCapacity(bytes);
  drive.density = density;
  finish(0, 0);
}

void RxController::writeExtendedStatus() {
  const Drive& selected = drives_[size_t(unit())];
  const uint8_t bytes[8] = {
      errorCode_,
      wordCount_,
      uint8_t(drives_[0].headTrack),
      uint8_t(drives_[1].headTrack),
      track_,
      sector_,
      uint8_t((unit() ? 0200 : 0) | (drives_[1].density == RxDensity::double_ ? 0100 : 0) |
              (selected.image.attached() ? 0040 : 0) |
              (drives_[0].density == RxDensity::double_ ? 0020 : 0) |
              (functionDensity() == RxDensity::double_ ? 0001 : 0)),
      uint8_t(selected.headTrack),
  };
  const uint32_t base = uint32_t(command_ & kRxExtendedAddress) << 4 | busAddress_;
  for (uint32_t i = 0; i < 4; ++i) {
    if (!dmaWriteWord((base + 2 * i) & 0777777, uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8))) {
      finish(kRxesNonExistentMemory, 0);
      return;
    }
  }
  finish(0, 0);
}

void RxController::finishInit() {
  drives_[0].headTrack = 1;
  drives_[1].headTrack = 0;
  Drive& drive0 = drives_[0];
  if (!drive0.image.attached()) {
    // Drive 0 without a diskette leaves its error code, but no error: RT-11's handlers start
    // every request, and end every retry, with an INIT, and would never reach drive 1 (DY
    // not even end) if it failed. SIMH sets the error bit here.
    finish(rx211() ? kRxesInitDone : 0, 0);
    errorCode_ = kErrorInitDrive0;
    return;
  }
  // The controller reads sector 1 of track 1 into its buffer, as DEC's does after INIT.
  const uint32_t size = rxSectorBytes(drive0.density);
  if (!drive0.image.read(rxSectorOffset(1, 1, drive0.density), buffer_.data(), size))
    buffer_.fill(0);
  finish(kRxesInitDone, 0);
  if (!drives_[1].image.attached()) errorCode_ = kErrorNoDrive1;
}

void RxController::finish(uint16_t statusBits, uint16_t errorCode, bool keepDb) {
  step_ = Step::idle;
  transferReady_ = false;
  done_ = true;
  if (interruptEnable_) interruptRequest_ = true;
  const Drive& selected = drives_[size_t(unit())];
  status_ = uint16_t(status_ | statusBits);
  status_ &= uint16_t(~(kRxesDriveReady | kRxesUnitSelected | kRxesDriveDensity));
  if (selected.image.attached()) status_ |= kRxesDriveReady;
  if (rx211()) {
    if (unit()) status_ |= kRxesUnitSelected;
    if (selected.image.attached() && selected.density == RxDensity::double_)
      status_ |= kRxesDriveDensity;
  }
  errorCode_ = uint8_t(errorCode);
  error_ = errorCode != 0 || (rx211() && (status_ & kRxesErrors));
  if (!keepDb) db_ = status_;
}

// --- The boot ROM's read ---

namespace {

// Service calls enough for any one step of the controller.
constexpr int kStepLimit = 1 << 22;

struct CsrBits {
  uint16_t bits;
};

bool csrHas(void* wanted) { return readWordRaw(kRxcs) & static_cast<CsrBits*>(wanted)->bits; }

}  // namespace

bool RxController::waitForCsr(uint16_t bits) {
  CsrBits wanted{bits};
  return serviceUntil(csrHas, &wanted, kStepLimit);
}

// Reads `sector` of track 1 into the buffer, as the ROMs do; false for an error.
bool RxController::bootReadSector(int unit, int sector, uint16_t density) {
  if (!waitForCsr(kRxDone)) return false;
  ioPageWrite(kRxcs, uint16_t(unit << 4 | kRxRead << 1 | kRxGo | density));
  if (!waitForCsr(kRxTransferRequest)) return false;
  ioPageWrite(kRxdb, uint16_t(sector));
  if (!waitForCsr(kRxTransferRequest)) return false;
  ioPageWrite(kRxdb, 1);
  if (!waitForCsr(kRxDone)) return false;
  return !(readWordRaw(kRxcs) & kRxError);
}

bool RxController::bootRead(int unit) {
  if (unit < 0 || unit > 1) return false;
  if (!rx211()) {
    // DEC's RX11 ROM: sector 1 of track 1, its 128 bytes emptied through RXDB from 000000;
    // RT-11's boot block there reads the rest itself.
    if (!bootReadSector(unit, 1, 0)) return false;
    ioPageWrite(kRxcs, uint16_t(kRxEmpty << 1 | kRxGo));
    for (uint16_t address = 0;;) {
      if (!waitForCsr(kRxTransferRequest | kRxDone)) return false;
      if (!(readWordRaw(kRxcs) & kRxTransferRequest)) break;
      writeByteRaw(address++, uint8_t(ioPageRead(kRxdb)));
    }
    return !(readWordRaw(kRxcs) & kRxError);
  }
  // DEC's RX211 ROM: sectors 1, 3, 5 and 7 of track 1 by DMA from 000000, in double density
  // or, when that fails, in single density.
  for (const uint16_t density : {kRxDoubleDensity, uint16_t(0)}) {
    const uint16_t words = density ? 128 : 64;
    bool read = true;
    for (int sector = 1; sector <= 7 && read; sector += 2) {
      read = bootReadSector(unit, sector, density);
      if (!read) break;
      ioPageWrite(kRxcs, uint16_t(kRxEmpty << 1 | kRxGo | density));
      if (!waitForCsr(kRxTransferRequest)) return false;
      ioPageWrite(kRxdb, words);
      if (!waitForCsr(kRxTransferRequest)) return false;
      ioPageWrite(kRxdb, uint16_t((sector - 1) * words));
      if (!waitForCsr(kRxDone)) return false;
      read = !(readWordRaw(kRxcs) & kRxError);
    }
    if (read) return true;
  }
  return false;
}

}  // namespace zq::dec
