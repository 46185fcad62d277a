// The LSI-11 line clock.
#include "line_clock.h"

#include <algorithm>
#include <ctime>

#include "processor.h"

namespace zq {
namespace {

ClockSource source = nullptr;
int64_t period = 0;
int64_t nextTick = -1;
bool requested = false;
uint64_t ticks = 0;
int countdown = -1;
bool soon = false;  // the countdown runs one call at a time until the next check
int64_t lastCheck = 0;     // the host time of the last look
int32_t lastInterval = 0;  // the calls from that look to this one; 0: not known

// The calls to the next look: a quarter of the time left to the tick at the rate of calls
// the last interval measured, between kClockCheckInterval and kClockCheckLongest. Without a
// rate (after checkClockSoon, or a host clock that did not move) kClockCheckInterval.
int32_t nextInterval(int64_t now, int64_t elapsed) {
  if (lastInterval <= 0 || elapsed <= 0) return kClockCheckInterval;
  const int64_t calls = (nextTick - now) * lastInterval / elapsed / 4;
  return int32_t(std::clamp<int64_t>(calls, kClockCheckInterval, kClockCheckLongest));
}

void check(void*) {
  const int64_t now = source();
  const int64_t elapsed = now - lastCheck;
  if (soon) {
    soon = false;
    lastInterval = 0;  // the calls since the last look are not known
  }
  lastCheck = now;
  if (now >= nextTick) {
    requested = true;
    ++ticks;
    nextTick += period;
    if (nextTick <= now) nextTick = now + period;  // a long absence is not made up
  }
  const int32_t interval = nextInterval(now, elapsed);
  setCountdownInterval(countdown, interval);
  lastInterval = interval;
}

bool requesting(void*) { return requested; }
void taken(void*) { requested = false; }

}  // namespace

int64_t hostMonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);  // served by the vDSO: no system call
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void attachLineClock(int hz, ClockSource clockSource) {
  requested = false;
  ticks = 0;
  nextTick = -1;
  countdown = -1;
  soon = false;
  lastInterval = 0;
  if (hz <= 0) return;
  source = clockSource;
  period = 1'000'000'000 / hz;
  lastCheck = source();
  nextTick = lastCheck + period;
  attachInterrupt(kVectorClock, nullptr, requesting, taken);
  countdown = attachCountdown(kClockCheckInterval, kClockCheckInterval, nullptr, check);
}

void checkClockSoon() {
  if (countdown < 0 || soon) return;
  soon = true;
  setCountdownInterval(countdown, 1);
}

int64_t nextClockTick() { return nextTick; }

bool clockRequesting() { return requested; }

uint64_t clockTicks() { return ticks; }

}  // namespace zq
