// A headless zq for the tests: the console is a HeadlessConsole, the screen is read back
// cell by cell, and guest programs come from the project's assembler.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "console.h"
#include "console_terminal.h"
#include "host_console.h"
#include "host_disk.h"
#include "host_files.h"
#include "machine_services.h"
#include "processor.h"
#include "scratch_folder.h"
#include "standard_devices.h"
#include "start_up.h"

namespace zqtest {

namespace fs = std::filesystem;

inline term::Key extended(uint8_t scan) { return term::Key{uint16_t(scan << 8), 0}; }
inline term::Key plain(uint8_t scan, uint8_t ch) { return term::Key{uint16_t(scan << 8 | ch), 0}; }

// Bytes `from` to `to` of an assembled source.
inline std::vector<uint8_t> assembleBytes(std::string_view source, uint32_t from, uint32_t to) {
  const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(source);
  return {a.image.begin() + from, a.image.begin() + to};
}

// A machine on a fresh headless console with the output window laid out, run in a
// temporary directory of its own (no zqboot.sav unless a test puts one there).
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(directory_.path());
    zq::attachConsole(&console);
    zq::setKeyboardThrottle(false);
    zq::setProgramDirectory("");
    zq::closeUnits();
    zq::initialiseProcessor();
    zq::attachStandardDevices();
    zq::resetConsoleState();
    zq::installMachineHooks();
    term::Screen& s = console.screen();
    s.window(zq::kWholeScreen);
    s.setAttribute(zq::kOutputAttribute);
    s.window(zq::kOutputWindow);
    s.clearWindow();
  }
  void TearDown() override {
    zq::closeUnits();
    fs::current_path(previous_);
  }

  term::Screen& screen() { return console.screen(); }
  // Output window row (1-24) as UTF-8, trailing blanks removed.
  std::string row(int r) {
    std::string text = screen().rowText(r + 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // The whole output window as text, one line per row.
  std::string window() {
    std::string text;
    for (int r = 1; r <= 24; ++r) text += row(r) + "\n";
    return text;
  }
  void put(std::string_view bytes) {
    for (char c : bytes) zq::consolePutChar(uint8_t(c));
  }
  // Loads an assembled program into memory and starts it at `start` with PSW `psw`.
  void load(std::string_view source, uint16_t start = 01000, uint16_t psw = 0340) {
    const pdp11asm::Assembly a = pdp11asm::assembleOrThrow(source);
    for (uint32_t address = a.low; address < a.high; ++address)
      if (a.written[address]) zq::memory[address] = a.image[address];
    zq::startProcessor();
    zq::cpu.registers[zq::kPC] = start;
    zq::cpu.registers[zq::kSP] = 01000;
    zq::setPsw(psw);
  }

  term::HeadlessConsole console{25};
  kittest::ScratchFolder directory_{"zq-machine"};

 private:
  fs::path previous_;
};

}  // namespace zqtest
