// A count of what the devices did on the host's side (keys delivered, characters shown, bytes
// printed, disk transfers): a guest loop that does any of it is working, not waiting, and a
// state seen again after a key is no proof that the loop goes round without one.
#pragma once

#include <cstdint>

namespace zq {

extern uint64_t hostActivity;

inline void noteHostActivity() { ++hostActivity; }

}  // namespace zq
