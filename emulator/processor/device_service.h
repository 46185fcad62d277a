// The device service: the machine's notion of time, called before every instruction fetch
// (except the one after RTT) and over and over by WAIT.
//
// Each call:
//   1. A break noted by noteBreak() runs the breakKey hook. Every device countdown
//      (device_bus.h) is counted down; those that reach 0 are reloaded and run, in the order
//      of attachment (the console's keyboard poll is one).
//   2. T bit set: enterTrap(014), nothing more in this call.
//   3. The interrupt check, when one is due: at priority 0 only, the first requesting
//      interrupt line in the order of attachment is taken.
//
// Interrupt requests are asynchronous to the program, as a device's completion is on the
// hardware: a check is due a latency of 1 to kLongestInterruptLatency calls (a fixed
// pseudo-random sequence, the same in every run) after a line began to request (a register
// written, a countdown expired), and again after each new latency for as long as a line
// requests; a request held off by the priority is taken at the first call at which the
// priority allows it, without a check at the calls before. While no line requests there is
// no check at all. A long EIS instruction counts as several calls, and a check that falls
// inside it abandons it (extended_arithmetic.h).
// At most every kQuietInterval (10000) calls the slow path runs even with nothing due (a
// break noted, a request raised without a register write): 40 us at 250 million calls a
// second, so that a guest at work pays for few slow calls.
//
// The common path is one decrement of a fused countdown (calls left until the nearest of the
// events) and one test of the T bit; everything else runs only when that counter expires.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kLongestInterruptLatency = 64;
constexpr int kQuietInterval = 10000;

// One service call. Returns true when it entered a trap (trace trap or interrupt): the
// cycle then starts again with the next service call. runProcessor makes these calls
// itself; the function is public for tests of the timing.
bool serviceDevices();

// Service calls left until the next interrupt check (1: the next call), 0 when none is due
// because no line requests.
int interruptCountdown();

}  // namespace zq
