#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "copy_messages.h"
#include "file_transfer.h"
#include "host_file_name.h"
#include "open_volume.h"
#include "report.h"

namespace cli {
namespace {

std::string baseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A host file fit to copy: a regular file that can be opened for reading (without
// blocking: a FIFO is never opened for reading here). "" or what is wrong with it.
std::string checkSource(const std::string& path, uint64_t* bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "not found" : std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? "permission denied" : std::strerror(errno);
  ::close(fd);
  *bytes = uint64_t(st.st_size);
  return {};
}

// Why a file of `blocks` blocks finds no room: too few blocks free, none of the empty areas
// large enough, or no entry left in the directory.
std::string whyNoRoom(const volume::Volume& v, uint64_t blocks) {
  const long free = v.totals().freeBlocks;
  uint32_t largest = 0;
  for (const volume::Entry& e : v.list())
    if (e.isEmpty() && e.length > largest) largest = e.length;
  if (blocks > uint64_t(free) || blocks > volume::kMaxVolumeBlocks)
    return "no room for " + std::to_string(blocks) + " blocks (" + std::to_string(free) + " free)";
  if (blocks > largest)
    return "no room for " + std::to_string(blocks) + " blocks in one piece (" +
           std::to_string(free) + " free, the largest area " + std::to_string(largest) + ")";
  return "the directory has no room for another entry";
}

}  // namespace

int putCommand(const Request& request) {
  OpenVolume v;
  if (!v.open(request, OpenVolume::Use::kChange)) return kExitFailed;

  // Every source is looked at before anything is placed, and every file placed before the
  // first block is written; the directory is written once, when every file is there: a
  // put that cannot finish enters nothing.
  std::vector<volume::HostSource> sources;
  for (const std::string& path : request.operands) {
    volume::HostSource s;
    s.path = path;
    if (std::string why = checkSource(path, &s.bytes); !why.empty())
      return fail(v.path(), path + ": " + why);
    const auto name = volume::rt11NameForHostFile(baseName(path));
    if (!name && volume::holdsWildcard(baseName(path)))
      return fail(v.path(), path + ": its RT-11 name would hold * or %, which RT-11 patterns "
                                   "take as wildcards; nothing is copied");
    if (!name) return fail(v.path(), path + ": no RT-11 name can be made of it");
    s.name = *name;
    for (const volume::HostSource& earlier : sources)
      if (earlier.name == s.name)
        return fail(v.path(), path + " and " + earlier.path + " would both be " + s.name.text());
    sources.push_back(s);
  }

  std::vector<uint8_t> buffer(size_t(256) * volume::kBlockBytes);
  const volume::CopyBuffer copyBuffer{buffer.data(), 256};
  const volume::GroupCopyOutcome o = volume::copyGroupToVolume(
      v.volume(), sources, copyBuffer, volume::HostDates::kFullDates);
  if (o.result == volume::CopyResult::kNoRoom) {
    const volume::HostSource& s = sources[o.failed];
    return fail(v.path(), s.path + ": " +
                              whyNoRoom(v.volume(), (s.bytes + volume::kBlockBytes - 1) /
                                                        volume::kBlockBytes));
  }
  if (o.result == volume::CopyResult::kProtected) {
    const volume::HostSource& s = sources[o.failed];
    return fail(v.path(), s.path + ": " + s.name.text() + " is protected; nothing is copied");
  }
  if (o.result != volume::CopyResult::kDone)
    return fail(v.path(), (o.failed < sources.size() ? sources[o.failed].path + ": " : "") +
                              describeCopy(o.result));
  return kExitDone;
}

}  // namespace cli
