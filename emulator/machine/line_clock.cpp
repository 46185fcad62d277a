// The LSI-11 line clock.
#include "line_clock.h"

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

void check(void*) {
  if (soon) {
    soon = false;
    setCountdownInterval(countdown, kClockCheckInterval);
  }
  const int64_t now = source();
  if (now < nextTick) return;
  requested = true;
  ++ticks;
  nextTick += period;
  if (nextTick <= now) nextTick = now + period;  // a long absence is not made up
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
  if (hz <= 0) return;
  source = clockSource;
  period = 1'000'000'000 / hz;
  nextTick = source() + period;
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
