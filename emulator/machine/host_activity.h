// A count of what the devices did on the host's side (keys delivered, characters shown, bytes
// printed, disk transfers): a guest loop that does any of it is working, not waiting, and a
// state seen again after a key is no proof that the loop goes round without one.
//
// And the device functions in progress (a DEC controller's transfer or seek, counted down to
// its end on the bus): while there is one, the guest's loop ends by itself when it completes,
// so the machine must not sleep on the host.
#pragma once

#include <cstdint>

namespace zq {

extern uint64_t hostActivity;
extern int functionsInProgress;

inline void noteHostActivity() { ++hostActivity; }

}  // namespace zq
