#include "batch_run.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "batch_keys.h"
#include "batch_text.h"
#include "console.h"
#include "console_device.h"
#include "host_activity.h"
#include "host_console.h"
#include "instruction_trace.h"
#include "line_clock.h"
#include "machine_services.h"
#include "processor.h"
#include "start_up.h"

namespace zq {
namespace {

constexpr int64_t kReadIntervalNs = 2'000'000;   // the input is asked for new bytes this often
constexpr int64_t kFlushIntervalNs = 20'000'000; // a line still open is written this often

struct BatchRun {
  BatchOptions options;
  BatchKeys keys;
  BatchText text;
  std::string output;
  bool inputEnded = false;
  int64_t nextReadNs = 0;
  int64_t nextFlushNs = 0;
  int64_t deadlineNs = -1;
  uint64_t lastActivity = 0;
  int64_t quietSinceNs = 0;
};

BatchRun* run = nullptr;

int64_t coarseNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);  // served by the vDSO: no system call
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void flushOutput() {
  if (!run->output.empty()) {
    std::fwrite(run->output.data(), 1, run->output.size(), stdout);
    run->output.clear();
  }
  std::fflush(stdout);
}

// Takes what the standard input holds, waiting at most `timeoutMs` for it (-1: no limit).
void readInput(int timeoutMs) {
  if (run->inputEnded) return;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return;  // nothing yet, or a signal
  char buffer[65536];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got > 0) {
    run->keys.feed(std::string_view(buffer, size_t(got)));
    return;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  run->inputEnded = true;  // the end of the input, or one that cannot be read
  run->keys.finish();
}

bool timedOut(int64_t now) {
  if (run->deadlineNs < 0 || now < run->deadlineNs) return false;
  flushOutput();
  std::fprintf(stderr, "zq: timed out after %g s\n", run->options.timeoutSeconds);
  run->deadlineNs = -1;
  requestStop(124);
  return true;
}

bool keyWaiting() {
  const int64_t now = coarseNs();
  if (timedOut(now)) return false;
  if (now >= run->nextFlushNs) {
    run->nextFlushNs = now + kFlushIntervalNs;
    if (!run->output.empty()) flushOutput();
  }
  if (run->keys.empty() && !run->inputEnded && now >= run->nextReadNs) {
    run->nextReadNs = now + kReadIntervalNs;
    readInput(0);
  }
  return !run->keys.empty();
}

uint8_t getKey() { return run->keys.take(); }

void putChar(uint8_t ch) {
  run->text.put(ch, run->output);
  if (!run->output.empty() && (run->output.back() == '\n' || run->output.size() >= 4096))
    flushOutput();
}

HaltAnswer halt(uint16_t pc) {
  flushOutput();
  std::fprintf(stderr, "Halt at PC %06o\n", unsigned(pc));
  requestStop(3);
  return HaltAnswer::resume;
}

int64_t preciseNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The guest waits in a loop that only a key, a tick or the break key can end.
void idle() {
  flushOutput();
  const int64_t now = preciseNs();
  if (timedOut(now)) return;
  if (hostActivity != run->lastActivity) {
    run->lastActivity = hostActivity;
    run->quietSinceNs = now;
  }
  const bool keyboardFull = memory[kKeyboardStatus] & kDeviceDone;
  if (!run->keys.empty()) {
    if (!keyboardFull) return;  // the next poll hands the key over
  } else if (run->inputEnded && !keyboardFull) {
    const int64_t idleEnd = run->quietSinceNs + int64_t(run->options.idleExitSeconds * 1e9);
    if (now >= idleEnd) {
      requestStop(0);
      return;
    }
  }
  int timeout = idleTimeoutMs();
  if (run->deadlineNs >= 0)
    timeout = int(std::clamp<int64_t>((run->deadlineNs - now) / 1'000'000 + 1, 0, timeout));
  if (timeout == 0) return;
  if (run->keys.empty() && !run->inputEnded) {
    readInput(timeout);
    run->nextReadNs = 0;
    return;
  }
  const timespec pause{timeout / 1000, long(timeout % 1000) * 1'000'000};
  nanosleep(&pause, nullptr);
}

}  // namespace

int runBatch(const BatchOptions& options) {
  BatchRun state;
  state.options = options;
  run = &state;
  term::HeadlessConsole screen;  // start-up draws its layout here; nobody sees it
  attachConsole(&screen);
  setMessageStream(stderr);
  prepareEmulator(options.devices, options.clockHz, options.dec);
  std::signal(SIGINT, SIG_DFL);

  ConsoleHooks& console = consoleHooks();
  console.keyWaiting = keyWaiting;
  console.getKey = getKey;
  console.putChar = putChar;
  console.reset = [] { run->text.resetTerminal(); };
  machineHooks().halt = halt;
  replaceIdleWait(idle);
  const int64_t start = preciseNs();
  state.quietSinceNs = start;
  state.lastActivity = hostActivity;
  if (options.timeoutSeconds > 0) state.deadlineNs = start + int64_t(options.timeoutSeconds * 1e9);

  const RunResult result = runMachine();
  flushOutput();
  closeMachine();
  replaceIdleWait({});
  setMessageStream(nullptr);
  attachConsole(nullptr);
  run = nullptr;
  return result.exitStatus;
}

}  // namespace zq
