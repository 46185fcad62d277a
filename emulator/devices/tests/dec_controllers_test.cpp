// The run's set of DEC controllers: made for the units given, their start-up messages, and
// the boot through the controller.
#include "dec_controllers.h"

#include "controller_test_support.h"
#include "rk11.h"

namespace {

using zq::dec::DecDevice;
using zq::dec::DecUnitArgument;
namespace fs = std::filesystem;

class DecControllersTest : public dectest::ControllerTest {};

TEST_F(DecControllersTest, MakesOnlyTheControllersGivenAndSaysWhatFailed) {
  const fs::path good = makeImage("good.dsk", zq::dec::Rk11::kImageBytes);
  const fs::path locked = makeImage("locked.dsk", zq::dec::Rk11::kImageBytes, true);
  zq::dec::DecControllers controllers;
  const std::vector<DecUnitArgument> units = {
      {{DecDevice::rk, 1}, locked.string()},
      {{DecDevice::rk, 0}, good.string()},
      {{DecDevice::rk, 2}, (dir_ / "absent.dsk").string()},
  };
  const std::vector<std::string> messages = controllers.attach(units);
  EXPECT_EQ(messages, (std::vector<std::string>{"read-only " + locked.string() + "\n",
                                                "not found " + (dir_ / "absent.dsk").string() + "\n"}));
  ASSERT_NE(controllers.controller(DecDevice::rk), nullptr);
  EXPECT_EQ(controllers.controller(DecDevice::dl), nullptr);  // no DL unit: no RL11 on the bus
  zq::cpu.registers[zq::kSP] = 01000;  // the bus error's trap pushes there
  EXPECT_ANY_THROW(zq::ioPageRead(0174400));
  zq::setPsw(0340);
  zq::resetDevices();
  // Drive 1 is write-locked, drive 2 has no pack, drive 3 is not there.
  struct Status {
    int drive;
    uint16_t bits;
  } statuses[] = {{1, 0004740}, {2, 0004500}, {3, 0}};
  for (const Status& s : statuses) {
    zq::ioPageWrite(zq::dec::Rk11::kRkda, uint16_t(s.drive << 13));
    EXPECT_EQ(zq::ioPageRead(zq::dec::Rk11::kRkds) & 0177740 & ~0160000, s.bits) << s.drive;
  }
  // The boot of rk0 reads its block 0 through the controller.
  ASSERT_TRUE(controllers.boot({DecDevice::rk, 0}));
  EXPECT_EQ(word(0), dectest::patternWord(0));
  EXPECT_EQ(zq::cpu.registers[1], zq::dec::Rk11::kRkcs);
  EXPECT_FALSE(controllers.boot({DecDevice::rk, 2}));
  EXPECT_FALSE(controllers.boot({DecDevice::dl, 0}));
}

}  // namespace
