#include <sys/stat.h>

#include <string>
#include <vector>

#include "commands.h"
#include "copy_messages.h"
#include "file_transfer.h"
#include "open_volume.h"
#include "report.h"

namespace cli {
namespace {

// The host name of an RT-11 file: NAME.TYP, NAME for a file without a type.
std::string hostNameOf(const volume::Entry& e, bool lower) {
  std::string name = e.name.text();
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (lower)
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return name;
}

// Compares device and inode numbers, so a link or another spelling of the path to the image is
// caught too. A path that stat cannot reach, such as a target not yet made, counts as different.
bool sameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int getCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kRead)) return kExitFailed;

  const std::string dir = request.outputDir.empty() ? "." : request.outputDir;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(v.path(), dir + ": no such folder");

  const auto files = v.pickFiles(request.operands);
  if (!files) return kExitFailed;

  // Every target is known to be fit before the first file is written.
  struct stat imageStat {};
  (void)::stat(v.path().c_str(), &imageStat);
  // A file whose name no host file can take (a blank name: ".TXT", which would be a
  // hidden file) is skipped and told; the others are copied, and the command fails.
  std::vector<std::string> targets;
  int skipped = 0;
  for (const volume::Entry& e : *files) {
    const std::string name = hostNameOf(e, request.lower);
    if (name.empty() || name[0] == '.') {
      (void)fail(v.path(), e.name.text() + ": has no name a host file can take; skipped");
      ++skipped;
      targets.emplace_back();
      continue;
    }
    targets.push_back(dir + "/" + name);
    if (sameFile(imageStat, targets.back()))
      return fail(v.path(), e.name.text() + ": would replace the image itself");
  }

  std::vector<uint8_t> buffer(size_t(256) * volume::kBlockBytes);
  const volume::CopyBuffer copyBuffer{buffer.data(), 256};
  for (size_t n = 0; n < files->size(); ++n) {
    if (targets[n].empty()) continue;
    const volume::Entry& e = (*files)[n];
    const volume::CopyOutcome o =
        volume::copyToHost(v.volume(), e, targets[n], copyBuffer, volume::HostDates::kFullDates);
    if (o.result != volume::CopyResult::kDone)
      return fail(v.path(), e.name.text() + ": " +
                                (o.result == volume::CopyResult::kNoRoom
                                     ? std::string("no room on the host disk")
                                     : describeCopy(o.result)));
    if (o.closeFailed)
      return fail(v.path(), e.name.text() + ": the host file " + targets[n] +
                                " could not be completed");
  }
  return skipped == 0 ? kExitDone : kExitFailed;
}

}  // namespace cli
