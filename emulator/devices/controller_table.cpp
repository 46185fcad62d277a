// Which controller serves which DEC device in this build: one line a device.
#include "dec_controllers.h"
#include "rk11.h"
#include "rl11.h"
#include "rx_controller.h"

namespace zq::dec {

std::unique_ptr<DiskController> makeController(DecDevice device) {
  switch (device) {
    case DecDevice::rk: return std::make_unique<Rk11>();
    case DecDevice::dl: return std::make_unique<Rl11>();
    case DecDevice::dx: return std::make_unique<RxController>(RxModel::rx11);
    case DecDevice::dy: return std::make_unique<RxController>(RxModel::rx211);
  }
  return nullptr;
}

}  // namespace zq::dec
