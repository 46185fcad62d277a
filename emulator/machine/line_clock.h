// The line clock of an LSI-11 (the BEVNT line): an interrupt through 100 at 50 or 60 ticks a
// second of host time. It has no register (177546 stays a bus error), so RT-11 finds it by
// its LSI-11 rule and just receives the ticks.
//
// The clock looks at the host's monotonic clock every kClockCheckInterval (1000) service
// calls near a tick and less often while the tick is far off: the next look comes after a
// quarter of the time left to the tick at the rate of service calls measured since the last
// look, at least 1000 and at most kClockCheckLongest (20000) calls on (about 260 looks a tick
// at 250 million calls a second instead of 5000). At a steady rate a tick is seen within 1000
// calls of its time, as when the clock looked every 1000 calls; a rate that falls to a
// quarter still brings the look no later than the tick; after a longer stall of the host the
// tick is seen at most 20000 calls after its time (80 us at 250 million calls a second, 0.4%
// of a period). When a tick has come, the line requests an interrupt until the processor
// takes it (at an interrupt check at priority 0, like every device). Ticks that come while
// one is still waiting are lost, as on the real line; ticks missed for a longer time (the
// host asleep) are not made up. RESET does not touch the clock.
#pragma once

#include <cstdint>

namespace zq {

constexpr uint16_t kVectorClock = 0100;
constexpr int kClockCheckInterval = 1000;
constexpr int kClockCheckLongest = 20000;

// The host time in nanoseconds (CLOCK_MONOTONIC); tests put their own in its place.
using ClockSource = int64_t (*)();
int64_t hostMonotonicNs();

// Attaches the clock at `hz` ticks a second (0: no clock, nothing attached). The first tick
// comes one period after the attachment.
void attachLineClock(int hz, ClockSource source = hostMonotonicNs);

// The host time of the next tick, or -1 when no clock is attached (the idle wait sleeps until
// then at the most).
int64_t nextClockTick();

// Makes the clock look at the host's clock at the next service call instead of up to 20000
// calls later (and again 1000 calls after that, to measure the rate anew): the idle wait
// calls it when it wakes for a tick, so that the guest gets the tick at once and does not go
// on waiting (and being watched) for those calls.
void checkClockSoon();

// True while a tick waits for the processor to take its interrupt.
bool clockRequesting();

// Ticks that reached the line since the attachment (taken or lost).
uint64_t clockTicks();

}  // namespace zq
