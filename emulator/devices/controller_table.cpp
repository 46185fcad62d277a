// Which controller serves which DEC device in this build: one line a device.
#include "dec_controllers.h"

namespace zq::dec {

std::unique_ptr<DiskController> makeController(DecDevice device) {
  switch (device) {
    case DecDevice::rk: return nullptr;  // the RK11
    case DecDevice::dl: return nullptr;  // the RL11
    case DecDevice::dx: return nullptr;  // the RX11 with RX01 drives
    case DecDevice::dy: return nullptr;  // the RX211 with RX02 drives
  }
  return nullptr;
}

}  // namespace zq::dec
