// PC BIOS key codes: scan code in the high byte, character code in the low byte, as the
// keyboard service returns them, plus the shift-state bits the programs compare.
#pragma once

#include <cstdint>

namespace term {

enum ShiftBits : uint8_t {
  kRightShift = 0x01,
  kLeftShift = 0x02,
  kCtrl = 0x04,
  kAlt = 0x08,
};

struct Key {
  uint16_t code = 0;    // scan << 8 | character
  uint8_t shifts = 0;   // ShiftBits at the moment of the key
  uint8_t scan() const { return uint8_t(code >> 8); }
  uint8_t character() const { return uint8_t(code & 0xFF); }
  bool operator==(const Key&) const = default;
};

// Scan codes (US layout) of the keys both programs use.
namespace scan {
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                  kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                  kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51, kInsert = 0x52, kDelete = 0x53;
}  // namespace scan

}  // namespace term
