#include "standard_devices.h"

namespace zq {

uint64_t hostActivity = 0;
int functionsInProgress = 0;

void attachStandardDevices(int clockHz) {
  attachLineClock(clockHz);
  attachConsoleDevice();
  attachLinePrinter();
  attachHostDisk();
}

}  // namespace zq
