// The device service: device countdowns, trace trap, interrupt lines, break key, and the
// stop and skip requests of the instruction cycle.
#include <algorithm>

#include "chained_dispatch.h"
#include "device_bus.h"
#include "device_service.h"
#include "machine_hooks.h"
#include "service_timer.h"
#include "traps.h"

namespace zq {
namespace detail {

ServiceTimer timer;
volatile std::sig_atomic_t breakNoted = 0;

namespace {

struct InterruptLine {
  uint16_t vector;
  void* device;
  DeviceQuery requesting;
  DeviceEvent taken;
};
constexpr int kMaxLines = 16;
InterruptLine lines[kMaxLines];
int lineCount = 0;

// The next latency of an interrupt check: 1 to kLongestInterruptLatency service calls, from a
// fixed pseudo-random sequence (xorshift), so that a request lands at any point of a loop and
// a run is the same every time.
int32_t nextLatency() {
  uint32_t x = timer.latencySeed;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  timer.latencySeed = x;
  return int32_t(1 + (x >> 8) % kLongestInterruptLatency);
}

// Makes the fused countdown the nearest event after a slow-path call; an attention raised
// meanwhile (a stop requested by a hook) keeps the next call on the slow path.
void armCountdown() {
  int32_t next = timer.heldOff ? kQuietInterval : std::min(timer.interrupt, kQuietInterval);
  for (int i = 0; i < timer.deviceCount; ++i) next = std::min(next, timer.devices[i].left);
  timer.base = next;
  if (timer.attention) {
    timer.deferred = next;
    timer.countdown = 1;
  } else {
    timer.countdown = next;
  }
}

// A countdown set from inside a chain of handlers (a register write that starts a device's
// function): the chain's credit must not reach past the call at which it now expires, which
// the cycle makes.
void limitChainCredit() {
  chain.credit = chain.granted = std::max(0, std::min(chain.credit, timer.countdown - 1));
}

// The calls counted by the fast path since the last sync.
int32_t elapsedCalls() {
  return timer.base - (timer.attention ? timer.deferred : timer.countdown);
}

// Brings the real countdowns up to date with the calls counted since the last sync.
void syncCountdowns() {
  const int32_t real = timer.attention ? timer.deferred : timer.countdown;
  const int32_t elapsed = timer.base - real;
  if (!timer.heldOff) timer.interrupt -= elapsed;
  for (int i = 0; i < timer.deviceCount; ++i) timer.devices[i].left -= elapsed;
  timer.base = real;
}

void deliverBreak() {
  breakNoted = 0;
  if (machineHooks().breakKey) machineHooks().breakKey();
}

// The first interrupt line that requests service, or null.
const InterruptLine* pendingLine() {
  for (int i = 0; i < lineCount; ++i)
    if (lines[i].requesting(lines[i].device)) return &lines[i];
  return nullptr;
}

}  // namespace

void detachInterruptLines() {
  settleChain();
  syncCountdowns();
  timer.heldOff = false;  // the next call finds no line
  lineCount = 0;
  timer.deviceCount = 0;
  armCountdown();
}

int serviceDevicesSlow() {
  if (timer.attention) {
    // This call has not been counted yet: undo the fast path's decrement.
    timer.attention = false;
    timer.countdown = timer.deferred;
    if (timer.stop) {
      raiseAttention();  // every further call reports the stop until runProcessor returns
      return kServiceStop;
    }
    if (timer.skipOnce) {
      timer.skipOnce = false;
      return kServiceNone;
    }
    --timer.countdown;
  }
  syncCountdowns();
  if (timer.heldOff) timer.interrupt = 0;  // the check due at every call: this one
  if (breakNoted) deliverBreak();

  for (int i = 0; i < timer.deviceCount; ++i) {
    DeviceCountdown& device = timer.devices[i];
    if (device.left > 0) continue;
    device.left = device.interval;
    ++timer.expiries;
    device.expired(device.context);
    if (timer.stop) {  // a quit key: the program ends before another instruction runs
      armCountdown();
      return kServiceStop;
    }
  }
  if (psw() & kPswT) {
    timer.interrupt += 1;  // a trace-trap call does not reach the interrupt countdown
    timer.heldOff = false;  // the trap's vector may lower the priority: the next call checks
    armCountdown();
    enterTrap(kVectorBreakpoint);
    return kServiceTrap;
  }
  const InterruptLine* line = nullptr;
  const bool checkDue = timer.interrupt <= 0;
  if (checkDue && (psw() & kPswPriority) == 0) line = pendingLine();
  if (line && line->taken) line->taken(line->device);
  // The next check: none while no line requests; after a new latency when this call made
  // one or none was due; else the one already due later stands.
  timer.heldOff = false;
  if (!pendingLine()) {
    timer.interrupt = kNoCheck;
  } else if (checkDue && !line && (psw() & kPswPriority)) {
    // Held off by the priority: taken at the first call at which the priority allows it,
    // which is the next call after whatever lowers it (releaseHeldOff).
    timer.interrupt = 1;
    timer.heldOff = true;
  } else if (checkDue || timer.interrupt >= kNoCheck / 2) {
    timer.interrupt = nextLatency();
  }
  armCountdown();
  if (line) {
    enterTrap(line->vector);
    return kServiceTrap;
  }
  return kServiceNone;
}

void noteDeviceChange() {
  settleChain();
  if (timer.heldOff) {  // a check due at every call: whether it would find the same
    recheckHeldOff();
    return;
  }
  if (timer.interrupt - elapsedCalls() < kNoCheck / 2 || !pendingLine()) return;
  chain = {0, 0};  // the chain's credit may reach past the new check
  syncCountdowns();
  timer.interrupt = nextLatency();
  armCountdown();
}

bool longInstructionInterrupted(int32_t extra) {
  settleChain();
  // The calls inside the instruction would each check a held-off request again: it is
  // released, so that it is due at the first of them, as for any other request.
  if (timer.heldOff) releaseHeldOff();
  if (!timer.attention) {
    const int32_t due = timer.interrupt - elapsedCalls();  // 1: the next call
    if (due <= extra && (psw() & kPswPriority) == 0 && pendingLine()) {
      timer.countdown -= due - 1;  // the next call is the check
      chain = {0, 0};
      return true;
    }
    timer.countdown -= extra;
  }
  limitChainCredit();
  return false;
}

void releaseHeldOff() {
  settleChain();
  chain = {0, 0};  // the chain's credit reaches past the next call
  syncCountdowns();  // `interrupt` stays at 1: the next call checks
  timer.heldOff = false;
  armCountdown();
}

void recheckHeldOff() {
  if ((psw() & kPswPriority) == 0 || !pendingLine()) releaseHeldOff();
}

void raiseAttention() {
  settleChain();
  chain = {0, 0};  // and no more chaining: the next cycle must see the attention
  if (timer.attention) return;
  timer.attention = true;
  timer.deferred = timer.countdown;
  timer.countdown = 1;
}

void stopAtNextService(StopReason reason, int exitStatus) {
  if (timer.stop) return;  // the first reason stands
  timer.stop = true;
  timer.stopReason = reason;
  timer.exitStatus = exitStatus;
  raiseAttention();
}

void resetServiceTimer() {
  timer = ServiceTimer{};
  timer.interrupt = kNoCheck;
  timer.latencySeed = 0x2545F491u;
  timer.countdown = timer.base = kQuietInterval;
  breakNoted = 0;
}

bool waitIsIdle() {
  if (psw() & kPswT) return false;
  if (breakNoted) return false;
  if (psw() & kPswPriority) return true;  // nothing at all can end it; devices still run
  return pendingLine() == nullptr;
}

void skipToNextCountdown() {
  if (timer.attention || timer.deviceCount == 0) return;
  syncCountdowns();
  int32_t next = timer.devices[0].left;
  for (int i = 1; i < timer.deviceCount; ++i) next = std::min(next, timer.devices[i].left);
  const int32_t skipped = next - 1;
  if (skipped <= 0) return;
  timer.heldOff = false;  // `interrupt` is 1, the next call's check, and counts down from here
  for (int i = 0; i < timer.deviceCount; ++i) timer.devices[i].left -= skipped;
  // The checks of the skipped calls: none while no line requests; at a priority above 0 they
  // come after their latencies and take nothing.
  if (!pendingLine()) {
    timer.interrupt = kNoCheck;
  } else {
    timer.interrupt -= skipped;
    while (timer.interrupt <= 0) timer.interrupt += nextLatency();
  }
  armCountdown();
}

}  // namespace detail

void attachInterrupt(uint16_t vector, void* device, DeviceQuery requesting, DeviceEvent taken) {
  using namespace detail;
  if (lineCount < kMaxLines) lines[lineCount++] = {vector, device, requesting, taken};
  noteDeviceChange();
}

int attachCountdown(int32_t first, int32_t interval, void* device, DeviceEvent expired) {
  using namespace detail;
  if (timer.deviceCount == kMaxCountdowns) return -1;
  settleChain();
  syncCountdowns();
  const int number = timer.deviceCount++;
  timer.devices[number] = {first, first, interval, device, expired};
  armCountdown();
  limitChainCredit();
  return number;
}

void setCountdownInterval(int number, int32_t interval) {
  using namespace detail;
  if (number < 0 || number >= timer.deviceCount || interval <= 0) return;
  settleChain();
  syncCountdowns();
  timer.devices[number].left = timer.devices[number].interval = interval;
  armCountdown();
  limitChainCredit();
}

int countdownLeft(int number) {
  using namespace detail;
  if (number < 0 || number >= timer.deviceCount) return 0;
  settleChain();
  return timer.devices[number].left - elapsedCalls();
}

bool serviceDevices() {
  // The caller may have changed the PSW or a device since the last call.
  if (detail::timer.heldOff) detail::recheckHeldOff();
  return detail::serviceDevicesInline() == detail::kServiceTrap;
}

int interruptCountdown() {
  detail::settleChain();
  if (detail::timer.heldOff) return detail::timer.interrupt;  // as every call leaves it
  const int32_t left = detail::timer.interrupt - detail::elapsedCalls();
  return left >= detail::kNoCheck / 2 ? 0 : left;
}

void requestStop(int exitStatus) {
  detail::stopAtNextService(StopReason::stopRequested, exitStatus);
}

void noteBreak() { detail::breakNoted = 1; }

}  // namespace zq
