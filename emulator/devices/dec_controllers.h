// The DEC controllers of one run of zq: made for the devices the command line names (only
// those: a guest of ZQ units alone sees no DEC register), attached to the bus, their drives
// given their images, and the boot from one of them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dec_units.h"
#include "disk_controller.h"

namespace zq::dec {

// The controller of `device` (the RK11 for rk, the RL11 for dl, the RX11 for dx, the RX211
// for dy), not yet attached; nullptr when this build has none for it.
std::unique_ptr<DiskController> makeController(DecDevice device);

class DecControllers {
 public:
  // Makes and attaches the controllers `units` need (after initialiseProcessor) and gives
  // every unit its image. Returns the start-up messages, each a line ending in "\n": an
  // image that cannot be opened ("not found FILE") or is write-locked ("read-only FILE"), or
  // does not fit the drive. A unit whose image failed stays a drive without a pack.
  std::vector<std::string> attach(const std::vector<DecUnitArgument>& units);

  // The controller of `device`, or nullptr when the run has none.
  DiskController* controller(DecDevice device) const;

  // Boots the unit (bootFrom); false if it has no controller or its block 0 did not read.
  bool boot(DecUnitName name);

  // Removes every controller (their images are closed).
  void clear();

 private:
  std::array<std::unique_ptr<DiskController>, 4> controllers_;
};

}  // namespace zq::dec
