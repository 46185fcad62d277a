// The device service: the machine's notion of time, called before every instruction fetch
// (except the one after RTT) and over and over by WAIT.
//
// Each call:
//   1. keyboardCountdown - 1; at 0 reload 2000 and poll: if keyWaiting() and DONE of 177560
//      is clear, set DONE, getKey() into the low byte of 177562.
//   2. T bit set: enterTrap(014), nothing more in this call.
//   3. interruptCountdown - 1; at 0 reload 100 and, at priority 0 only, take the first of:
//      177560 with 200 and 100 set -> 060; 177564 with 100 -> 064; 177514 with 100 -> 200.
// The first poll comes with call 800, the first interrupt check with call 100. A break noted
// by noteBreak() is delivered at the start of the next call that reaches the slow path.
//
// The common path is one decrement of a fused countdown (calls left until the nearer of the
// two events) and one test of the T bit; everything else runs only when that counter expires.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kKeyboardFirstPoll = 800;
constexpr int kKeyboardPollInterval = 2000;
constexpr int kInterruptCheckInterval = 100;

// One service call. Returns true when it entered a trap (trace trap or interrupt): the
// cycle then starts again with the next service call. runProcessor makes these calls
// itself; the function is public for tests of the timing.
bool serviceDevices();

// The current values of the two countdowns (service calls left until the next keyboard poll
// and the next interrupt check).
int keyboardCountdown();
int interruptCountdown();

}  // namespace zq
