// The four operand paths: how an instruction reaches its operands.
//
// An operand field is six bits, mode (bits 3-5) and register (bits 0-2):
//
//   mode  name                     address, register update (in this order)
//   0     register                 the register itself
//   1     register deferred        R
//   2     auto-increment           R; R += step          (R7: immediate)
//   3     auto-increment deferred  word at R; R += 2     (R7: absolute)
//   4     auto-decrement           R -= step; R
//   5     auto-decrement deferred  R -= 2; word at R
//   6     index                    X = word at PC; PC += 2; X + R     (R7: relative)
//   7     index deferred           X = word at PC; PC += 2; word at X + R
//
// step is 1 for byte instructions on R0-R5, 2 otherwise. Index words and pointers are read
// raw. A word operand at an odd address is taken at the even address below it (no trap).
//
//   path               used for                            I/O page (160000 and up)
//   fetchSource        source operands                     ioPageRead (side effects)
//   storeDestination   MOV, MOVB, CLR, SXT, MFPS dest.     ioPageWrite
//   Destination        read-modify-write and read-only     ioPageCheck, raw read;
//                      destinations; EIS and MTPS source   write back via ioPageWrite
//   jumpAddress        JMP, JSR                            (not read; mode 0 or odd: trap 4)
//
// The handlers are templates on the mode and the width, so each path compiles down to the
// few instructions of its mode.
#pragma once

#include <cstdint>

#include "device_registers.h"
#include "processor_state.h"
#include "traps.h"

namespace zq::detail {

[[gnu::always_inline]] inline uint16_t& reg(unsigned r) { return cpu.registers[r]; }

// Word at an address already known to be even and below the I/O page (no wrap case).
inline uint16_t loadWord(uint16_t address) {
  uint16_t w;
  std::memcpy(&w, memory + address, 2);
  return w;
}
inline void storeWord(uint16_t address, uint16_t value) {
  std::memcpy(memory + address, &value, 2);
}

template <int mode, bool byte>
[[gnu::always_inline]] inline uint16_t effectiveAddress(unsigned r) {
  static_assert(mode >= 1 && mode <= 7);
  uint16_t& R = reg(r);
  if constexpr (mode == 1) {
    return R;
  } else if constexpr (mode == 2) {
    uint16_t address = R;
    R = uint16_t(R + ((byte && r < 6) ? 1 : 2));
    return address;
  } else if constexpr (mode == 3) {
    uint16_t address = readWordRaw(R);
    R = uint16_t(R + 2);
    return address;
  } else if constexpr (mode == 4) {
    R = uint16_t(R - ((byte && r < 6) ? 1 : 2));
    return R;
  } else if constexpr (mode == 5) {
    R = uint16_t(R - 2);
    return readWordRaw(R);
  } else {
    uint16_t& pc = reg(kPC);
    uint16_t index = readWordRaw(pc);
    pc = uint16_t(pc + 2);
    uint16_t address = uint16_t(index + R);  // R read after PC has moved past the index
    if constexpr (mode == 6)
      return address;
    else
      return readWordRaw(address);
  }
}

// The operand address of a data access: word operands are rounded down to even.
template <int mode, bool byte>
[[gnu::always_inline]] inline uint16_t operandAddress(unsigned r) {
  uint16_t address = effectiveAddress<mode, byte>(r);
  if constexpr (!byte) address &= 0177776;
  return address;
}

// Source operand. Mode 0 gives the whole register for both widths; a byte operand in memory
// gives the addressed byte in the low half and the next byte in the high half (MOVB hands
// that whole word to a device register).
template <int mode, bool byte>
[[gnu::always_inline]] inline uint16_t fetchSource(unsigned r) {
  if constexpr (mode == 0) {
    return reg(r);
  } else {
    uint16_t address = operandAddress<mode, byte>(r);
    if (address >= kIoPageBase) [[unlikely]]
      return ioPageRead(address);
    return loadWord(address);  // below 160000, so address + 1 never wraps
  }
}

// Writes `value`: a word, or for a byte destination its low byte (sign-extended into a
// whole register in mode 0). A device register receives the whole value.
template <int mode, bool byte>
[[gnu::always_inline]] inline void storeDestination(unsigned r, uint16_t value) {
  if constexpr (mode == 0) {
    reg(r) = byte ? uint16_t(int16_t(int8_t(uint8_t(value)))) : value;
  } else {
    uint16_t address = operandAddress<mode, byte>(r);
    if (address >= kIoPageBase) [[unlikely]] {
      ioPageWrite(address, value);
    } else if constexpr (byte) {
      memory[address] = uint8_t(value);
    } else {
      storeWord(address, value);
    }
  }
}

// A located read-modify-write or read-only operand. In mode 0 it is the register itself
// (a byte operand is its low byte; the high byte stays).
template <int mode, bool byte>
struct Destination {
  unsigned r;
  uint16_t address;

  static Destination locate(unsigned r) {
    Destination d{r, 0};
    if constexpr (mode != 0) {
      d.address = operandAddress<mode, byte>(r);
      if (d.address >= kIoPageBase) [[unlikely]]
        ioPageCheck(d.address);
    }
    return d;
  }

  // The current value, raw: a device register read this way has no side effect.
  uint16_t read() const {
    if constexpr (mode == 0)
      return byte ? uint16_t(reg(r) & 0377) : reg(r);
    else if constexpr (byte)
      return memory[address];
    else
      return loadWord(address);  // even, so never the wrapping word at 177777
  }

  // writeBackWord / writeBackByte. A byte result for a device register is handed over with
  // the register's own high byte, so only the addressed byte changes.
  void write(uint16_t value) const {
    if constexpr (mode == 0) {
      if constexpr (byte)
        reg(r) = uint16_t((reg(r) & 0177400) | (value & 0377));
      else
        reg(r) = value;
    } else {
      if (address >= kIoPageBase) [[unlikely]] {
        if constexpr (byte)
          ioPageWrite(address, uint16_t((readWordRaw(address) & 0177400) | (value & 0377)));
        else
          ioPageWrite(address, value);
      } else if constexpr (byte) {
        memory[address] = uint8_t(value);
      } else {
        storeWord(address, value);
      }
    }
  }
};

// JMP and JSR: the target address, never read. Step 2 in modes 2 and 4.
template <int mode>
[[gnu::always_inline]] inline uint16_t jumpAddress(unsigned r) {
  if constexpr (mode == 0) {
    (void)r;
    trapTo(kVectorBusError);
  } else {
    uint16_t address = effectiveAddress<mode, false>(r);
    if (address & 1) trapTo(kVectorBusError);
    cpu.jumpTarget = address;
    return address;
  }
}

}  // namespace zq::detail
