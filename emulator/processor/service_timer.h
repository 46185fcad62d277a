// Internals of the device service shared by the instruction cycle, WAIT, RTT and the stop
// requests: the fused countdown that keeps the per-cycle cost of the service at one
// decrement and one test of the T bit.
//
// `countdown` counts service calls down to the next call that must take the slow path: the
// nearest of the interrupt check, the devices' countdowns and the quiet interval. The real countdowns are kept
// as of the last time the slow path ran (`interrupt`, `devices[i].left`, valid when
// `countdown` was `base`); they are brought up to date by subtracting base - countdown.
//
// A request held off by the priority ("held off") needs no check of its own until something
// can change that: until then every check would find the same (a line requesting, the
// priority above 0), so none is scheduled and the fast path goes on. Whatever may change the
// answer makes the check due at the next call (releaseHeldOff), so that the request is taken
// at the same call as when every call checks. The cycle looks after every handler that
// returns to it (RTT, RESET, a hook, the end of a chain), and the handlers that load a PSW
// and chain on (SPL, MTPS, RTI, EMT and TRAP) return to it when heldOffMayComeIn
// (continueAfterPswLoad); device
// register reads and writes (a write of the PSW at 177776 among them), the trap entries, a
// JSR push into the I/O page and the start of a long instruction look themselves. The other
// handlers change only the condition codes, or write the PSW through the I/O page. While
// held off, `interrupt` stands at what a check at every call would leave there, 1 between
// calls (0 on the slow path), and is not counted down.
//
// "Attention" forces the very next call onto the slow path without counting it there twice:
// the real countdown is parked in `deferred` and `countdown` set to 1. It serves RTT (skip
// the next service call), stop requests, and nothing else.
#pragma once

#include <csignal>
#include <cstdint>

#include "machine_hooks.h"
#include "processor.h"
#include "processor_state.h"

namespace zq::detail {

// A device's countdown (device_bus.h).
struct DeviceCountdown {
  int32_t left;
  int32_t first;
  int32_t interval;
  void* context;
  void (*expired)(void* context);
};
constexpr int kMaxCountdowns = 16;

struct ServiceTimer {
  int32_t countdown;
  int32_t base;
  int32_t interrupt;    // calls to the next interrupt check; kNoCheck while no line requests
  int32_t deferred;
  bool heldOff;         // a request held off by the priority, and no check scheduled
  uint32_t latencySeed;  // the pseudo-random latencies of the interrupt checks
  bool attention;
  bool skipOnce;        // RTT: the next service call is not made
  bool stop;            // runProcessor returns at the next service call
  StopReason stopReason;
  int exitStatus;
  uint64_t expiries;    // device countdowns expired, for WAIT's idle handling
  int deviceCount;
  DeviceCountdown devices[kMaxCountdowns];
};

extern ServiceTimer timer;
extern volatile std::sig_atomic_t breakNoted;

enum ServiceOutcome : int { kServiceNone = 0, kServiceTrap = 1, kServiceStop = 2 };

constexpr int32_t kNoCheck = int32_t(1) << 30;

int serviceDevicesSlow();

// An interrupt line may have begun to request (a device register was written, a line was
// attached): when no check is due yet, one is made after a latency.
void noteDeviceChange();

// A long EIS instruction (MUL, DIV, ASH, ASHC) lasts `extra` service calls more than an
// ordinary one. Called once its source is known and before it changes anything: true when
// an interrupt check falls inside it and a request is taken there, so that the instruction
// is abandoned and started again after the interrupt (the service calls up to the check
// have passed); false when it completes (the calls have passed, and the chain credit no
// longer reaches past the next slow call).
bool longInstructionInterrupted(int32_t extra);

// While a request is held off: makes the interrupt check due at the next call (the chain
// ends here).
void releaseHeldOff();
// While a request is held off: releases it when the priority is 0 or no line requests any
// more. After whatever may have changed either; cheap enough for every return to the cycle.
void recheckHeldOff();

// After a handler that chains on has loaded a PSW that may lower the priority (SPL, MTPS,
// RTI, a trap's vector), with its credit published: true when a request held off until now
// may come in, and the handler returns to the cycle (which makes the check due) instead of
// chaining on. A test and no call, so that the handler's common path saves nothing.
[[gnu::always_inline]] inline bool heldOffMayComeIn(uint16_t loaded) {
  return timer.heldOff && !(loaded & kPswPriority);
}

// One service call. The common path: one decrement, one bit test.
inline int serviceDevicesInline() {
  if (--timer.countdown > 0 && !(memory[kPswAddress] & kPswT)) [[likely]]
    return kServiceNone;
  return serviceDevicesSlow();
}

void raiseAttention();
void stopAtNextService(StopReason reason, int exitStatus);
void resetServiceTimer();

// WAIT: true when nothing can end it before a device's countdown brings something from the
// host (a key, a clock tick) or the break key arrives.
bool waitIsIdle();
// Skip the service calls before the next device countdown expires, keeping every countdown
// as if the calls had been made. Only valid while waitIsIdle() holds.
void skipToNextCountdown();

}  // namespace zq::detail
