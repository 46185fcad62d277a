#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "open_volume.h"
#include "report.h"
#include "wildcard.h"

namespace cli {

// The file's blocks as they are, every byte of its last block too: an RT-11 file has no
// length finer than its blocks.
int catCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kRead)) return kExitFailed;
  const std::string& name = request.operands.front();
  const auto files = v.pickFiles({name});
  if (!files) return kExitFailed;
  if (files->size() != 1)
    return fail(v.path(), name + ": fits " + std::to_string(files->size()) +
                              " files; cat takes one");
  const volume::Entry& e = files->front();
  constexpr uint32_t kChunk = 64;
  std::vector<uint8_t> buffer(size_t(kChunk) * volume::kBlockBytes);
  for (uint32_t done = 0; done < e.length; done += kChunk) {
    const uint32_t count = std::min(kChunk, e.length - done);
    if (v.volume().readBlocks(e.start + done, count, buffer.data()) != volume::IoResult::kOk)
      return fail(v.path(), e.name.text() + ": block " + std::to_string(e.start + done) +
                                " or one after it cannot be read");
    if (std::fwrite(buffer.data(), volume::kBlockBytes, count, stdout) != count)
      return fail(v.path(), "the output could not be written");
  }
  return kExitDone;
}

}  // namespace cli
