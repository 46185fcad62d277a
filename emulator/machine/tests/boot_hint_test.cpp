// The start-up hint for a DEC volume given as ZQ unit 0.
#include <gtest/gtest.h>

#include <vector>

#include "boot_hint.h"

namespace {

std::vector<uint8_t> block(std::vector<uint16_t> words) {
  std::vector<uint8_t> bytes(512, 0);
  for (size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = uint8_t(words[i]);
    bytes[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  return bytes;
}

TEST(BootHint, OnlyForADecBootBlockOnADecSizedImage) {
  // The start of DEC's RT-11 boot block for the RK05, and of zq's (it uses the unit register).
  const std::vector<uint8_t> dec = block({0240, 0400, 012706, 01000, 012701, 0177404});
  const std::vector<uint8_t> zq = block({0240, 0412, 012737, 0, 0177134, 010});
  const std::vector<uint8_t> blank = block({});
  const std::vector<uint8_t> filled(512, 040);
  struct Case {
    uint64_t bytes;
    const std::vector<uint8_t>* block;
    const char* hint;
  } cases[] = {
      {2494464, &dec, "RK05 volume: zq --rk0 v.dsk boots it; zqsys v.dsk makes it a ZQ volume\n"},
      {5242880, &dec, "RL01 volume: zq --dl0 v.dsk boots it; zqsys v.dsk makes it a ZQ volume\n"},
      {10485760, &dec, "RL02 volume: zq --dl0 v.dsk boots it; zqsys v.dsk makes it a ZQ volume\n"},
      {10478080, &dec, "RL02 volume: zq --dl0 v.dsk boots it; zqsys v.dsk makes it a ZQ volume\n"},
      {256256, &dec, "RX01 volume: zq --dx0 v.dsk boots it; zqsys v.dsk makes it a ZQ volume\n"},
      {512512, &dec, "RX02 volume: zq --dy0 v.dsk boots it; zqsys v.dsk makes it a ZQ volume\n"},
      {2494464, &zq, ""},       // made bootable by zqsys
      {2494464, &blank, ""},    // no boot program: zqboot says so itself
      {256256, &filled, ""},    // a freshly formatted diskette
      {819200, &dec, ""},       // no DEC device of this size
      {2494464 + 512, &dec, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zq::decVolumeHint("v.dsk", c.bytes, c.block->data(), c.block->size()), c.hint)
        << c.bytes;
}

}  // namespace
