// The device service: keyboard poll, trace trap, device interrupts, break key, and the
// stop and skip requests of the instruction cycle.
#include <algorithm>

#include "device_registers.h"
#include "chained_dispatch.h"
#include "device_service.h"
#include "machine_hooks.h"
#include "service_timer.h"
#include "traps.h"

namespace zq {
namespace detail {

ServiceTimer timer;
volatile std::sig_atomic_t breakNoted = 0;

namespace {

// Makes `next` the fused countdown after a slow-path call; an attention raised meanwhile
// (a stop requested by a hook) keeps the next call on the slow path.
void armCountdown() {
  int32_t next = std::min(timer.keyboard, timer.interrupt);
  timer.base = next;
  if (timer.attention) {
    timer.deferred = next;
    timer.countdown = 1;
  } else {
    timer.countdown = next;
  }
}

// Brings the two real countdowns up to date with the calls counted since the last sync.
void syncCountdowns() {
  int32_t elapsed = timer.base - timer.countdown;
  timer.keyboard -= elapsed;
  timer.interrupt -= elapsed;
  timer.base = timer.countdown;
}

void deliverBreak() {
  breakNoted = 0;
  if (machineHooks().breakKey) machineHooks().breakKey();
  memory[kKeyboardStatus] |= kDeviceDone;
  memory[kKeyboardData] = 003;
}

void pollKeyboard() {
  ++timer.polls;
  MachineHooks& hooks = machineHooks();
  if (!hooks.keyWaiting || !hooks.keyWaiting()) return;
  if (memory[kKeyboardStatus] & kDeviceDone) return;  // the key waits for a later poll
  memory[kKeyboardStatus] |= kDeviceDone;
  uint8_t code = hooks.getKey ? hooks.getKey() : 0;
  if (timer.stop) return;  // a quit key: the program ends, nothing is delivered
  memory[kKeyboardData] = code;
}

uint16_t pendingInterrupt() {
  if (memory[kKeyboardStatus] & kDeviceDone && memory[kKeyboardStatus] & kDeviceInterruptEnable)
    return kVectorKeyboard;
  if (memory[kScreenStatus] & kDeviceInterruptEnable) return kVectorScreen;
  if (memory[kPrinterStatus] & kDeviceInterruptEnable) return kVectorPrinter;
  return 0;
}

}  // namespace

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
  if (breakNoted) deliverBreak();

  if (timer.keyboard <= 0) {
    timer.keyboard = kKeyboardPollInterval;
    pollKeyboard();
    if (timer.stop) {  // a quit key: the program ends before another instruction runs
      armCountdown();
      return kServiceStop;
    }
  }
  if (psw() & kPswT) {
    timer.interrupt += 1;  // a trace-trap call does not reach the interrupt countdown
    armCountdown();
    enterTrap(kVectorBreakpoint);
    return kServiceTrap;
  }
  uint16_t vector = 0;
  if (timer.interrupt <= 0) {
    timer.interrupt = kInterruptCheckInterval;
    if ((psw() & kPswPriority) == 0) vector = pendingInterrupt();
  }
  armCountdown();
  if (vector) {
    enterTrap(vector);
    return kServiceTrap;
  }
  return kServiceNone;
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
  timer.keyboard = kKeyboardFirstPoll;
  timer.interrupt = kInterruptCheckInterval;
  timer.countdown = timer.base = std::min(timer.keyboard, timer.interrupt);
  breakNoted = 0;
}

bool waitNeedsKey() {
  if (psw() & kPswT) return false;
  if (breakNoted) return false;
  if (psw() & kPswPriority) return true;  // nothing at all can end it; keys are still taken
  return pendingInterrupt() == 0;
}

void skipToKeyboardPoll() {
  if (timer.attention) return;
  syncCountdowns();
  int32_t skipped = timer.keyboard - 1;
  if (skipped <= 0) return;
  timer.keyboard = 1;
  // Each skipped call counts the interrupt countdown down, reloading 100 at 0.
  int32_t i = timer.interrupt - 1 - skipped % kInterruptCheckInterval;
  timer.interrupt = (i % kInterruptCheckInterval + kInterruptCheckInterval) % kInterruptCheckInterval + 1;
  armCountdown();
}

}  // namespace detail

bool serviceDevices() {
  return detail::serviceDevicesInline() == detail::kServiceTrap;
}

int keyboardCountdown() {
  detail::settleChain();
  return detail::timer.keyboard - (detail::timer.base -
                                   (detail::timer.attention ? detail::timer.deferred
                                                            : detail::timer.countdown));
}

int interruptCountdown() {
  detail::settleChain();
  return detail::timer.interrupt - (detail::timer.base -
                                    (detail::timer.attention ? detail::timer.deferred
                                                             : detail::timer.countdown));
}

void requestStop(int exitStatus) {
  detail::stopAtNextService(StopReason::stopRequested, exitStatus);
}

void noteBreak() { detail::breakNoted = 1; }

}  // namespace zq
