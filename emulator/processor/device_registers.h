// The eight device registers of the I/O page and the line printer.
//
//   address  register                 read                       write
//   177134   unit register (host disk) the word                  stored
//   177514   LPS printer status        the word                  stored with 200 set
//   177516   LPB printer data          the word (never changes)  low byte to the printer
//   177560   RCSR keyboard status      the word                  stored
//   177562   RBUF keyboard data        clears 200 of 177560      stored with 200 set
//   177564   XCSR screen status        the word                  stored with 200 set
//   177566   XBUF screen data          the word (never changes)  value & 177 to the console
//   177776   PSW                       the word                  stored
//
// The registers are the words of `memory` at their addresses. Only operand accesses of
// instructions (operand paths) reach these operations; fetches, the stack, vectors, disk
// transfers and the machine's own code use the words raw. Any other address from 160000 up,
// and the odd (high) byte of any register, is a bus error: trapTo(004).
#pragma once

#include <cstdint>
#include <string>

namespace zq {

constexpr uint16_t kUnitRegister = 0177134;
constexpr uint16_t kPrinterStatus = 0177514;
constexpr uint16_t kPrinterData = 0177516;
constexpr uint16_t kKeyboardStatus = 0177560;
constexpr uint16_t kKeyboardData = 0177562;
constexpr uint16_t kScreenStatus = 0177564;
constexpr uint16_t kScreenData = 0177566;

constexpr uint16_t kDeviceDone = 0200;            // DONE / ready
constexpr uint16_t kDeviceInterruptEnable = 0100;

// The value an instruction reads from `address` (exact, possibly odd for byte operands).
// Reading 177562 clears DONE of 177560 first.
uint16_t ioPageRead(uint16_t address);

// Stores `value` (always the full store value, also for byte instructions) as the register
// at `address` does it. 177566 goes to the console output hook, 177516 to the printer.
void ioPageWrite(uint16_t address, uint16_t value);

// Returns only if a device register lives at `address`; no side effect.
void ioPageCheck(uint16_t address);

// Low byte 200 into 177514 and 177564, low byte 0 into 177560; nothing else changes.
void resetDevices();

// The printer stream: the file "zq.prn" in the current directory, opened for appending when
// the first byte is printed, written and flushed byte by byte. If it cannot be opened the
// bytes are dropped silently (and the open is tried again at the next byte).
// setPrinterPath changes the file (closing the one open); tests use it.
void setPrinterPath(const std::string& path);
void closePrinter();

}  // namespace zq
