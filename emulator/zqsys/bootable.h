// Making an RT-11 system volume bootable in zq, on the volume's bytes in memory: ZQ.SYS
// entered in its directory with the monitor's SYSGEN options and the volume's size, the
// handler's boot section in block 0, and the monitor's secondary bootstrap in blocks 2-5
// with the words that name the boot device, the monitor and the boot's read routine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqsys {

struct Outcome {
  bool ok = false;
  std::string error;    // one line, when not ok
  std::string monitor;  // the monitor chosen, "RT11SJ.SYS"
  uint16_t sysgen = 0;  // its SYSGEN options word
};

// Changes `image` (every byte of the volume) so that zq boots it with the monitor named
// `monitor` ("" to choose: the one the volume's bootstrap names if it is on the volume,
// else RT11SJ.SYS). `handler` is the ZQ.SYS file. On failure the image is unchanged.
Outcome makeBootable(std::vector<uint8_t>& image, const std::vector<uint8_t>& handler,
                     const std::string& monitor);

// The handler file built with zqsys (ZQ.SYS as assembled).
const std::vector<uint8_t>& builtHandler();

}  // namespace zqsys
