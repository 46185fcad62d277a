#include "boot_hint.h"

#include <optional>

#include "dec_units.h"
#include "host_disk.h"

namespace zq {

std::string decVolumeHint(const std::string& path, uint64_t imageBytes, const uint8_t* block,
                          size_t size) {
  const std::optional<dec::DecDevice> device = dec::decDeviceOfSize(imageBytes);
  if (!device || size < 2) return "";
  bool allEqual = true;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint16_t word = uint16_t(block[i] | block[i + 1] << 8);
    if (word == kUnitRegister) return "";  // zq's own boot code
    if (word != uint16_t(block[0] | block[1] << 8)) allEqual = false;
  }
  if (allEqual) return "";
  const std::string option = "--" + dec::decUnitName({*device, 0});
  return std::string(dec::decMediumName(*device, imageBytes)) + " volume: zq " + option + " " +
         path + " boots it; zqsys " + path + " makes it a ZQ volume\n";
}

}  // namespace zq
