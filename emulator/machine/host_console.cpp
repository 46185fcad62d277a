#include "host_console.h"

#include <ctime>
#include <deque>

#include "processor.h"

namespace zq {

namespace {

term::Console* console = nullptr;

// The scan code of an extended key whose leading 0 has been read.
int pendingScan = -1;
uint8_t lastScan = 0;

// Keys taken from the terminal and not yet read, in order.
std::deque<term::Key> queued;

bool throttled = false;
bool forceCheck = false;
int64_t lastCheckNs = 0;
int64_t lastRefreshNs = 0;

constexpr int64_t kCheckIntervalNs = 5'000'000;     // ask the terminal every 5 ms at most
constexpr int64_t kRefreshIntervalNs = 20'000'000;  // show the screen 50 times a second

int64_t coarseNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);  // served by the vDSO: no system call
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// An extended key in PC terms: character code 0, or E0h with the scan code of one of the
// grey cursor and editing keys of an enhanced keyboard.
bool isExtended(const term::Key& key) {
  if (key.character() == 0) return true;
  return key.character() == 0xE0 && key.scan() >= term::scan::kHome &&
         key.scan() <= term::scan::kDelete;
}

constexpr uint8_t kScanF10 = 0x44;

bool isQuitKey(const term::Key& key) {
  return key.character() == 030 || (isExtended(key) && key.scan() == kScanF10);
}

// Takes every key the terminal holds into the queue. Ctrl-X and F10 end the program at
// once, however many keys wait before them and whether or not the guest reads them.
void drainConsole() {
  while (console->keyWaiting()) {
    const term::Key key = console->readKey();
    if (isQuitKey(key)) {
      requestStop(0);
      return;
    }
    queued.push_back(key);
  }
}

}  // namespace

void attachConsole(term::Console* c) {
  console = c;
  pendingScan = -1;
  queued.clear();
  forceCheck = false;
  lastCheckNs = lastRefreshNs = 0;
}

term::Console& hostConsole() { return *console; }
term::Screen& hostScreen() { return console->screen(); }

void setKeyboardThrottle(bool on) { throttled = on; }

void forceKeyboardCheck() { forceCheck = true; }

bool hostKeyWaiting() {
  if (pendingScan >= 0) return true;
  if (!throttled) {
    drainConsole();
    return !queued.empty();
  }
  const int64_t now = coarseNow();
  if (now - lastRefreshNs >= kRefreshIntervalNs) {
    lastRefreshNs = now;
    console->refresh();
  }
  if (!forceCheck && now - lastCheckNs < kCheckIntervalNs) return !queued.empty();
  forceCheck = false;
  lastCheckNs = now;
  drainConsole();
  return !queued.empty();
}

bool hostKeyQueued() { return pendingScan >= 0 || !queued.empty(); }

uint8_t hostReadKeyCode() {
  if (pendingScan >= 0) {
    const uint8_t scan = uint8_t(pendingScan);
    pendingScan = -1;
    return scan;
  }
  term::Key key;
  if (!queued.empty()) {
    key = queued.front();
    queued.pop_front();
  } else {
    key = console->readKey();
  }
  lastScan = key.scan();
  if (isExtended(key)) {
    pendingScan = key.scan();
    return 0;
  }
  return key.character();
}

uint8_t hostLastScan() { return lastScan; }

}  // namespace zq
