/*
 * Paints the registers over the guest's output and turns SIGINT into a noted break; the screen
 * work waits for breakHandler, outside the signal.
 */
#include "register_display.h"

#include <csignal>
#include <cstdio>

#include "host_console.h"
#include "processor.h"
#include "start_up.h"

namespace zq {

namespace {

constexpr uint8_t kRegisterAttribute = 0x17;  // white on blue

void onInterruptSignal(int) { noteBreak(); }

}  // namespace

void showRegisters() {
  static const char* const names[9] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC", "PS"};
  term::Screen& s = hostScreen();
  const int x = s.whereX(), y = s.whereY();
  const uint8_t attribute = s.attribute();
  s.setAttribute(kRegisterAttribute);
  for (int i = 0; i < 9; ++i) {
    const unsigned value = i < 8 ? cpu.registers[i] : psw();
    char text[16];
    std::snprintf(text, sizeof text, "%s = %06o", names[i], value);
    // Each text is 11 characters, "R0 = " and six digits, so it ends in column 79.
    s.gotoXY(69, i + 1);
    s.putText(text);
  }
  s.setAttribute(attribute);
  s.gotoXY(x, y);
}

void installBreakHandler() {
  struct sigaction action {};
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes an interrupted read, but poll and select still return early with EINTR.
  action.sa_flags = SA_RESTART;  // the handler stays installed (no SA_RESETHAND)
  sigaction(SIGINT, &action, nullptr);
}

void ignoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void breakHandler() {
  term::Screen& s = hostScreen();
  // These are window coordinates, so they are taken before window() switches and used once
  // kOutputWindow is back.
  const int x = s.whereX(), y = s.whereY();
  s.window(kWholeScreen);
  drawStatusLine();
  s.window(kOutputWindow);
  s.gotoXY(x, y);
}

}  // namespace zq
