#include <string>

#include "commands.h"
#include "open_volume.h"
#include "report.h"
#include "wildcard.h"

namespace cli {

int moveCommand(const Request& request) {
  const std::string& oldName = request.operands[0];
  const std::string& newText = request.operands[1];
  if (volume::isWildcardPattern(newText))
    return usageError("the new name '" + newText + "' holds * or %; mv renames one file");
  bool proper = false;
  const volume::FileName newName = volume::FileName::parse(newText, &proper);
  if (!proper || newName.text().empty() || newName.text().front() == '.')
    return fail(request.image, newText + ": not an RT-11 file name");

  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;
  const auto files = v.pickFiles({oldName});
  if (!files) return kExitFailed;
  if (files->size() != 1)
    return fail(v.path(), oldName + ": fits " + std::to_string(files->size()) +
                              " files; mv renames one");
  const volume::Entry& file = files->front();
  switch (v.volume().rename(file.name, newName)) {
    case volume::ChangeResult::kDone: break;
    case volume::ChangeResult::kExists:
      return fail(v.path(), newName.text() + " exists; nothing is renamed");
    case volume::ChangeResult::kProtected:
      return fail(v.path(), file.name.text() + ": protected; it is not renamed");
    default: return fail(v.path(), file.name.text() + ": cannot be renamed");
  }
  if (v.volume().commit() != volume::IoResult::kOk)
    return fail(v.path(), "the directory could not be written");
  return kExitDone;
}

}  // namespace cli
