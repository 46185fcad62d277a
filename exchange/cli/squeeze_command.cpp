#include <string>

#include "commands.h"
#include "open_volume.h"
#include "report.h"

namespace cli {

int squeezeCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;
  using R = volume::SqueezeOutcome::Result;
  const volume::SqueezeOutcome o = v.volume().squeeze();
  const std::string file = o.file.text() + " (" + std::to_string(o.fileBlocks) + " blocks)";
  switch (o.result) {
    case R::kDone: return kExitDone;
    case R::kRefused: return fail(v.path(), "the directory cannot be changed; nothing is moved");
    case R::kTooManyEntries:
      return fail(v.path(),
                  "the directory's segments leave no room to write the squeezed directory "
                  "beside the one in use, as each step does; nothing is moved");
    case R::kBlocked:
      return fail(v.path(), file + " is longer than the free area before it and no other free "
                                   "area can take it on the way; nothing is moved");
    case R::kReadError:
      return fail(v.path(), file + " cannot be read; it stays where it is, the files before it "
                                   "are moved");
    case R::kWriteError:
      return fail(v.path(), "a block could not be written while moving " + file +
                                "; it stays where it is, the files before it are moved");
    case R::kDirectoryWriteError:
      return fail(v.path(), "the directory could not be written; the volume holds the files as "
                            "the last write left them, each whole");
  }
  return kExitFailed;
}

}  // namespace cli
