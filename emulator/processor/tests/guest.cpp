/*
 * Resets the one global processor, then assembles, loads and runs small programs on it; memory and
 * registers carry over between runs until freshMachine is called again.
 */
#include "guest.h"

#include <cstdio>

namespace zqtest {

void freshMachine() {
  zq::initialiseProcessor();
  zq::attachStandardDevices();
  zq::setMachineHooks({});
  zq::consoleHooks() = {};
  zq::startProcessor();
  for (uint16_t v = 0; v < 0400; v += 4) {
    zq::writeWordRaw(v, uint16_t(0600 + v));
    zq::writeWordRaw(uint16_t(v + 2), 0340);
    zq::writeWordRaw(uint16_t(0600 + v), 0);  // HALT
  }
  zq::cpu.registers[zq::kSP] = 01000;
}

pdp11asm::Assembly load(std::string_view source) {
  pdp11asm::Assembly a = pdp11asm::assembleOrThrow(source);
  // Copying just the written bytes keeps the vectors and HALTs that freshMachine planted
  // elsewhere.
  for (uint32_t i = 0; i < 0200000; ++i)
    if (a.written[i]) zq::memory[i] = a.image[i];
  zq::cpu.registers[zq::kPC] = a.start ? *a.start : uint16_t(a.low);
  return a;
}

zq::RunResult run(std::string_view source, uint64_t limit) {
  load(source);
  return zq::runProcessor(limit);
}

std::string octal(uint32_t value) {
  char text[16];
  // Pads to six digits, so 0600 gives "000600".
  std::snprintf(text, sizeof text, "%06o", value);
  return text;
}

}  // namespace zqtest
