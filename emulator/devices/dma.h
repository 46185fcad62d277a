// Direct memory access of DEC's controllers: words moved between a controller and the
// machine's memory by bus address. zq's memory is the 56 KiB below the I/O page (000000-
// 157777); an address from 160000 up (the I/O page, and everything past 64 KiB that the
// controllers' extended address bits reach) is no memory, and a transfer to or from it ends
// with the controller's non-existent memory error.
#pragma once

#include <cstdint>

#include "processor_state.h"

namespace zq::dec {

constexpr uint32_t kMemoryTop = kIoPageBase;

inline bool memoryExists(uint32_t address) { return address < kMemoryTop; }

// The word at the even bus address `address`; false for no memory there.
inline bool dmaReadWord(uint32_t address, uint16_t& value) {
  if (!memoryExists(address)) return false;
  value = readWordRaw(uint16_t(address & ~1u));
  return true;
}

inline bool dmaWriteWord(uint32_t address, uint16_t value) {
  if (!memoryExists(address)) return false;
  writeWordRaw(uint16_t(address & ~1u), value);
  return true;
}

}  // namespace zq::dec
