// Boot blocks of an RT-11 volume: block 0 (the primary bootstrap, from the boot section of
// the system device's handler file) and blocks 2-5 (the secondary bootstrap, blocks 1-4 of
// the monitor file), as RT-11's COPY/BOOT writes them; and the block 0 a volume without a
// monitor gets, which says so when booted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "block_device.h"
#include "volume.h"

namespace volume {

// A bootstrap that prints "?BOOT-F-No boot on volume" on the console and halts, as the
// block 0 RT-11's INITIALIZE leaves on a volume (assembled from noboot.mac).
const std::array<uint8_t, kBlockBytes>& noBootBlock();

struct BootOutcome {
  bool ok = false;
  std::string error;    // one line, when not ok
  std::string monitor;  // the monitor written, "RT11SJ.SYS"
  std::string handler;  // the handler whose boot section is block 0, "DX.SYS"
};

// Makes the volume boot `monitor` ("" to choose: the one its secondary bootstrap names when
// that is on the volume, else RT11SJ.SYS, else its only monitor) from device `device`
// (the handler's two letters, "DX"): block 0 from the boot section of the volume's own
// handler file (DEV.SYS, or DEVX.SYS for a monitor that adds X), blocks 2-5 from the
// monitor's blocks 1-4 naming the device, the monitor and the boot's read entry. Every
// check comes first (the files are there, the handler and the monitor were built for the
// same SYSGEN options, SWAP.SYS is there); a refused volume is not written.
BootOutcome writeBootBlocks(Volume& volume, const std::string& device, const std::string& monitor);

}  // namespace volume
