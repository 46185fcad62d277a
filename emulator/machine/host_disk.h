// The host disk service: the emulator instructions 000010 (read) and 000011 (write), and
// its unit register 177134 (read and written as a plain word; RESET leaves it alone).
//
//   177134 low byte  unit (signed; 0-127)     R0  block (signed; block n at byte n * 512)
//   R1               word count (2 * R1 bytes, 16-bit product)
//   R2               buffer address           C   clear for success, set for failure
//
// No other register, condition code or memory outside the buffer changes. An image never
// grows: a write that would pass the file's end fails and writes nothing. A unit is an
// RT-11 volume image file, a drive letter (no drive service exists on this host: always
// fails) or nothing. A buffer that would pass 177777 fails and moves nothing.
#pragma once

#include <array>
#include <cstdint>

namespace zq {

constexpr uint16_t kUnitRegister = 0177134;

// Attaches the unit register to the processor's bus.
void attachHostDisk();

// > 0 the file descriptor of an image file, < 0 minus an upper-case drive letter, 0 none.
using UnitEntry = int16_t;
constexpr int kUnitCount = 128;
extern std::array<UnitEntry, kUnitCount> unitTable;
// Units whose image is write-protected (its owner may not write it, or the host refused to
// open it for writing): their writes fail with C.
extern std::array<bool, kUnitCount> unitReadOnly;

void hostDiskRead();
void hostDiskWrite();

// Closes every image file and empties the table (at the program's end, and in tests).
void closeUnits();

}  // namespace zq
