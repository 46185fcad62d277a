// The I/O page's registers and the devices' reset: what devices attach, and the three
// operations of the operand paths.
#include "device_bus.h"

#include <array>

#include "processor_state.h"
#include "service_timer.h"
#include "traps.h"

namespace zq {
namespace {

struct Register {
  void* device;
  RegisterRead read;
  RegisterWrite write;
};

struct Reset {
  void* device;
  DeviceEvent reset;
};

constexpr int kMaxRegisters = 64;
constexpr int kMaxResets = 16;

// slotOf[(address - 160000) / 2]: 0 for no register, else 1 + the index into `registers`.
std::array<uint8_t, (kMemorySize - kIoPageBase) / 2> slotOf{};
std::array<Register, kMaxRegisters> registers{};
int registerCount = 0;
std::array<Reset, kMaxResets> resets{};
int resetCount = 0;

// 0 when no register answers at `address`; an odd address is the high byte of the register
// at the even address below it.
int slot(uint16_t address) { return slotOf[(address - kIoPageBase) >> 1]; }

}  // namespace

void attachRegister(uint16_t address, void* device, RegisterRead read, RegisterWrite write) {
  if (address < kIoPageBase || (address & 1)) return;
  uint8_t& entry = slotOf[(address - kIoPageBase) >> 1];
  if (entry == 0) {
    if (registerCount == kMaxRegisters) return;
    entry = uint8_t(++registerCount);
  }
  registers[size_t(entry - 1)] = {device, read, write};
}

void attachReset(void* device, DeviceEvent reset) {
  if (resetCount < kMaxResets) resets[size_t(resetCount++)] = {device, reset};
}

uint16_t ioPageRead(uint16_t address) {
  const int s = slot(address);
  if (s == 0) trapTo(kVectorBusError);
  const Register& r = registers[size_t(s - 1)];
  const uint16_t even = uint16_t(address & 0177776);
  uint16_t word;
  if (r.read) {
    word = r.read(r.device, even);
    // A read may end a request (the keyboard's data register clears DONE).
    if (detail::timer.heldOff) [[unlikely]] detail::recheckHeldOff();
  } else {
    word = readWordRaw(even);
  }
  return address & 1 ? uint16_t(word >> 8) : word;
}

void ioPageWrite(uint16_t address, uint16_t value) {
  const int s = slot(address);
  if (s == 0) trapTo(kVectorBusError);
  const Register& r = registers[size_t(s - 1)];
  if (address & 1) {
    // A byte for the high half: the register is written whole, its low byte as it stands.
    address &= 0177776;
    value = uint16_t((readWordRaw(address) & 0377) | (value & 0377) << 8);
  }
  if (r.write)
    r.write(r.device, address, value);
  else
    writeWordRaw(address, value);
  detail::noteDeviceChange();
}

void ioPageCheck(uint16_t address) {
  if (slot(address) == 0) trapTo(kVectorBusError);
}

bool ioPageAnswers(uint16_t address) { return slot(address) != 0; }

void resetDevices() {
  for (int i = 0; i < resetCount; ++i) {
    const Reset& r = resets[size_t(i)];
    r.reset(r.device);
  }
}

bool stopPending() { return detail::timer.stop; }

namespace detail {
void detachInterruptLines();
}

void detachDevices() {
  slotOf.fill(0);
  registerCount = 0;
  resetCount = 0;
  detail::detachInterruptLines();
  attachRegister(kPswAddress);  // the processor's own register
}

}  // namespace zq
