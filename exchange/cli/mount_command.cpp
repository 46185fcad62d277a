// rt11 mount IMAGE DIR: the volume's files as a folder, served through FUSE until the
// folder is unmounted. The image is opened for writing (unless --read-only), so the checks
// every changing command makes come first: a write-protected image or a directory that
// must not be changed is refused with its reason before anything is mounted.
#include <string>

#include "commands.h"
#include "open_volume.h"
#include "report.h"

#ifdef KIT_WITH_FUSE
#include "fuse_mount.h"
#include "mounted_volume.h"
#endif

namespace cli {

int mountCommand(const Request& request) {
#ifdef KIT_WITH_FUSE
  OpenVolume v;
  if (!v.open(request, request.readOnly ? OpenVolume::Use::kRead : OpenVolume::Use::kChange))
    return kExitFailed;
  mount::MountedVolume mounted(v.volume(), request.readOnly);
  mount::MountOptions options;
  options.directory = request.operands.front();
  options.source = request.image;
  options.foreground = request.foreground;
  std::string why;
  if (mount::serveMount(mounted, options, &why) != 0) return fail(request.image, why);
  // Files a program still held open when the mount ended (a signal) keep what their last
  // close wrote.
  if (const int n = mounted.unsavedFiles(); n > 0)
    note(request.image, std::to_string(n) + (n == 1 ? " file was" : " files were") +
                            " still open with changes when the mount ended; " +
                            (n == 1 ? "it keeps" : "they keep") + " the contents of its last close");
  return kExitDone;
#else
  return fail(request.image, "this rt11 was built without FUSE (libfuse3-dev), so it cannot mount");
#endif
}

}  // namespace cli
