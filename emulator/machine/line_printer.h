// The line printer, LP11 layout, and its stream on the host.
//
//   177514  LPS  status   read: the word                 write: stored with 200 set
//   177516  LPB  data     read: the word (never changes)  write: the low byte, all eight
//                                                         bits, to the printer; not stored
//
// 100 of 177514 requests the interrupt through 200 for as long as it is set (the printer is
// always ready). RESET leaves low byte 200 in 177514.
//
// The printer stream: the file "zq.prn" in the current directory, opened for appending when
// the first byte is printed, written and flushed byte by byte. If it cannot be opened the
// bytes are dropped silently (and the open is tried again at the next byte); a file that is
// not a regular file (a FIFO, a device, a directory) is never opened, so printing never
// blocks.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

constexpr uint16_t kPrinterStatus = 0177514;
constexpr uint16_t kPrinterData = 0177516;
constexpr uint16_t kVectorPrinter = 0200;

// Attaches the registers, the interrupt line and the reset; the stream starts closed.
void attachLinePrinter();

// setPrinterPath changes the file (closing the one open); tests use it.
void setPrinterPath(const std::string& path);
void closePrinter();

}  // namespace zq
