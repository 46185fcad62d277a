// The console's keyboard and screen registers and the keyboard poll.
#include "console_device.h"

#include <algorithm>

#include "host_activity.h"
#include "processor.h"

namespace zq {
namespace {

ConsoleHooks hooks;
int pollCountdown = -1;
int32_t pollInterval = kKeyboardPollInterval;  // doubles after each poll that finds no key
int pollsSinceKey = kKeyPacePolls;  // the first key goes in at once
bool guestWaited = false;           // the guest waited for input since the last key

uint16_t readKeyboardData(void*, uint16_t address) {
  memory[kKeyboardStatus] &= uint8_t(~kDeviceDone);
  return readWordRaw(address);
}

void writeWithDone(void*, uint16_t address, uint16_t value) {
  writeWordRaw(address, uint16_t(value | kDeviceDone));
}

void writeScreenData(void*, uint16_t, uint16_t value) {
  noteHostActivity();
  if (hooks.putChar) hooks.putChar(uint8_t(value & 0177));
}

bool keyboardRequesting(void*) {
  return (memory[kKeyboardStatus] & (kDeviceDone | kDeviceInterruptEnable)) ==
         (kDeviceDone | kDeviceInterruptEnable);
}

bool screenRequesting(void*) { return memory[kScreenStatus] & kDeviceInterruptEnable; }

void setPollInterval(int32_t interval) {
  if (interval == pollInterval) return;
  pollInterval = interval;
  setCountdownInterval(pollCountdown, interval);
}

void pollKeyboard(void*) {
  if (pollsSinceKey < kKeyPacePolls) ++pollsSinceKey;
  if (!hooks.keyWaiting || !hooks.keyWaiting()) {
    setPollInterval(std::min(2 * pollInterval, kKeyboardPollLongest));
    return;
  }
  setPollInterval(kKeyboardPollInterval);
  if (memory[kKeyboardStatus] & kDeviceDone) return;  // the key waits for a later poll
  if (!guestWaited && pollsSinceKey < kKeyPacePolls) return;  // still busy with the last one
  pollsSinceKey = 0;
  guestWaited = false;
  memory[kKeyboardStatus] |= kDeviceDone;
  const uint8_t code = hooks.getKey ? hooks.getKey() : 0;
  if (stopPending()) return;  // a quit key: the program ends, nothing is delivered
  memory[kKeyboardData] = code;
  noteHostActivity();
}

void reset(void*) {
  pollsSinceKey = kKeyPacePolls;
  memory[kKeyboardStatus] = 0;
  memory[kScreenStatus] = 0200;
  if (hooks.reset) hooks.reset();
}

}  // namespace

ConsoleHooks& consoleHooks() { return hooks; }

void attachConsoleDevice() {
  attachRegister(kKeyboardStatus);
  attachRegister(kKeyboardData, nullptr, readKeyboardData, writeWithDone);
  attachRegister(kScreenStatus, nullptr, nullptr, writeWithDone);
  attachRegister(kScreenData, nullptr, nullptr, writeScreenData);
  attachInterrupt(kVectorKeyboard, nullptr, keyboardRequesting);
  attachInterrupt(kVectorScreen, nullptr, screenRequesting);
  pollInterval = kKeyboardPollInterval;
  pollCountdown = attachCountdown(kKeyboardFirstPoll, kKeyboardPollInterval, nullptr, pollKeyboard);
  attachReset(nullptr, reset);
}

void noteGuestWaiting() { guestWaited = true; }

// Does not wait for done to clear, unlike the poll, so it replaces a character not yet read.
void deliverBreakCharacter() {
  memory[kKeyboardStatus] |= kDeviceDone;
  memory[kKeyboardData] = 003;
  noteHostActivity();
}

int keyboardCountdown() { return countdownLeft(pollCountdown); }

}  // namespace zq
