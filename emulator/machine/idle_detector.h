// An idle host while the guest waits in a loop of its own (RT-11 SJ at its prompt, a program
// polling the keyboard status): such a loop can only end when a key, a clock tick or the
// break key arrives, so zq sleeps until one can have arrived instead of spinning.
//
// The guest sees exactly what it would see without this: every instruction still runs, and
// keys and ticks come at the same points of its instruction stream as before; only the host
// time between two checks grows.
//
// How a waiting loop is known, soundly: every 2000 service calls (with the keyboard poll) the
// whole machine state is compared with a snapshot taken at an earlier check: the registers,
// the PSW, all 64 KiB of memory (the device registers included), the clock's ticks and the
// devices' host activity. The countdowns of the devices stand at the same phase at every
// check. With no input between them, equal states at two checks mean the machine goes
// through the same states for ever, until a key, a tick or the break key comes. A loop that
// shows or prints anything or moves disk data is never idle. The cheap register comparison
// comes first; memory is copied only when a snapshot is taken (at the first check, then
// after a change, or after 256 checks without a match) and compared only when the
// registers match.
#pragma once

#include <cstdint>
#include <functional>

namespace zq {

constexpr int kIdleSnapshotChecks = 256;

// Attaches the detector's countdown (after the console, whose poll it follows). `sleep`
// blocks until input, a signal, the next clock tick or a short time; empty: the machine's
// idleWait.
void attachIdleDetector(std::function<void()> sleep = {});

// Checks made and sleeps taken since the attachment.
uint64_t idleChecks();
uint64_t idleSleeps();

}  // namespace zq
