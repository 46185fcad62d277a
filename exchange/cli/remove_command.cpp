#include <string>
#include <vector>

#include "commands.h"
#include "open_volume.h"
#include "report.h"

namespace cli {

int removeCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;

  const auto files = v.pickFiles(request.operands);
  if (!files) return kExitFailed;
  // A protected file stays, as RT-11 keeps it; then nothing else goes either.
  for (const volume::Entry& e : *files)
    if (e.isProtected()) return fail(v.path(), e.name.text() + ": protected; nothing is removed");

  // All in memory first, one directory write at the end. Two files of one name (a
  // damaged directory) are both picked: each remove takes the first that is left.
  for (const volume::Entry& e : *files)
    if (v.volume().remove(e.name) != volume::ChangeResult::kDone)
      return fail(v.path(), e.name.text() + ": cannot be removed; nothing is changed");
  if (v.volume().commit() != volume::IoResult::kOk)
    return fail(v.path(), "the directory could not be written");
  return kExitDone;
}

}  // namespace cli
