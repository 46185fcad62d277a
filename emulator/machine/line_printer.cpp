// The line printer's registers and its stream.
#include "line_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_activity.h"
#include "processor.h"

namespace zq {
namespace {

std::string printerPath = "zq.prn";
int printerFile = -1;

// Opens the printer file for appending; never waits on a FIFO or a device, and keeps only a
// regular file.
int openPrinter() {
  const int fd = open(printerPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);  // blocking writes from here on
  return fd;
}

// One byte to the printer; a file that cannot be opened or written loses the byte.
void printByte(uint8_t byte) {
  if (printerFile < 0) printerFile = openPrinter();
  if (printerFile < 0) return;
  for (;;) {
    const ssize_t n = write(printerFile, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

void writeStatus(void*, uint16_t address, uint16_t value) {
  writeWordRaw(address, uint16_t(value | 0200));
}

void writeData(void*, uint16_t, uint16_t value) {
  noteHostActivity();
  printByte(uint8_t(value));
}

bool requesting(void*) { return memory[kPrinterStatus] & 0100; }

void reset(void*) { memory[kPrinterStatus] = 0200; }

}  // namespace

void attachLinePrinter() {
  closePrinter();
  attachRegister(kPrinterStatus, nullptr, nullptr, writeStatus);
  attachRegister(kPrinterData, nullptr, nullptr, writeData);
  attachInterrupt(kVectorPrinter, nullptr, requesting);
  attachReset(nullptr, reset);
}

void setPrinterPath(const std::string& path) {
  closePrinter();
  printerPath = path;
}

void closePrinter() {
  if (printerFile >= 0) close(printerFile);
  printerFile = -1;
}

}  // namespace zq
