// A guest program run in SIMH's pdp11 and in zq: in SIMH deposited word by word into an
// 11/40 of 64 KiB with the devices `setup` attaches, in zq loaded onto the machine the test
// has attached its controller to; run from its start address to its HALT, and the words it
// left from `from` up to `to` read back. The agreement tests compare the two records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "host_files.h"
#include "processor.h"

namespace dectest {

// Empty, with a failure of the test, when SIMH shows fewer words (it did not run, or stopped
// elsewhere). The run's files (run.ini, the images `setup` names) are in `dir`.
inline std::vector<uint16_t> recordInSimh(const std::filesystem::path& dir, const std::string& setup,
                                          const pdp11asm::Assembly& a, uint32_t from, uint32_t to) {
  std::ostringstream ini;
  ini << "set cpu 11/40\nset cpu 64K\n" << setup;
  for (uint32_t at = a.low; at < a.high; at += 2)
    ini << "d " << std::oct << at << " " << (a.image[at] | a.image[at + 1] << 8) << std::dec << "\n";
  ini << "run " << std::oct << *a.start << "\ne " << from << "-" << to - 2 << std::dec << "\nquit\n";
  kittest::writeFile(dir / "run.ini", ini.str());
  const std::string command = "cd '" + dir.string() + "' && timeout 60 pdp11 run.ini 2>&1";
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  pclose(out);
  std::map<uint32_t, uint16_t> words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    unsigned address, value;
    if (std::sscanf(line.c_str(), "%o: %o", &address, &value) == 2) words[address] = uint16_t(value);
  }
  std::vector<uint16_t> record;
  for (uint32_t at = from; at < to; at += 2) {
    if (!words.count(at)) {
      ADD_FAILURE() << "SIMH did not show " << std::oct << at << ":\n" << text;
      return {};
    }
    record.push_back(words[at]);
  }
  return record;
}

// The same in zq, on the processor and devices as the test attached them.
inline std::vector<uint16_t> recordInZq(const pdp11asm::Assembly& a, uint32_t from, uint32_t to) {
  for (uint32_t at = a.low; at < a.high; ++at) zq::writeByteRaw(uint16_t(at), a.image[at]);
  zq::startProcessor();
  zq::cpu.registers[zq::kPC] = *a.start;
  const zq::RunResult r = zq::runProcessor(50'000'000);
  EXPECT_EQ(r.reason, zq::StopReason::halted);
  std::vector<uint16_t> record;
  for (uint32_t at = from; at < to; at += 2) record.push_back(zq::readWordRaw(uint16_t(at)));
  return record;
}

}  // namespace dectest
