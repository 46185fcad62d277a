// The keys kova's commands and dialogs answer to, by name. The terminal layer names the
// PC scan codes (term::scan: letters by their place, function and cursor keys); the few it
// leaves unnamed are here, so that no command or dialog holds a raw scan code.
#pragma once

#include <cstdint>

#include "keys.h"

namespace shell::keycode {

using namespace term::scan;

constexpr uint8_t kEquals = 0x0D;      // "=", and "+" with Shift, on the main keyboard
constexpr uint8_t kMinus = 0x0C;       // "-" on the main keyboard
constexpr uint8_t kPadMinus = 0x4A;    // the keypad's "-"
constexpr uint8_t kPadPlus = 0x4E;     // the keypad's "+"

// The shift bits a key's Key::shifts carries (Shift either side, Ctrl, Alt).
constexpr uint8_t kShiftBits = 0x0F;

}  // namespace shell::keycode
