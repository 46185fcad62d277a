// Direct memory access of DEC's controllers: words moved between a controller and the
// machine's memory by bus address. zq's memory is the 56 KiB below the I/O page (000000-
// 157777); an address from 160000 up (the I/O page, and everything past 64 KiB that the
// controllers' extended address bits reach) is no memory, and a transfer to or from it ends
// with the controller's non-existent memory error.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// How many of `words` consecutive words from the bus address `address` on are memory: a
// transfer moves these and meets non-existent memory at the next one.
inline uint32_t wordsInMemory(uint32_t address, uint32_t words) {
  if (!memoryExists(address)) return 0;
  return std::min(words, (kMemoryTop - (address & ~1u)) / 2);
}

// A block transfer of `words` words to or from consecutive addresses from `address` on, as
// many dmaWriteWord or dmaReadWord calls would make it in one copy (memory holds its words
// in the host's order, as `buffer` does). Returns the words moved: fewer than asked when the
// transfer ran into non-existent memory.
inline uint32_t dmaWriteWords(uint32_t address, const uint16_t* buffer, uint32_t words) {
  const uint32_t n = wordsInMemory(address, words);
  if (n) std::memcpy(memory + (address & ~1u), buffer, size_t(n) * 2);
  return n;
}

inline uint32_t dmaReadWords(uint32_t address, uint16_t* buffer, uint32_t words) {
  const uint32_t n = wordsInMemory(address, words);
  if (n) std::memcpy(buffer, memory + (address & ~1u), size_t(n) * 2);
  return n;
}

}  // namespace zq::dec
