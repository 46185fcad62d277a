#include "copy_messages.h"

namespace cli {

std::string describeCopy(volume::CopyResult result) {
  using volume::CopyResult;
  switch (result) {
    case CopyResult::kDone: return "copied";
    case CopyResult::kNoRoom: return "no room";
    case CopyResult::kHostCannotCreate: return "the host file cannot be created or replaced";
    case CopyResult::kHostCannotOpen: return "the host file cannot be opened";
    case CopyResult::kHostWriteError: return "writing the host file failed";
    case CopyResult::kHostFileSizeLimit:
      return "the copy passes the host's file-size limit (ulimit -f); nothing is kept";
    case CopyResult::kHostReadError: return "reading the host file failed; nothing is entered";
    case CopyResult::kVolumeReadError: return "a block of the file cannot be read from the image";
    case CopyResult::kVolumeWriteError: return "writing to the image failed; nothing is entered";
    case CopyResult::kDirectoryWriteError: return "the directory could not be written";
    case CopyResult::kNoBuffer: return "no memory for the copy";
    case CopyResult::kProtected: return "a protected file of that name is there; nothing is copied";
    case CopyResult::kWriteProtected: return "write-protected (its owner may not write it)";
    case CopyResult::kRefused: return "the directory may not be changed; nothing is copied";
  }
  return "the copy failed";
}

}  // namespace cli
