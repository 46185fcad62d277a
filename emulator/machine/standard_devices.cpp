#include "standard_devices.h"

namespace zq {

void attachStandardDevices(int clockHz) {
  attachLineClock(clockHz);
  attachConsoleDevice();
  attachLinePrinter();
  attachHostDisk();
}

}  // namespace zq
