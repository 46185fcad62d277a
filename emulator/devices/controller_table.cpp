// Which controller serves which DEC device in this build: one line a device.
#include "dec_controllers.h"
#include "rk11.h"
#include "rl11.h"

namespace zq::dec {

std::unique_ptr<DiskController> makeController(DecDevice device) {
  switch (device) {
    case DecDevice::rk: return std::make_unique<Rk11>();
    case DecDevice::dl: return std::make_unique<Rl11>();
    case DecDevice::dx: return nullptr;  // the RX11 with RX01 drives
    case DecDevice::dy: return nullptr;  // the RX211 with RX02 drives
  }
  return nullptr;
}

}  // namespace zq::dec
