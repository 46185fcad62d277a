#include <string>

#include "bootstrap.h"
#include "commands.h"
#include "formats.h"
#include "open_volume.h"
#include "report.h"

namespace cli {
namespace {

// The boot device a format stands for: RX01 and RX02 diskettes, RK05 and RL01/RL02 disks
// by their size in blocks. "" when the format does not tell.
std::string deviceOfFormat(int format, uint32_t blocks) {
  if (format == volume::kFormatRX01) return "DX";
  if (format == volume::kFormatRX02) return "DY";
  if (format != volume::kFormatIMG) return "";
  if (blocks == 4800 || blocks == 4872) return "RK";
  if (blocks == 10240 || blocks == 20480) return "DL";
  return "";
}

}  // namespace

int bootCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;
  std::string device = request.device;
  if (device.empty()) device = deviceOfFormat(v.image().format(), v.volume().capacity());
  if (device.empty())
    return fail(v.path(), "the format does not tell the boot device; name it with --device "
                          "DX|DY|DL|RK|ZQ");
  const volume::BootOutcome o = volume::writeBootBlocks(v.volume(), device, request.monitor);
  if (!o.ok) return fail(v.path(), o.error);
  return kExitDone;
}

}  // namespace cli
