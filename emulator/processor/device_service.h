// The device service: the machine's notion of time, called before every instruction fetch
// (except the one after RTT) and over and over by WAIT.
//
// Each call:
//   1. A break noted by noteBreak() runs the breakKey hook. Every device countdown
//      (device_bus.h) is counted down; those that reach 0 are reloaded and run, in the order
//      of attachment (the console's keyboard poll is one).
//   2. T bit set: enterTrap(014), nothing more in this call.
//   3. interruptCountdown - 1; at 0 reload 100 and, at priority 0 only, take the first
//      requesting interrupt line in the order of attachment.
// The first interrupt check comes with call 100.
//
// The common path is one decrement of a fused countdown (calls left until the nearest of the
// events) and one test of the T bit; everything else runs only when that counter expires.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kInterruptCheckInterval = 100;

// One service call. Returns true when it entered a trap (trace trap or interrupt): the
// cycle then starts again with the next service call. runProcessor makes these calls
// itself; the function is public for tests of the timing.
bool serviceDevices();

// Service calls left until the next interrupt check.
int interruptCountdown();

}  // namespace zq
