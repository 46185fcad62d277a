#include "open_volume.h"

#include "formats.h"
#include "report.h"

namespace cli {

using volume::DirectoryResult;

std::string describeVerdict(DirectoryResult verdict) {
  switch (verdict) {
    case volume::kDirectoryExact: return "the directory describes the whole volume";
    case volume::kDirectoryUnderused: return "the directory describes fewer blocks than the volume";
    case volume::kDirectoryOverrun: return "the directory describes more blocks than the volume";
    case volume::kDirectoryOverrunWrapped:
      return "the directory describes more blocks than the volume, past block 65535";
    case volume::kDirectoryLoop: return "the directory's segments form a loop";
    case volume::kDirectoryBadSegmentCount: return "the directory's segment count is not 1 to 31";
    case volume::kDirectoryBadHighest: return "the directory's highest segment in use is wrong";
    case volume::kDirectoryBadFirstBlock:
      return "a directory segment does not start where the entries before it end";
    case volume::kDirectoryNoEnd: return "a directory segment has no end mark";
    case volume::kDirectoryBadLink: return "a directory segment links past the highest in use";
    case volume::kDirectoryBadExtraBytes: return "the directory's extra bytes per entry are wrong";
    case volume::kDirectoryReleaseRefused:
    case volume::kDirectoryNoMemory: return "not enough memory for the directory";
    case volume::kDirectoryReadError: return "the directory cannot be read";
  }
  return "the directory is not an RT-11 directory";
}

bool verdictAllowsChanges(DirectoryResult verdict) {
  return verdict == volume::kDirectoryExact || verdict == volume::kDirectoryUnderused;
}

volume::DirectoryResult verdictOf(const volume::Volume& v, volume::DirectoryResult read) {
  if (v.accepted() && v.changesRefused() && read < volume::kDirectoryOverrun)
    return volume::kDirectoryOverrunWrapped;
  return read;
}

bool OpenVolume::open(const Request& request, Use use) {
  path_ = request.image;
  std::string why;
  if (!image_.open(path_, request.format, use == Use::kChange, &why)) {
    fail(path_, why);
    return false;
  }
  volume_ = std::make_unique<volume::Volume>(image_.device());
  verdict_ = verdictOf(*volume_, volume_->read());
  if (!volume_->accepted()) {
    if (verdict_ == volume::kDirectoryReadError) {
      fail(path_, "the directory cannot be read (is it an image of format " +
                      std::string(volume::kDiskFormats[image_.format()].name) + "?)");
    } else {
      fail(path_, "not an RT-11 volume: " + describeVerdict(verdict_));
    }
    return false;
  }
  if (use == Use::kChange && !verdictAllowsChanges(verdict_)) {
    fail(path_, describeVerdict(verdict_) + "; it is not changed");
    return false;
  }
  return true;
}

}  // namespace cli
