// The devices of zq's machine, attached to the processor's bus in the order that is also the
// order of their interrupts: the line clock (when asked for), the console keyboard and
// screen, the line printer, and the host disk's unit register.
#pragma once

#include "console_device.h"
#include "host_disk.h"
#include "line_clock.h"
#include "line_printer.h"

namespace zq {

// After initialiseProcessor. `clockHz` 0 leaves the clock out (the machine as it always
// was); 50 or 60 attaches it.
void attachStandardDevices(int clockHz = 0);

}  // namespace zq
