// A headless machine for the controllers' tests: the processor with nothing on its bus but
// the controller under test, images made in a scratch folder, and the service calls that let
// a function run to its end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "dec_controllers.h"
#include "device_service.h"
#include "drive_image.h"
#include "host_files.h"
#include "processor.h"
#include "scratch_folder.h"

namespace dectest {

namespace fs = std::filesystem;

// The word `i` of a test image's pattern: its block and the word's place in it, so that a
// transfer from the wrong place is seen.
inline uint16_t patternWord(uint32_t byteOffset) {
  const uint32_t word = byteOffset / 2;
  return uint16_t((word / 256) * 01000 + word % 256 + 1);
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zq::initialiseProcessor();
    zq::setPsw(0340);
  }

  // An image of `bytes` bytes filled with patternWord; read-only on the host if `locked`.
  fs::path makeImage(const std::string& name, uint64_t bytes, bool locked = false) {
    std::vector<uint8_t> data(bytes);
    for (uint64_t i = 0; i + 1 < bytes; i += 2) {
      const uint16_t w = patternWord(uint32_t(i));
      data[i] = uint8_t(w);
      data[i + 1] = uint8_t(w >> 8);
    }
    const fs::path path = dir_ / name;
    kittest::writeBytes(path, data);
    if (locked) fs::permissions(path, fs::perms::owner_read);
    return path;
  }

  zq::dec::DriveImage open(const fs::path& path) {
    const char* failure = nullptr;
    zq::dec::DriveImage image = zq::dec::DriveImage::open(path.string(), failure);
    EXPECT_TRUE(image.attached()) << path;
    return image;
  }

  // Service calls until the register at `address` has `bit` set; the number made, or -1.
  static int serviceUntil(uint16_t address, uint16_t bit, int limit = 100000) {
    for (int calls = 0; calls < limit; ++calls) {
      if (zq::readWordRaw(address) & bit) return calls;
      zq::serviceDevices();
    }
    return -1;
  }

  static uint16_t word(uint16_t address) { return zq::readWordRaw(address); }
  static void poke(uint16_t address, uint16_t value) { zq::writeWordRaw(address, value); }

  // Lets interrupts in: vector `vector` leads to `handler`, priority 0; true when the
  // interrupt was taken within `limit` service calls (PC at the handler).
  static bool interruptTaken(uint16_t vector, int limit = 1000) {
    constexpr uint16_t kHandler = 0140000;
    zq::writeWordRaw(vector, kHandler);
    zq::writeWordRaw(uint16_t(vector + 2), 0340);
    zq::cpu.registers[zq::kSP] = 01000;
    zq::cpu.registers[zq::kPC] = 02000;
    zq::setPsw(0);
    for (int i = 0; i < limit; ++i) {
      zq::serviceDevices();
      if (zq::cpu.registers[zq::kPC] == kHandler) {
        zq::setPsw(0340);
        return true;
      }
    }
    zq::setPsw(0340);
    return false;
  }

  kittest::ScratchFolder dir_{"dec-controller"};
};

}  // namespace dectest
