// The device registers of the I/O page and the line printer stream.
#include "device_registers.h"

#include <cstdio>

#include "machine_hooks.h"
#include "processor_state.h"
#include "traps.h"

namespace zq {
namespace {

std::string printerPath = "zq.prn";
std::FILE* printerFile = nullptr;

// One byte to the printer: the file is opened for appending at the first byte and every
// byte is flushed at once. A file that cannot be opened or written loses the byte.
void printByte(uint8_t byte) {
  if (!printerFile) printerFile = std::fopen(printerPath.c_str(), "ab");
  if (!printerFile) return;
  std::fputc(byte, printerFile);
  std::fflush(printerFile);
}

bool isDeviceRegister(uint16_t address) {
  switch (address) {
    case kUnitRegister:
    case kPrinterStatus:
    case kPrinterData:
    case kKeyboardStatus:
    case kKeyboardData:
    case kScreenStatus:
    case kScreenData:
    case kPswAddress:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint16_t ioPageRead(uint16_t address) {
  if (!isDeviceRegister(address)) trapTo(kVectorBusError);
  if (address == kKeyboardData) memory[kKeyboardStatus] &= uint8_t(~kDeviceDone);
  return readWordRaw(address);
}

void ioPageWrite(uint16_t address, uint16_t value) {
  switch (address) {
    case kUnitRegister:
    case kKeyboardStatus:
    case kPswAddress:
      writeWordRaw(address, value);
      return;
    case kPrinterStatus:
    case kKeyboardData:
    case kScreenStatus:
      writeWordRaw(address, uint16_t(value | kDeviceDone));
      return;
    case kPrinterData:
      printByte(uint8_t(value));
      return;
    case kScreenData:
      if (machineHooks().putChar) machineHooks().putChar(uint8_t(value & 0177));
      return;
    default:
      trapTo(kVectorBusError);
  }
}

void ioPageCheck(uint16_t address) {
  if (!isDeviceRegister(address)) trapTo(kVectorBusError);
}

void resetDevices() {
  memory[kPrinterStatus] = 0200;
  memory[kScreenStatus] = 0200;
  memory[kKeyboardStatus] = 0;
}

void setPrinterPath(const std::string& path) {
  closePrinter();
  printerPath = path;
}

void closePrinter() {
  if (printerFile) std::fclose(printerFile);
  printerFile = nullptr;
}

}  // namespace zq
