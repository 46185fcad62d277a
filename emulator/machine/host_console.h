// The host side of the emulated console: the terminal's Screen (status line and output
// window) and the PC-style keyboard service that consoleGetKey, HALT and the idle wait use.
//
// The keyboard works as the PC BIOS does for a program reading it byte by byte: an
// ordinary key yields its character code; an extended key (function, cursor and editing
// keys, Alt combinations) yields 0 and, on the next read, its scan code.
#pragma once

#include <cstdint>

#include "console.h"
#include "screen.h"

namespace zq {

// The console in use (the terminal in zq, a HeadlessConsole in tests). Must be attached
// before anything below is called. Attaching resets the keyboard's pending scan code.
void attachConsole(term::Console* console);
term::Console& hostConsole();
term::Screen& hostScreen();

// With throttling on (zq under a real terminal), hostKeyWaiting asks the console at most
// once every few milliseconds, reading the coarse monotonic clock (no system call) in
// between, and shows the screen at most about 50 times a second. Off (the default, and in
// tests) every call asks the console.
void setKeyboardThrottle(bool on);

// Is a key code waiting? True while the scan code of an extended key is still to be read.
bool hostKeyWaiting();
// Has the keyboard taken keys from the terminal that are not read yet? (No terminal check.)
bool hostKeyQueued();
// The next key code, waiting for a key if none is there (the screen is shown first).
uint8_t hostReadKeyCode();
// The scan code of the key whose code hostReadKeyCode returned last (the PC's AH beside AL):
// it tells the keypad's digits, point, minus, plus and Enter from the main keys.
uint8_t hostLastScan();
// Makes the next hostKeyWaiting ask the console even when throttled (after an idle wait
// that saw input arrive).
void forceKeyboardCheck();

}  // namespace zq
