// A count of what the devices did on the host's side (characters shown, bytes printed, disk
// transfers): a guest loop that does any of it is working, not waiting.
#pragma once

#include <cstdint>

namespace zq {

extern uint64_t hostActivity;

inline void noteHostActivity() { ++hostActivity; }

}  // namespace zq
