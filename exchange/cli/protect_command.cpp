#include <string>

#include "commands.h"
#include "open_volume.h"
#include "report.h"

namespace cli {
namespace {

// protect, unprotect and date: a change to each picked file's entry, in memory, and one
// directory write at the end.
template <typename Change>
int changeEntries(const Request& request, Change change) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;
  const auto files = v.pickFiles(request.operands);
  if (!files) return kExitFailed;
  for (const volume::Entry& e : *files)
    if (change(v.volume(), e) != volume::ChangeResult::kDone)
      return fail(v.path(), e.name.text() + ": cannot be changed; nothing is changed");
  if (v.volume().commit() != volume::IoResult::kOk)
    return fail(v.path(), "the directory could not be written");
  return kExitDone;
}

}  // namespace

int protectCommand(const Request& request) {
  return changeEntries(request, [](volume::Volume& v, const volume::Entry& e) {
    return v.setProtected(e.name, true);
  });
}

int unprotectCommand(const Request& request) {
  return changeEntries(request, [](volume::Volume& v, const volume::Entry& e) {
    return v.setProtected(e.name, false);
  });
}

int dateCommand(const Request& request) {
  return changeEntries(request, [&](volume::Volume& v, const volume::Entry& e) {
    return v.setDate(e.name, request.date);
  });
}

}  // namespace cli
