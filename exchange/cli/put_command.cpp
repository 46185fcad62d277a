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

struct Source {
  std::string path;
  volume::FileName name;
  uint64_t bytes = 0;
};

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

  // Every source is looked at, and every file placed on a copy of the directory in memory,
  // before the first block is written: a put that cannot finish changes nothing.
  std::vector<Source> sources;
  for (const std::string& path : request.operands) {
    Source s;
    s.path = path;
    if (std::string why = checkSource(path, &s.bytes); !why.empty())
      return fail(v.path(), path + ": " + why);
    const auto name = volume::rt11NameForHostFile(baseName(path));
    if (!name) return fail(v.path(), path + ": no RT-11 name can be made of it");
    s.name = *name;
    if (const auto old = v.volume().find(s.name); old && old->isProtected())
      return fail(v.path(), path + ": " + s.name.text() + " is protected; nothing is copied");
    for (const Source& earlier : sources)
      if (earlier.name == s.name)
        return fail(v.path(), path + " and " + earlier.path + " would both be " + s.name.text());
    sources.push_back(s);
  }
  {
    volume::Volume trial(v.image().device());
    (void)trial.read();
    for (const Source& s : sources) {
      const volume::Allocation plan = volume::planCopyToVolume(trial, s.name, s.bytes);
      const uint64_t blocks = (s.bytes + volume::kBlockBytes - 1) / volume::kBlockBytes;
      if (!plan.ok()) return fail(v.path(), s.path + ": " + whyNoRoom(trial, blocks));
      if (trial.enter(plan, uint32_t(blocks), 0) != volume::ChangeResult::kDone)
        return fail(v.path(), s.path + ": the directory has no room for another entry");
    }
  }

  std::vector<uint8_t> buffer(size_t(256) * volume::kBlockBytes);
  const volume::CopyBuffer copyBuffer{buffer.data(), 256};
  for (const Source& s : sources) {
    const volume::Allocation plan = volume::planCopyToVolume(v.volume(), s.name, s.bytes);
    const volume::CopyResult r =
        plan.ok() ? volume::copyToVolume(v.volume(), plan, s.path, s.bytes, copyBuffer,
                                         volume::HostDates::kFullDates)
                  : volume::CopyResult::kNoRoom;
    if (r != volume::CopyResult::kDone)
      return fail(v.path(), s.path + ": " + describeCopy(r));
  }
  return kExitDone;
}

}  // namespace cli
