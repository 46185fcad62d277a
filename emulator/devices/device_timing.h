// How long DEC's controllers take, in service calls of the processor (one per instruction,
// and many per WAIT). Every function of a controller completes through its countdown on the
// bus this many calls after the instruction that started it, so that the guest sees a
// function in progress (ready clear) before it sees it done, as on the real controller, and
// an interrupt never comes before that instruction has ended. The delays are short: the
// guest's software only needs the order of events, and a shorter delay is a faster machine.
#pragma once

#include <cstdint>

#include "device_service.h"

namespace zq::dec {

enum class DeviceOperation {
  control,   // a function without data or head movement (status, reset, select)
  seek,      // head movement only
  transfer,  // data moved between the medium and memory
};

// Service calls from the start of an operation moving `words` words to its completion.
static_assert(300 > 2 * kLongestInterruptLatency);

constexpr int32_t serviceCallsFor(DeviceOperation operation, uint32_t words = 0) {
  switch (operation) {
    case DeviceOperation::control: return 10;
    // Far longer than the latency of an interrupt check, so that the interrupt of a seek's
    // start is served before the one of its end, as with a real drive's milliseconds.
    case DeviceOperation::seek: return 300;
    case DeviceOperation::transfer: return 20 + int32_t(words / 32);
  }
  return 10;
}

}  // namespace zq::dec
