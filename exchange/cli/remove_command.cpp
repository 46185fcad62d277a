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
  // All in memory first, one directory write at the end; a protected file stays, as RT-11
  // keeps it, and then nothing else goes either. Two files of one name (a damaged
  // directory) are both picked: each remove takes the first that is left.
  std::vector<volume::FileName> names;
  for (const volume::Entry& e : *files) names.push_back(e.name);
  size_t failed = 0;
  switch (v.volume().removeAll(names, &failed)) {
    case volume::ChangeResult::kDone: break;
    case volume::ChangeResult::kProtected:
      return fail(v.path(), names[failed].text() + ": protected; nothing is removed");
    default:
      return fail(v.path(), names[failed].text() + ": cannot be removed; nothing is changed");
  }
  if (v.volume().commit() != volume::IoResult::kOk)
    return fail(v.path(), "the directory could not be written");
  return kExitDone;
}

}  // namespace cli
