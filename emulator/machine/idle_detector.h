// An idle host while the guest waits in a loop of its own (RT-11 SJ at its prompt, a program
// polling the keyboard status): such a loop can only end when a key, a clock tick or the
// break key arrives, so zq sleeps until one can have arrived instead of spinning.
//
// The guest sees exactly what it would see without this: every instruction still runs, and
// keys and ticks come at the same points of its instruction stream as before; only the host
// time between two checks grows.
//
// How a waiting loop is known, soundly: the detector takes a snapshot of the whole machine
// state (the registers, all 64 KiB of memory with the device registers and the PSW, the
// phase of the interrupt checks, the clock's ticks and pending request, and the devices'
// host activity, keys delivered included) and compares the state with it at later checks,
// each a multiple of 100 service calls on. Interrupt checks are made only while a line
// requests, so a loop that waits for one has none; the other countdowns do nothing without
// input (the keyboard poll without a key, the clock without a tick due). With no input between
// them, equal states at two checks d calls apart mean the machine goes round the same d calls
// for ever, until a key, a tick or the break key comes. A loop that shows or prints anything
// or moves disk data is never idle, and an attempt that saw a key proves nothing and ends.
//
// The checks: every 2000 calls at first; an attempt takes a snapshot and then compares at
// every 100th call, up to 256 times (the registers first, memory only when they match; after
// 8 matches of the registers with memory changed the attempt ends, so a busy loop whose
// registers come back pays for a few reads of memory, not 256).
// While a device function is in progress (host_activity.h) no attempt is made at all: its
// end changes the machine by itself.
// Found: a loop of p calls is first seen again at the sample lcm(p, 100) calls on, so the
// periods that divide that one by a divisor of 100 are tried, shortest first, each from a new
// snapshot; the first that matches is the loop's period d. The checks then come d calls apart,
// and each one sleeps while the state stays the snapshot's; after a sleep the next check comes
// sooner (at the first multiple of d from 300 calls on, or at 300 calls when d is longer),
// and a change seen then (a key, a tick) takes a new snapshot expected to come back d calls
// later, as the guest goes back to the same loop after a tick's interrupt; while it has not
// (the tick's routine still runs), a new snapshot each period, up to 16 (RT-11 SJ at its
// prompt, a loop of 113 calls: a tick then costs the host a few hundred calls, not a new
// search); when it still does not come back, a new attempt starts at once. Not found: the next
// attempt comes 3, 5, 9 ... 2049 times 2000 calls later (after 1 to 11 attempts in a row that
// found no loop), one countdown with no checks between, so that a busy guest costs little:
// the samples of an attempt then come about every 4 million calls (16 ms at 250 million calls
// a second), and a guest that begins to wait after a long busy stretch is found that much
// later at the most. A check that finds a device function in progress makes no attempt and
// looks again 2000 calls later.
#pragma once

#include <cstdint>
#include <functional>

namespace zq {

constexpr int kIdleSamples = 256;

// Attaches the detector's countdown (after the console, whose poll it follows). `sleep`
// blocks until input, a signal, the next clock tick or a short time; empty: the machine's
// idleWait.
void attachIdleDetector(std::function<void()> sleep = {});

// Checks made and sleeps taken since the attachment.
uint64_t idleChecks();
uint64_t idleSleeps();
// Comparisons of the whole memory with the snapshot since the attachment.
uint64_t idleMemoryReads();

}  // namespace zq
