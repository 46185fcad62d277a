#include "idle_detector.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console_device.h"
#include "device_service.h"
#include "host_activity.h"
#include "line_clock.h"
#include "machine_services.h"
#include "processor.h"

namespace zq {
namespace {

// Everything the machine's next calls depend on besides memory: the registers, the phase of
// the interrupt checks (0 while no line requests, when there is none), the clock's pending
// request, and the counts of what came from or went to the host.
struct MachineState {
  uint16_t registers[8];
  int interruptPhase;
  bool clockRequest;
  uint64_t activity;
  uint64_t ticks;
  bool operator==(const MachineState&) const = default;
};

MachineState current() {
  MachineState s{};
  for (int r = 0; r < 8; ++r) s.registers[r] = cpu.registers[r];
  s.interruptPhase = interruptCountdown();
  s.clockRequest = clockRequesting();
  s.activity = hostActivity;
  s.ticks = clockTicks();
  return s;
}

// Memory is read whole only when the rest of the state matches; a loop whose registers come
// back while its memory keeps changing (a count in memory) is given up after this many such
// reads, so that it costs a few reads of 64 KiB an attempt, not one every 100 calls.
constexpr int kMemoryMismatches = 8;

// The calls between two samples of an attempt.
constexpr int32_t kSampleInterval = 100;
// The first check after a sleep comes about this many calls later: soon, as the guest's
// work for a clock tick (RT-11's tick routine) is short; while it is still at work, the
// snapshot taken then does not come back a period later, and a new one is taken, up to
// kRelockTries times, before the loop is looked for again by a new attempt.
constexpr int32_t kWakeCheck = 300;
constexpr int kRelockTries = 16;

std::function<void()> sleeper;
int countdown = -1;
MachineState snapshot;
std::vector<uint8_t> snapshotMemory;  // with the PSW at 177776
// coarse: between attempts; sampling: looking for the loop; locked: found, and a check a
// period on matched; waking: the check soon after a sleep, to see whether anything came;
// relocking: something came (a tick), and a snapshot taken then should come back a period
// later, as the loop it interrupted is still the one the guest waits in; refining: a loop was
// found at a multiple of the sample interval, and shorter periods it may have are tried.
enum class Mode { coarse, sampling, refining, locked, waking, relocking } mode = Mode::coarse;
int32_t period = 0;  // the locked loop's period in service calls
int32_t found = 0;   // while refining: the period the sampling found
int refineStep = 0;  // while refining: the index of the divisor being tried
int samples = 0;       // taken in this attempt
int failures = 0;      // attempts in a row that found no loop
int mismatches = 0;    // memory read whole in this attempt and found changed
int relocks = 0;       // snapshots taken since something came to a locked loop
uint64_t checks = 0;
uint64_t sleeps = 0;
uint64_t memoryReads = 0;

bool matchesSnapshot(const MachineState& state) {
  if (state != snapshot) return false;
  ++memoryReads;
  if (std::memcmp(snapshotMemory.data(), memory, kMemorySize) == 0) return true;
  ++mismatches;
  return false;
}

void startAttempt(const MachineState& state) {
  snapshot = state;
  std::memcpy(snapshotMemory.data(), memory, kMemorySize);
  mode = Mode::sampling;
  samples = mismatches = 0;
  setCountdownInterval(countdown, kSampleInterval);
}

// A loop of p calls is found at lcm(p, 100), the first sample that is a whole number of its
// rounds on; its own period is found / m for one of these m, the divisors of the sample
// interval. They are tried from the shortest period up, each from a new snapshot (the loop's
// every state recurs with the same period), so that after a tick the loop is found again p
// calls on rather than lcm(p, 100): RT-11 SJ's KMON waits in a loop of 113 calls.
constexpr int32_t kSampleDivisors[] = {100, 50, 25, 20, 10, 5, 4, 2};

// Takes a snapshot and tries the next shorter period of the found one, or locks the found one.
void refineNext(const MachineState& state) {
  while (refineStep < int(std::size(kSampleDivisors)) && found % kSampleDivisors[refineStep] != 0)
    ++refineStep;
  snapshot = state;
  std::memcpy(snapshotMemory.data(), memory, kMemorySize);
  if (refineStep == int(std::size(kSampleDivisors))) {
    mode = Mode::locked;
    period = found;
  } else {
    mode = Mode::refining;
    period = found / kSampleDivisors[refineStep];
  }
  setCountdownInterval(countdown, period);
}

// The first check after a sleep: soon, but a whole number of periods on, so that when
// nothing came the state is the snapshot's again and the next sleep follows at once.
int32_t wakeCheck() {
  if (period >= kWakeCheck) return kWakeCheck;
  return (kWakeCheck + period - 1) / period * period;
}

// After `failures` attempts in a row that found no loop (at most kMostFailures), the next
// comes 2^failures + 1 times kKeyboardPollInterval calls later, on one countdown, so that the
// calls between cost no checks.
constexpr int kMostFailures = 11;

void giveUp() {
  mode = Mode::coarse;
  failures = std::min(failures + 1, kMostFailures);
  setCountdownInterval(countdown, kKeyboardPollInterval * ((1 << failures) + 1));
}

void check(void*) {
  ++checks;
  if (functionsInProgress > 0) {
    // A device function ends the loop by itself: no attempt now, another check 2000 calls
    // on; the attempts that failed stay counted, so that the next failure backs off further,
    // and this is not counted as a failure.
    mode = Mode::coarse;
    setCountdownInterval(countdown, kKeyboardPollInterval);
    return;
  }
  const MachineState state = current();
  switch (mode) {
    case Mode::locked:
    case Mode::waking:
      if (matchesSnapshot(state)) break;
      // A key or a tick changed the machine. Expect the same loop again: a new snapshot now,
      // compared a period later.
      snapshot = state;
      std::memcpy(snapshotMemory.data(), memory, kMemorySize);
      mode = Mode::relocking;
      mismatches = relocks = 0;
      setCountdownInterval(countdown, period);
      return;
    case Mode::refining:
      if (matchesSnapshot(state)) {
        mode = Mode::locked;
        break;
      }
      if (state.activity != snapshot.activity || state.ticks != snapshot.ticks) {
        startAttempt(state);  // something came while refining: the loop is looked for again
        return;
      }
      ++refineStep;
      refineNext(state);
      return;
    case Mode::relocking:
      if (matchesSnapshot(state)) break;
      if (++relocks < kRelockTries && state.activity == snapshot.activity) {
        // Still at work for the tick (or another tick came): a new snapshot, a period on.
        snapshot = state;
        std::memcpy(snapshotMemory.data(), memory, kMemorySize);
        setCountdownInterval(countdown, period);
        return;
      }
      startAttempt(state);  // another loop, or none: look for it again
      return;
    case Mode::sampling:
      if (matchesSnapshot(state)) {
        // The machine came back to the snapshot's state after `samples` checks: from now on
        // every check that far apart sees it again until something from outside comes. Its
        // own period may be shorter: those that divide this one are tried first.
        failures = 0;
        found = (samples + 1) * kSampleInterval;
        refineStep = 0;
        refineNext(state);
        return;
      }
      if (++samples < kIdleSamples && mismatches < kMemoryMismatches &&
          state.activity == snapshot.activity && state.ticks == snapshot.ticks)
        return;
      giveUp();
      return;
    case Mode::coarse:
      startAttempt(state);
      return;
  }
  ++sleeps;
  // Equal states a whole number of periods apart: the guest waits in its loop. After the
  // sleep, a check soon tells whether anything came.
  mode = Mode::waking;
  setCountdownInterval(countdown, wakeCheck());
  sleeper();
}

}  // namespace

void attachIdleDetector(std::function<void()> sleep) {
  sleeper = sleep ? std::move(sleep) : std::function<void()>(idleWait);
  snapshotMemory.assign(kMemorySize, 0);
  mode = Mode::coarse;
  samples = failures = 0;
  checks = sleeps = memoryReads = 0;
  countdown = attachCountdown(kKeyboardFirstPoll, kKeyboardPollInterval, nullptr, check);
}

uint64_t idleChecks() { return checks; }
uint64_t idleSleeps() { return sleeps; }
uint64_t idleMemoryReads() { return memoryReads; }

}  // namespace zq
