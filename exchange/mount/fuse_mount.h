// A MountedVolume served as a folder through libfuse 3: the kernel's requests turned into
// its calls, one at a time (a single-threaded loop), until the folder is unmounted
// (fusermount3 -u) or the process is told to end (SIGINT, SIGTERM, SIGHUP). Each file's
// changes reach the volume at its close; what is open at the end stays as it was.
#pragma once

#include <string>

#include "mounted_volume.h"

namespace mount {

struct MountOptions {
  std::string directory;   // where the folder appears
  std::string source;      // shown as the file system's source (the image's path)
  bool foreground = false; // else the process goes into the background once mounted
};

// 0 after an unmount; 1 when the folder could not be mounted (libfuse has said why on
// standard error, and *why gets a line of its own).
int serveMount(MountedVolume& volume, const MountOptions& options, std::string* why);

}  // namespace mount
