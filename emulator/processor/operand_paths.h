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
//
// PC in a host register. The cycle keeps PC in a local and hands it to the handler, which
// returns the PC to continue with; a PC kept in memory would put a store-to-load round trip
// on every instruction word. So the template "mode" is one of twelve operand forms: the
// eight modes, and four forms for R7 whose PC stays in the handler's local:
//   kImmediate (27)  kAbsolute (37)  kRelative (67)  kRelativeDeferred (77)
// A handler whose operand names R7 in modes 0, 1, 4 or 5, or whose register field is R7
// (JSR, RTS, SOB, MUL...), is built "slow": it works on cpu.registers[7], which the cycle has
// stored before the call, and returns it. Before anything that can trap or reach a device,
// a fast handler writes its local PC back, so that a trap pushes the right address.
#pragma once

#include <cstdint>

#include "device_bus.h"
#include "processor_state.h"
#include "traps.h"

namespace zq::detail {

constexpr int kImmediate = 8, kAbsolute = 9, kRelative = 10, kRelativeDeferred = 11;

// The operand form the dispatch table uses for a six-bit field.
constexpr int operandForm(unsigned field) {
  const int mode = int(field >> 3) & 7;
  if ((field & 7) != 7) return mode;
  switch (mode) {
    case 2: return kImmediate;
    case 3: return kAbsolute;
    case 6: return kRelative;
    case 7: return kRelativeDeferred;
    default: return mode;  // modes 0, 1, 4, 5 on R7: only in slow handlers
  }
}
// True when a field needs the slow form (R7 in modes 0, 1, 4 or 5).
constexpr bool needsMemoryPc(unsigned field) {
  const int mode = int(field >> 3) & 7;
  return (field & 7) == 7 && (mode == 0 || mode == 1 || mode == 4 || mode == 5);
}

[[gnu::always_inline]] inline GuestRegister& reg(unsigned r) { return cpu.registers[r]; }

// The PC a handler works with: its local (fast) or the register in memory (slow).
template <bool slow>
[[gnu::always_inline]] inline decltype(auto) pcOf(uint16_t& local) {
  if constexpr (slow)
    return (reg(kPC));
  else
    return (local);
}

// Makes the register in memory current before a call that can trap or look at PC.
template <bool slow>
[[gnu::always_inline]] inline void publishPc(uint16_t pc) {
  if constexpr (!slow) reg(kPC) = pc;
}

// Word at an address already known to be even (no wrap case).
[[gnu::always_inline]] inline uint16_t loadWord(uint16_t address) {
  uint16_t w;
  std::memcpy(&w, memory + address, 2);
  return w;
}
[[gnu::always_inline]] inline void storeWord(uint16_t address, uint16_t value) {
  std::memcpy(memory + address, &value, 2);
}

template <int mode, bool byte, bool slow>
[[gnu::always_inline]] inline uint16_t effectiveAddress(unsigned r, uint16_t& localPc) {
  static_assert(mode >= 1 && mode <= 11);
  auto& pc = pcOf<slow>(localPc);
  if constexpr (mode == kImmediate) {
    const uint16_t address = pc;
    pc = uint16_t(pc + 2);
    return address;
  } else if constexpr (mode == kAbsolute) {
    const uint16_t address = readWordRaw(pc);
    pc = uint16_t(pc + 2);
    return address;
  } else if constexpr (mode == kRelative || mode == kRelativeDeferred) {
    const uint16_t index = readWordRaw(pc);
    pc = uint16_t(pc + 2);
    const uint16_t address = uint16_t(index + pc);  // relative to the word after the index
    if constexpr (mode == kRelative)
      return address;
    else
      return readWordRaw(address);
  } else {
    GuestRegister& R = reg(r);
    if constexpr (mode == 1) {
      return R;
    } else if constexpr (mode == 2) {
      const uint16_t address = R;
      R = uint16_t(R + ((byte && r < 6) ? 1 : 2));
      return address;
    } else if constexpr (mode == 3) {
      const uint16_t address = readWordRaw(R);
      R = uint16_t(R + 2);
      return address;
    } else if constexpr (mode == 4) {
      R = uint16_t(R - ((byte && r < 6) ? 1 : 2));
      return R;
    } else if constexpr (mode == 5) {
      R = uint16_t(R - 2);
      return readWordRaw(R);
    } else {
      const uint16_t index = readWordRaw(pc);
      pc = uint16_t(pc + 2);
      const uint16_t address = uint16_t(index + R);  // R read after PC moved past the index
      if constexpr (mode == 6)
        return address;
      else
        return readWordRaw(address);
    }
  }
}

// The operand address of a data access: word operands are rounded down to even.
template <int mode, bool byte, bool slow>
[[gnu::always_inline]] inline uint16_t operandAddress(unsigned r, uint16_t& pc) {
  uint16_t address = effectiveAddress<mode, byte, slow>(r, pc);
  if constexpr (!byte) address &= 0177776;
  return address;
}

// Source operand. Mode 0 gives the whole register for both widths; a byte operand in memory
// gives the addressed byte in the low half and the next byte in the high half (MOVB hands
// that whole word to a device register).
template <int mode, bool byte, bool slow>
[[gnu::always_inline]] inline uint16_t fetchSource(unsigned r, uint16_t& pc) {
  if constexpr (mode == 0) {
    return reg(r);
  } else {
    const uint16_t address = operandAddress<mode, byte, slow>(r, pc);
    if (address >= kIoPageBase) [[unlikely]] {
      publishPc<slow>(pc);
      return ioPageRead(address);
    }
    return loadWord(address);  // below 160000, so address + 1 never wraps
  }
}

// Writes `value`: a word, or for a byte destination its low byte (sign-extended into a
// whole register in mode 0). A device register receives the whole value.
template <int mode, bool byte, bool slow>
[[gnu::always_inline]] inline void storeDestination(unsigned r, uint16_t& pc, uint16_t value) {
  if constexpr (mode == 0) {
    reg(r) = byte ? uint16_t(int16_t(int8_t(uint8_t(value)))) : value;
  } else {
    const uint16_t address = operandAddress<mode, byte, slow>(r, pc);
    if (address >= kIoPageBase) [[unlikely]] {
      publishPc<slow>(pc);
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
template <int mode, bool byte, bool slow>
struct Destination {
  unsigned r;
  uint16_t address;

  [[gnu::always_inline]] static Destination locate(unsigned r, uint16_t& pc) {
    Destination d{r, 0};
    if constexpr (mode != 0) {
      d.address = operandAddress<mode, byte, slow>(r, pc);
      if (d.address >= kIoPageBase) [[unlikely]] {
        publishPc<slow>(pc);
        ioPageCheck(d.address);
      }
    }
    return d;
  }

  // The current value, raw: a device register read this way has no side effect.
  [[gnu::always_inline]] uint16_t read() const {
    if constexpr (mode == 0)
      return byte ? uint16_t(reg(r) & 0377) : reg(r);
    else if constexpr (byte)
      return memory[address];
    else
      return loadWord(address);  // even, so never the wrapping word at 177777
  }

  // writeBackWord / writeBackByte. A byte result for a device register is handed over with
  // the register's own high byte, so only the addressed byte changes. The PC in memory is
  // current here already (locate published it for an I/O page address).
  [[gnu::always_inline]] void write(uint16_t value) const {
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

// JMP and JSR (always slow handlers): the target address, never read. Step 2 in modes 2
// and 4; mode 0 and odd targets trap through 004.
template <int mode>
[[gnu::always_inline]] inline uint16_t jumpAddress(unsigned r) {
  if constexpr (mode == 0) {
    (void)r;
    trapTo(kVectorBusError);
  } else {
    uint16_t unused = 0;
    const uint16_t address = effectiveAddress<mode, false, true>(r, unused);
    if (address & 1) trapTo(kVectorBusError);
    return address;
  }
}

}  // namespace zq::detail
