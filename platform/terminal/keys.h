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

constexpr uint16_t keyCode(uint8_t scan, uint8_t character) {
  return uint16_t(scan << 8 | character);
}

// Scan codes (US layout) of the keys both programs use.
namespace scan {
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                  kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                  kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51, kInsert = 0x52, kDelete = 0x53;
// Letters by their place on the keyboard (the same keys carry Cyrillic in the Russian
// layout: Q is Й, Y is Н, N is Т, ...).
constexpr uint8_t kQ = 0x10, kW = 0x11, kE = 0x12, kR = 0x13, kT = 0x14, kY = 0x15, kU = 0x16,
                  kI = 0x17, kO = 0x18, kP = 0x19, kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21,
                  kG = 0x22, kH = 0x23, kJ = 0x24, kK = 0x25, kL = 0x26, kZ = 0x2C, kX = 0x2D,
                  kC = 0x2E, kV = 0x2F, kB = 0x30, kN = 0x31, kM = 0x32;
// The BIOS gives function and cursor keys other scan codes when a shift key is held:
constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;  // F1-F10 follow in order
constexpr uint8_t kShiftF11 = 0x87, kShiftF12 = 0x88, kCtrlF11 = 0x89, kCtrlF12 = 0x8A,
                  kAltF11 = 0x8B, kAltF12 = 0x8C;
constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPageDown = 0x76,
                  kCtrlHome = 0x77, kCtrlPageUp = 0x84, kCtrlUp = 0x8D, kCtrlDown = 0x91,
                  kCtrlInsert = 0x92, kCtrlDelete = 0x93;
constexpr uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPageUp = 0x99, kAltLeft = 0x9B,
                  kAltRight = 0x9D, kAltEnd = 0x9F, kAltDown = 0xA0, kAltPageDown = 0xA1,
                  kAltInsert = 0xA2, kAltDelete = 0xA3, kAltTab = 0xA5;
// Alt with the digit row 1 2 ... 9 0 - = gives 78h ... 83h.
constexpr uint8_t kAlt1 = 0x78;
}  // namespace scan

}  // namespace term
