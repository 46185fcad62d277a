#include "dec_units.h"

namespace zq::dec {
namespace {

struct DeviceInfo {
  DecDevice device;
  const char* option;  // lower case, as on the command line
  const char* rt11;
  int drives;
};

constexpr DeviceInfo kDevices[] = {
    {DecDevice::rk, "rk", "RK", 8},
    {DecDevice::dl, "dl", "DL", 4},
    {DecDevice::dx, "dx", "DX", 2},
    {DecDevice::dy, "dy", "DY", 2},
};

const DeviceInfo& info(DecDevice device) { return kDevices[int(device)]; }

}  // namespace

std::optional<DecUnitName> parseDecUnitName(std::string_view text) {
  if (text.size() != 3 || text[2] < '0' || text[2] > '9') return std::nullopt;
  for (const DeviceInfo& d : kDevices) {
    if (text.substr(0, 2) != d.option) continue;
    const int unit = text[2] - '0';
    if (unit >= d.drives) return std::nullopt;
    return DecUnitName{d.device, unit};
  }
  return std::nullopt;
}

std::string decUnitName(DecUnitName name) {
  return std::string(info(name.device).option) + char('0' + name.unit);
}

const char* decDeviceName(DecDevice device) { return info(device).rt11; }

int decDriveCount(DecDevice device) { return info(device).drives; }

std::optional<DecDevice> decDeviceOfSize(uint64_t bytes) {
  switch (bytes) {
    case 2494464: return DecDevice::rk;
    case 5242880:
    case 10478080:
    case 10485760: return DecDevice::dl;
    case 256256: return DecDevice::dx;
    case 512512: return DecDevice::dy;
    default: return std::nullopt;
  }
}

const char* decMediumName(DecDevice device, uint64_t bytes) {
  switch (device) {
    case DecDevice::rk: return "RK05";
    case DecDevice::dl: return bytes > 5242880 ? "RL02" : "RL01";
    case DecDevice::dx: return "RX01";
    case DecDevice::dy: return "RX02";
  }
  return "";
}

std::string chooseBoot(std::string_view bootOption, bool zqUnitsGiven, DecSetup& setup) {
  setup.boot.reset();
  if (bootOption.empty()) {
    if (!zqUnitsGiven && !setup.units.empty()) setup.boot = setup.units.front().name;
    return "";
  }
  if (bootOption == "zq") {
    if (!zqUnitsGiven) return "zq: --boot zq needs a ZQ unit (an image given without an option)\n";
    return "";
  }
  const std::optional<DecUnitName> name = parseDecUnitName(bootOption);
  if (!name)
    return "zq: --boot takes zq or a DEC unit (rk0-rk7, dl0-dl3, dx0-dx1, dy0-dy1), not \"" +
           std::string(bootOption) + "\"\n";
  for (const DecUnitArgument& unit : setup.units) {
    if (unit.name == *name) {
      setup.boot = name;
      return "";
    }
  }
  const std::string text = decUnitName(*name);
  return "zq: --boot " + text + " needs --" + text + " FILE\n";
}

std::string checkDecUnits(const std::vector<DecUnitArgument>& units) {
  bool dx = false, dy = false;
  for (size_t i = 0; i < units.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (units[j].name == units[i].name)
        return "zq: --" + decUnitName(units[i].name) + " is given twice\n";
    dx = dx || units[i].name.device == DecDevice::dx;
    dy = dy || units[i].name.device == DecDevice::dy;
  }
  if (dx && dy)
    return "zq: DX and DY units cannot be used together: the one RX controller is either an "
           "RX11 (RX01) or an RX211 (RX02)\n";
  return "";
}

}  // namespace zq::dec
