// Running little PDP-11 programs on the processor in tests: assemble a source, load it, run
// it with the test's own hooks until HALT, WAIT or a number of instructions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assembler.h"
#include "processor.h"
#include "standard_devices.h"

namespace zqtest {

// A fresh machine: program-start state, no hooks, every vector below 400 pointing at a
// HALT of its own (at 600 + vector) with PSW 340, so a trap shows as "halted at 602 + v".
// SP is 1000.
void freshMachine();

// Assembles `source` (throws with the assembler's errors), copies every byte it wrote into
// memory, and sets PC to its .END address or else to its lowest address.
pdp11asm::Assembly load(std::string_view source);

// Loads and runs until HALT (or another stop), at most `limit` instructions.
zq::RunResult run(std::string_view source, uint64_t limit = 100000);

// The PC a HALT at the trap catcher of `vector` leaves: 600 + vector + 2.
constexpr uint16_t caughtBy(uint16_t vector) { return uint16_t(0600 + vector + 2); }

inline uint16_t reg(int r) { return zq::cpu.registers[r]; }
inline uint16_t word(uint16_t address) { return zq::readWordRaw(address); }

std::string octal(uint32_t value);

}  // namespace zqtest
