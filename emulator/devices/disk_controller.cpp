#include "disk_controller.h"

#include "device_service.h"
#include "host_activity.h"
#include "processor.h"

namespace zq::dec {

DiskController::~DiskController() { setInProgress(false); }

void DiskController::setInProgress(bool inProgress) {
  if (inProgress == inProgress_) return;
  inProgress_ = inProgress;
  functionsInProgress += inProgress ? 1 : -1;
}

bool DiskController::serviceUntil(bool (*done)(void*), void* context, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done(context)) return true;
    serviceDevices();
  }
  return done(context);
}

bool bootFrom(DiskController& controller, int unit) {
  if (!controller.bootRead(unit)) return false;
  cpu.registers[0] = uint16_t(unit);
  cpu.registers[1] = controller.csrAddress();
  cpu.registers[kPC] = 0;
  return true;
}

}  // namespace zq::dec
