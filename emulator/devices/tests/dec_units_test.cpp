// The names of DEC units and the choice of what boots.
#include <gtest/gtest.h>

#include "dec_units.h"

namespace {

using zq::dec::DecDevice;
using zq::dec::DecUnitName;

TEST(DecUnits, NamesAsRt11WritesThem) {
  struct Case {
    const char* text;
    std::optional<DecUnitName> name;
  } cases[] = {
      {"rk0", DecUnitName{DecDevice::rk, 0}}, {"rk7", DecUnitName{DecDevice::rk, 7}},
      {"dl3", DecUnitName{DecDevice::dl, 3}}, {"dx1", DecUnitName{DecDevice::dx, 1}},
      {"dy0", DecUnitName{DecDevice::dy, 0}}, {"rk8", std::nullopt},
      {"dl4", std::nullopt},  {"dy2", std::nullopt},
      {"RK0", std::nullopt},  {"rk", std::nullopt},
      {"rk00", std::nullopt}, {"zq0", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zq::dec::parseDecUnitName(c.text), c.name) << c.text;
    if (c.name) {
      EXPECT_EQ(zq::dec::decUnitName(*c.name), c.text);
    }
  }
  EXPECT_STREQ(zq::dec::decDeviceName(DecDevice::dl), "DL");
  EXPECT_EQ(zq::dec::decDriveCount(DecDevice::rk), 8);
  EXPECT_EQ(zq::dec::decDriveCount(DecDevice::dy), 2);
}

}  // namespace
