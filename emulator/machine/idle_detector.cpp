#include "idle_detector.h"

#include <cstring>
#include <vector>

#include "console_device.h"
#include "host_activity.h"
#include "line_clock.h"
#include "machine_services.h"
#include "processor.h"

namespace zq {
namespace {

struct MachineState {
  uint16_t registers[8];
  uint64_t activity;
  uint64_t ticks;
  bool operator==(const MachineState&) const = default;
};

MachineState current() {
  MachineState s{};
  std::memcpy(s.registers, cpu.registers, sizeof s.registers);
  s.activity = hostActivity;
  s.ticks = clockTicks();
  return s;
}

std::function<void()> sleeper;
MachineState snapshot;
std::vector<uint8_t> snapshotMemory;  // with the PSW at 177776
bool snapshotValid = false;
int checksSinceSnapshot = 0;
uint64_t checks = 0;
uint64_t sleeps = 0;

void takeSnapshot(const MachineState& state) {
  snapshot = state;
  std::memcpy(snapshotMemory.data(), memory, kMemorySize);
  snapshotValid = true;
  checksSinceSnapshot = 0;
}

void check() {
  ++checks;
  const MachineState state = current();
  if (snapshotValid && state == snapshot &&
      std::memcmp(snapshotMemory.data(), memory, kMemorySize) == 0) {
    ++sleeps;
    sleeper();
    return;
  }
  if (!snapshotValid || state.activity != snapshot.activity || state.ticks != snapshot.ticks ||
      ++checksSinceSnapshot >= kIdleSnapshotChecks)
    takeSnapshot(state);
}

}  // namespace

void attachIdleDetector(std::function<void()> sleep) {
  sleeper = sleep ? std::move(sleep) : std::function<void()>(idleWait);
  snapshotMemory.assign(kMemorySize, 0);
  snapshotValid = false;
  checks = sleeps = 0;
  attachCountdown(kKeyboardFirstPoll, kKeyboardPollInterval, check);
}

uint64_t idleChecks() { return checks; }
uint64_t idleSleeps() { return sleeps; }

}  // namespace zq
