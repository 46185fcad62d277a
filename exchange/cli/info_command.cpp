#include <array>
#include <cstdio>
#include <string>

#include "commands.h"
#include "formats.h"
#include "open_volume.h"
#include "radix50.h"
#include "report.h"

namespace cli {
namespace {

// Joins two bytes with the low one first: bytes 1 and 2 give 1 + 2 * 256 = 513.
uint16_t wordAt(const uint8_t* block, int offset) {
  return uint16_t(block[offset] | block[offset + 1] << 8);
}

// A text field of the home block, trailing blanks dropped, what is not printable as '?'.
std::string textAt(const uint8_t* block, int offset, int width) {
  std::string s;
  for (int k = 0; k < width; ++k) {
    const uint8_t c = block[offset + k];
    s.push_back(c >= 040 && c < 0177 ? char(c) : '?');
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void row(std::string* out, const char* label, const std::string& text) {
  char head[16];
  std::snprintf(head, sizeof head, "%-13s", label);
  *out += head;
  *out += text;
  *out += '\n';
}

}  // namespace

int infoCommand(const Request& request) {
  Image image;
  std::string why;
  if (!image.open(request.image, request.format, false, &why)) return fail(request.image, why);
  volume::BlockDevice& device = image.device();
  const volume::DiskFormat& f = volume::kDiskFormats[image.format()];

  std::string out;
  row(&out, "format", std::string(f.name) + ", " + std::to_string(device.blockCount()) + " blocks");

  std::array<uint8_t, volume::kBlockBytes> home{};
  if (device.read(1, 1, home.data()) == volume::IoResult::kOk) {
    const uint16_t version = wordAt(home.data(), 0726);
    char versionText[4];
    volume::decodeRadix50(&version, 1, versionText);
    row(&out, "home block",
        "first directory block " + std::to_string(wordAt(home.data(), 0724)) +
            ", pack cluster size " + std::to_string(wordAt(home.data(), 0722)) +
            ", system version " + versionText + ", checksum " +
            std::to_string(wordAt(home.data(), 0776)));
    row(&out, "volume id", textAt(home.data(), 0730, 12));
    row(&out, "owner", textAt(home.data(), 0744, 12));
    row(&out, "system id", textAt(home.data(), 0760, 12));
  } else {
    row(&out, "home block", "cannot be read");
  }

  volume::Volume v(device);
  const volume::DirectoryResult verdict = verdictOf(v, v.read());
  if (v.accepted()) {
    const volume::Volume::Shape d = v.shape();
    row(&out, "segments",
        std::to_string(d.segments) + " provided, " + std::to_string(d.segmentsInUse) +
            " in use, " + std::to_string(d.entriesPerSegment) + " entries each, " +
            std::to_string(d.extraBytes) + " extra bytes an entry");
    const volume::Totals t = v.totals();
    row(&out, "files",
        std::to_string(t.files) + " files, " + std::to_string(t.usedBlocks) + " blocks used, " +
            std::to_string(t.freeBlocks) + " free, file area from block " +
            std::to_string(d.firstFileBlock));
  }
  row(&out, "directory", describeVerdict(verdict));
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!v.accepted()) return fail(request.image, "not an RT-11 volume: " + describeVerdict(verdict));
  return kExitDone;
}

}  // namespace cli
