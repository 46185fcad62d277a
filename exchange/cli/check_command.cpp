#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "directory_scan.h"
#include "open_volume.h"
#include "report.h"

namespace cli {
namespace {

std::string blocks(uint64_t first, uint64_t count) {
  return count == 1 ? "block " + std::to_string(first)
                    : "blocks " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

}  // namespace

// The directory's verdict, then every fault found in its entries as stored: entries that
// overlap those of the segment before (or leave blocks between), entries that reach past
// the volume's end, two files of one name. Exit status 1 when there is any.
int checkCommand(const Request& request) {
  Image image;
  std::string why;
  if (!image.open(request.image, request.format, false, &why)) return fail(request.image, why);
  volume::Volume v(image.device());
  const volume::DirectoryResult verdict = verdictOf(v, v.read());

  std::string out = describeVerdict(verdict) + "\n";
  int faults = verdictAllowsChanges(verdict) ? 0 : 1;
  std::vector<volume::StoredEntry> entries;
  if (auto stored = volume::scanStoredDirectory(image.device())) {
    entries = std::move(*stored);
  } else {
    for (const volume::Entry& e : v.list()) entries.push_back({e, 0});
  }

  const uint32_t capacity = v.capacity();
  std::map<std::string, int> seen;
  uint64_t end = 0;  // where the entries so far end
  for (size_t k = 0; k < entries.size(); ++k) {
    const volume::Entry& e = entries[k].entry;
    const std::string what = e.isFile() ? e.name.text() : "an unused area";
    if (k > 0 && entries[k].segment != entries[k - 1].segment && e.start != end) {
      out += "segment " + std::to_string(entries[k].segment) + " starts at block " +
             std::to_string(e.start) + ", where the entries before it end at block " +
             std::to_string(end) +
             (e.start < end ? ": its entries overlap theirs\n"
                            : ": " + blocks(end, e.start - end) + " belong to no entry\n");
      ++faults;
    }
    if (uint64_t(e.start) + e.length > capacity) {
      out += what + " at " + blocks(e.start, e.length) + " reaches past the volume's end (" +
             std::to_string(capacity) + " blocks)\n";
      ++faults;
    }
    // Two files of one name are no fault of the directory: RT-11 finds the first, and a
    // replacement cut short between its two directory writes leaves the old file beside
    // the new one, both whole.
    if (e.isFile() && ++seen[e.name.text()] == 2)
      out += "two files are named " + e.name.text() + " (the first is the one found)\n";
    end = uint64_t(e.start) + e.length;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (faults == 0) return kExitDone;
  return fail(request.image, std::to_string(faults) + (faults == 1 ? " fault" : " faults") +
                                 " in the directory");
}

}  // namespace cli
