// DEC units as RT-11 names them on zq's command line: rk0-rk7 (RK05 on the RK11), dl0-dl3
// (RL01/RL02 on the RL11), dx0-dx1 (RX01 on the RX11), dy0-dy1 (RX02 on the RX211). The
// options are "--rk0 FILE" ... and "--boot NAME"; these are the pure rules behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::dec {

enum class DecDevice { rk, dl, dx, dy };

struct DecUnitName {
  DecDevice device;
  int unit;
  bool operator==(const DecUnitName&) const = default;
};

// "rk0" .. "dy1" (lower case, as the options write them); nothing for any other text.
std::optional<DecUnitName> parseDecUnitName(std::string_view text);
// The lower-case name, "dl2".
std::string decUnitName(DecUnitName name);
// RT-11's device name, "RK".
const char* decDeviceName(DecDevice device);
// Drives a controller of the device has: 8, 4, 2, 2.
int decDriveCount(DecDevice device);

// The DEC device whose cartridge or diskette an image of `bytes` bytes is in SIMH's layout:
// RK05 2494464, RL01 5242880, RL02 10485760 (or the 10478080 SIMH leaves some at), RX01
// 256256, RX02 512512; nothing for any other size.
std::optional<DecDevice> decDeviceOfSize(uint64_t bytes);
// The device's name for people: "RK05", "RL01", "RL02", "RX01", "RX02".
const char* decMediumName(DecDevice device, uint64_t bytes);

// One "--rk0 FILE" of the command line.
struct DecUnitArgument {
  DecUnitName name;
  std::string path;
  bool operator==(const DecUnitArgument&) const = default;
};

// The DEC side of a run: the units in the order given, and what boots.
struct DecSetup {
  std::vector<DecUnitArgument> units;
  // The DEC unit booted, or nothing: zq's own boot (zqboot.sav and ZQ unit 0).
  std::optional<DecUnitName> boot;
};

// Which boot a command line asks for. `bootOption` is the text of "--boot NAME" ("" if not
// given): "zq" or a DEC unit name. Without it, ZQ units boot zq's way, and with none the first
// DEC unit given boots. Returns an error line ("zq: ...\n") or "" and fills `setup.boot`.
std::string chooseBoot(std::string_view bootOption, bool zqUnitsGiven, DecSetup& setup);

// The rules a set of DEC units must keep: no unit twice; DX and DY units not together (one
// RX controller, an RX11 with RX01 drives or an RX211 with RX02 drives). An error line or "".
std::string checkDecUnits(const std::vector<DecUnitArgument>& units);

}  // namespace zq::dec
