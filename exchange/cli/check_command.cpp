#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "open_volume.h"
#include "report.h"

namespace cli {

// The directory's verdict, then every fault found in its entries: an entry that reaches
// past the volume's end, two files of one name. Exit status 1 when there is any.
int checkCommand(const Request& request) {
  Image image;
  std::string why;
  if (!image.open(request.image, request.format, false, &why)) return fail(request.image, why);
  volume::Volume v(image.device());
  const volume::DirectoryResult verdict = v.read();

  std::string out = describeVerdict(verdict) + "\n";
  int faults = verdictAllowsChanges(verdict) ? 0 : 1;
  const uint32_t capacity = v.capacity();
  std::map<std::string, int> seen;
  for (const volume::Entry& e : v.list()) {
    const std::string what = e.isFile() ? e.name.text() : "an unused area";
    if (uint64_t(e.start) + e.length > capacity) {
      out += what + " at blocks " + std::to_string(e.start) + "-" +
             std::to_string(uint64_t(e.start) + e.length - 1) +
             " reaches past the volume's end (" + std::to_string(capacity) + " blocks)\n";
      ++faults;
    }
    if (e.isFile() && ++seen[e.name.text()] == 2) {
      out += "two files are named " + e.name.text() + "\n";
      ++faults;
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (faults == 0) return kExitDone;
  return fail(request.image, std::to_string(faults) + (faults == 1 ? " fault" : " faults") +
                                 " in the directory");
}

}  // namespace cli
