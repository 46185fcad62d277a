#include <string>
#include <vector>

#include "commands.h"
#include "open_volume.h"
#include "report.h"
#include "selection.h"

namespace cli {

int removeCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;

  std::vector<volume::Entry> files;
  std::vector<std::string> names;
  for (const volume::Entry& e : v.volume().list()) {
    if (!e.isFile()) continue;
    files.push_back(e);
    names.push_back(e.name.text());
  }
  const Selection s = selectByPatterns(names, request.operands);
  for (const std::string& p : s.unmatched) fail(v.path(), p + ": no such file");
  if (!s.unmatched.empty()) return kExitFailed;
  // A protected file stays, as RT-11 keeps it; then nothing else goes either.
  for (size_t k : s.picked)
    if (files[k].isProtected())
      return fail(v.path(), names[k] + ": protected; nothing is removed");

  // All in memory first, one directory write at the end. Two files of one name (a
  // damaged directory) are both picked: each remove takes the first that is left.
  for (size_t k : s.picked)
    if (v.volume().remove(files[k].name) != volume::ChangeResult::kDone)
      return fail(v.path(), names[k] + ": cannot be removed; nothing is changed");
  if (v.volume().commit() != volume::IoResult::kOk)
    return fail(v.path(), "the directory could not be written");
  return kExitDone;
}

}  // namespace cli
