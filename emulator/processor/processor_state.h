// The whole state of the emulated PDP-11: the 64 KiB address space `memory` (which also
// carries the device registers and the PSW at 177776) and `ProcessorState` with the general
// registers. One machine per run; everything is static.
//
// Numbers of the emulated machine are octal throughout (C++ literals with a leading 0).
#pragma once

#include <cstdint>
#include <cstring>

namespace zq {

constexpr uint32_t kMemorySize = 0200000;   // 65,536 bytes
constexpr uint16_t kIoPageBase = 0160000;   // operand accesses from here up go to the devices
constexpr uint16_t kPswAddress = 0177776;

// PSW bits.
constexpr uint16_t kPswC = 01, kPswV = 02, kPswZ = 04, kPswN = 010;
constexpr uint16_t kPswConditionCodes = 017;
constexpr uint16_t kPswT = 020;
constexpr uint16_t kPswPriority = 0340;

// The address space, words low byte first. Addresses are 16-bit and wrap.
//
// A word at 177777 takes its high byte from 000000. Where the build can have it
// (ZQ_MIRRORED_MEMORY), the host's address space wraps the same way: the 64 KiB are followed
// by a second mapping of their first page, set up before anything else runs, so that the
// byte after 177777 is the byte at 000000 and a word at any address is one plain 2-byte
// access. `memory` is the 64 KiB themselves, a constant address either way.
#if defined(ZQ_MIRRORED_MEMORY)
constexpr uint32_t kMemoryMirrorSize = 4096;  // one host page
struct alignas(kMemoryMirrorSize) MirroredMemory {
  uint8_t bytes[kMemorySize];
  uint8_t mirror[kMemoryMirrorSize];  // bytes[0 .. 4095] again, the same host memory
};
extern MirroredMemory mirroredMemory;
inline constexpr uint8_t (&memory)[kMemorySize] = mirroredMemory.bytes;

// The host bytes of the word at `address`: for 177777 its second byte is the one at 000000.
[[gnu::always_inline]] inline uint8_t* wordBytes(uint16_t address) {
  return reinterpret_cast<uint8_t*>(&mirroredMemory) + address;
}
#else
alignas(64) extern uint8_t memory[kMemorySize];
#endif

// A general register: its 16-bit value held zero-extended in a 32-bit word. The handlers
// hand a register value from one instruction to the next through memory, and the host
// forwards a stored 32-bit word to the following load of it far sooner than a 16-bit one.
// It reads and assigns as a uint16_t, so the upper half is always zero.
struct GuestRegister {
  uint32_t word;

  [[gnu::always_inline]] operator uint16_t() const {
    if (word > 0177777) __builtin_unreachable();
    return uint16_t(word);
  }
  [[gnu::always_inline]] GuestRegister& operator=(uint16_t value) {
    word = value;
    return *this;
  }
};

struct ProcessorState {
  GuestRegister registers[8];  // R0..R5, R6 = SP, R7 = PC (current whenever runProcessor is
                               // not running, and whenever a hook or a trap looks at it)
  bool fisError;               // set when the host arithmetic of a floating instruction failed
};

// The one processor of the run.
extern ProcessorState cpu;

constexpr int kSP = 6, kPC = 7;

// ---- Raw access: no device routing, no alignment, no check -------------------------------
// A word at 177777 takes its high byte from 000000 (the address space wraps).

inline uint8_t readByteRaw(uint16_t address) { return memory[address]; }
inline void writeByteRaw(uint16_t address, uint8_t value) { memory[address] = value; }

inline uint16_t readWordRaw(uint16_t address) {
  uint16_t w;
#if defined(ZQ_MIRRORED_MEMORY)
  std::memcpy(&w, wordBytes(address), 2);
#else
  if (address == 0177777) [[unlikely]]
    return uint16_t(memory[0177777] | memory[0] << 8);
  std::memcpy(&w, memory + address, 2);
#endif
  return w;
}

inline void writeWordRaw(uint16_t address, uint16_t value) {
#if defined(ZQ_MIRRORED_MEMORY)
  std::memcpy(wordBytes(address), &value, 2);
#else
  if (address == 0177777) [[unlikely]] {
    memory[0177777] = uint8_t(value);
    memory[0] = uint8_t(value >> 8);
    return;
  }
  std::memcpy(memory + address, &value, 2);
#endif
}

// The PSW is the word at 177776; there is no separate copy.
inline uint16_t psw() { return readWordRaw(kPswAddress); }
inline void setPsw(uint16_t value) { writeWordRaw(kPswAddress, value); }

// SP <- SP - 2, then the word at SP <- value (raw, SP neither aligned nor checked).
inline void pushWord(uint16_t value) {
  cpu.registers[kSP] = uint16_t(cpu.registers[kSP] - 2);
  writeWordRaw(cpu.registers[kSP], value);
}

// The word at SP, then SP <- SP + 2.
inline uint16_t popWord() {
  uint16_t value = readWordRaw(cpu.registers[kSP]);
  cpu.registers[kSP] = uint16_t(cpu.registers[kSP] + 2);
  return value;
}

// PSW <- (PSW AND 177760) OR nzvc, where nzvc = N*8 + Z*4 + V*2 + C.
inline void setConditionCodes(unsigned nzvc) {
  setPsw(uint16_t((psw() & ~kPswConditionCodes) | (nzvc & kPswConditionCodes)));
}

// The state at program start: memory all zero except the six-word test program at 000000
// (MOV #12345,R0; MOV R0,R1; MOV R1,@#100; HALT), every register and latch zero, the device
// service's countdowns at their first values, no printer file open, no stop pending.
// The machine hooks (device_service.h) are left as they are.
void initialiseProcessor();

}  // namespace zq
