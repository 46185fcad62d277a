#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "directory_scan.h"
#include "listing.h"
#include "open_volume.h"
#include "report.h"
#include "selection.h"

namespace cli {

int listCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kRead)) return kExitFailed;
  if (!verdictAllowsChanges(v.verdict())) note(v.path(), describeVerdict(v.verdict()));

  // --full shows the entries as stored (tentative files, every empty area by itself);
  // otherwise the directory as read, where a tentative file is free space.
  std::vector<volume::Entry> entries;
  std::vector<bool> tentative;
  std::optional<std::vector<volume::StoredEntry>> stored;
  if (request.full) stored = volume::scanStoredDirectory(v.image().device());
  if (stored) {
    for (const volume::StoredEntry& e : *stored) {
      entries.push_back(e.entry);
      tentative.push_back(e.isTentative());
    }
  } else {
    entries = v.volume().list();
    tentative.assign(entries.size(), false);
  }
  std::vector<size_t> files;  // indices of the permanent files
  std::vector<std::string> names;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (!entries[k].isFile()) continue;
    files.push_back(k);
    names.push_back(entries[k].name.text());
  }

  // Without patterns every entry (--full) or every file; with them the files they pick.
  std::vector<size_t> shown;
  if (request.operands.empty()) {
    for (size_t k = 0; k < entries.size(); ++k)
      if (request.full || entries[k].isFile()) shown.push_back(k);
  } else {
    const Selection s = selectByPatterns(names, request.operands);
    for (const std::string& p : s.unmatched) fail(v.path(), p + ": no such file");
    if (!s.unmatched.empty()) return kExitFailed;
    for (size_t k : s.picked) shown.push_back(files[k]);
  }

  std::string out;
  if (request.machine) {
    for (size_t k : shown) {
      const volume::Entry& e = entries[k];
      out += machineLine(e.name.text(), e.length, e.date, e.start, e.isProtected());
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitDone;
  }
  int fileCount = 0;
  long used = 0;
  for (size_t k : shown) {
    const volume::Entry& e = entries[k];
    ListedEntry row;
    row.kind = tentative[k]       ? ListedEntry::Kind::kTentative
               : !e.isFile()      ? ListedEntry::Kind::kUnused
               : e.isProtected()  ? ListedEntry::Kind::kProtected
                                  : ListedEntry::Kind::kFile;
    row.name = e.isFile() || tentative[k] ? e.name.text() : "";
    row.length = e.length;
    row.date = e.date;
    row.start = e.start;
    out += entryLine(row, request.full);
    out += '\n';
    if (e.isFile()) {
      ++fileCount;
      used += long(e.length);
    }
  }
  out += totalsLine(fileCount, used, v.volume().totals().freeBlocks);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitDone;
}

}  // namespace cli
