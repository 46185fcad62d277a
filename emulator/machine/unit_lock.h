// The advisory lock zq holds on each writable unit's image for its whole run: RT-11 keeps
// directory state in memory, so no other program may change the volume under it.
//
// It is the same lock the RT-11 volume tools take (an exclusive flock on the image file),
// so `rt11 put` or kova refuse a unit zq runs and name zq; zq learns who holds a busy image
// from the kernel's table of locks (/proc/locks, and the holder's /proc/PID/comm). The
// code is zq's own: zq links nothing of the volume library.
#pragma once

#include <string>

namespace zq {

enum class UnitLock { kLocked, kBusy, kFailed };

// Takes an exclusive flock on the open image `fd` without waiting; kBusy when another
// program holds one (*holder then says who: "rt11 (process 1234)", or "another program").
UnitLock lockUnitImage(int fd, std::string* holder);

}  // namespace zq
