#include "disk_controller.h"

#include <algorithm>

#include "device_bus.h"
#include "device_service.h"
#include "host_activity.h"
#include "processor.h"

namespace zq::dec {

DiskController::~DiskController() { setInProgress(false); }

void DiskController::setInProgress(bool inProgress) {
  if (inProgress == inProgress_) return;
  inProgress_ = inProgress;
  functionsInProgress += inProgress ? 1 : -1;
}

bool DiskController::serviceUntil(bool (*done)(void*), void* context, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done(context)) return true;
    serviceDevices();
  }
  return done(context);
}

namespace {
constexpr int32_t kNothingDue = 1 << 30;
}

void DiskController::attachTimer() {
  for (int i = 0; i < kSlots; ++i) pending_[i] = false;
  armed_ = kNothingDue;
  countdown_ = attachCountdown(kNothingDue, kNothingDue, this, expired);
  setInProgress(false);
}

void DiskController::advance(int32_t elapsed) {
  for (int i = 0; i < kSlots; ++i)
    if (pending_[i]) left_[i] -= elapsed;
}

void DiskController::rearm() {
  int32_t next = kNothingDue;
  bool any = false;
  for (int i = 0; i < kSlots; ++i) {
    if (!pending_[i]) continue;
    any = true;
    next = std::min(next, std::max<int32_t>(left_[i], 1));
  }
  armed_ = next;
  if (countdown_ >= 0) setCountdownInterval(countdown_, next);
  setInProgress(any);
}

void DiskController::schedule(int slot, int32_t serviceCalls) {
  if (countdown_ >= 0) advance(armed_ - countdownLeft(countdown_));
  pending_[slot] = true;
  left_[slot] = std::max<int32_t>(serviceCalls, 1);
  rearm();
}

void DiskController::cancel(int slot) {
  if (countdown_ >= 0) advance(armed_ - countdownLeft(countdown_));
  pending_[slot] = false;
  rearm();
}

void DiskController::cancelAll() {
  for (int i = 0; i < kSlots; ++i) pending_[i] = false;
  rearm();
}

void DiskController::expired(void* context) {
  DiskController& c = *static_cast<DiskController*>(context);
  // The countdown stands at its interval again while this runs, so schedule and cancel
  // from inside complete() count nothing more as elapsed.
  c.advance(c.armed_);
  c.armed_ = kNothingDue;
  if (c.countdown_ >= 0) setCountdownInterval(c.countdown_, kNothingDue);
  for (int i = 0; i < kSlots; ++i) {
    if (!c.pending_[i] || c.left_[i] > 0) continue;
    c.pending_[i] = false;
    c.complete(i);
  }
  c.rearm();
}

bool bootFrom(DiskController& controller, int unit) {
  if (!controller.bootRead(unit)) return false;
  cpu.registers[0] = uint16_t(unit);
  cpu.registers[1] = controller.csrAddress();
  cpu.registers[kPC] = 0;
  return true;
}

}  // namespace zq::dec
