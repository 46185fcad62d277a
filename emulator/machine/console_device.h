// The console's registers, DL11 layout: the keyboard (177560, 177562; interrupt 060) and
// the screen (177564, 177566; interrupt 064), and the keyboard poll that brings the host's
// keys in.
//
//   177560  RCSR  keyboard status   read: the word       write: stored
//   177562  RBUF  keyboard data     read: clears 200 of 177560 first, then the word
//                                   write: stored with 200 set
//   177564  XCSR  screen status     read: the word       write: stored with 200 set
//   177566  XBUF  screen data       read: the word (never changes)
//                                   write: value & 177 to putChar, not stored
//
// 200 of 177560 (DONE) with 100 (interrupt enable) requests 060; 100 of 177564 requests 064
// for as long as it is set (the screen is always ready). Both are levels. RESET leaves low
// byte 0 in 177560 and 200 in 177564.
//
// The keyboard poll, at service call 800 and then every 2000 calls while keys are waiting on
// the host: if a key is waiting and DONE is clear, DONE is set and getKey's code goes into the
// low byte of 177562; with DONE set the key waits for a later poll. A poll that finds no key
// waiting doubles the interval to the next one, up to kKeyboardPollLongest (16000) calls (64
// us at 250 million calls a second); one that finds a key makes it 2000 calls again. So a
// guest at work pays for few polls, and a key typed after a pause comes at most 16000 calls
// after the host has it.
//
// Keys that come faster than the guest handles them (a paste, a script) are paced: after a
// key, the next one goes in once the guest has waited for input with none queued for it
// (noteGuestWaiting, from the idle wait) or kKeyPacePolls polls later, whichever comes first.
// While keys of a paste are queued the poll alone sets the pace: a guest found waiting a few
// hundred calls after it took a key may wait for something else, and RT-11 SJ given the next
// key at once then reordered one now and then (about 1 in 10 pastes of 64 KiB). A guest whose interrupt
// routine takes every character into a ring of its own (RT-11) would otherwise find the ring
// full while its program is busy, and RT-11 SJ's terminal input goes astray then (COPY TT:
// of a long paste ran into its own buffer's text).
#pragma once

#include <cstdint>
#include <functional>

namespace zq {

constexpr uint16_t kKeyboardStatus = 0177560;
constexpr uint16_t kKeyboardData = 0177562;
constexpr uint16_t kScreenStatus = 0177564;
constexpr uint16_t kScreenData = 0177566;
constexpr uint16_t kVectorKeyboard = 0060;
constexpr uint16_t kVectorScreen = 0064;

constexpr uint16_t kDeviceDone = 0200;  // DONE / ready
constexpr uint16_t kDeviceInterruptEnable = 0100;

constexpr int kKeyboardFirstPoll = 800;
constexpr int kKeyboardPollInterval = 2000;
constexpr int kKeyboardPollLongest = 16000;
constexpr int kKeyPacePolls = 8;

// The host side of the console; every hook may be empty.
struct ConsoleHooks {
  // Is a key waiting on the host? Asked at every poll, also while DONE is set. Must be cheap
  // (no system call each time). Empty: never.
  std::function<bool()> keyWaiting;
  // consoleGetKey: one waiting key as the code for 177562. Called only after keyWaiting()
  // said yes and DONE was clear. It may end the program with requestStop(); the code is
  // then not stored. Empty: 0.
  std::function<uint8_t()> getKey;
  // consolePutChar: a guest write of 177566, with the value's low seven bits. Empty: dropped.
  std::function<void(uint8_t)> putChar;
  // The machine's reset (RESET, a start from ODT) as the terminal takes it. Empty: nothing.
  std::function<void()> reset;
};

ConsoleHooks& consoleHooks();

// Attaches the registers, the two interrupt lines (keyboard first), the keyboard poll and
// the reset to the processor's bus.
void attachConsoleDevice();

// The guest waits for input (the machine's idle wait): a waiting key may go in at the next
// poll.
void noteGuestWaiting();

// The break key's part in the keyboard: DONE set and 003 in the low byte of 177562,
// whether or not the guest read the previous character.
void deliverBreakCharacter();

// Service calls left until the next keyboard poll.
int keyboardCountdown();

}  // namespace zq
