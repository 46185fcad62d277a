// The start of zq: command line, screen layout, boot image, unit table, and the run of the
// instruction cycle up to the program's end.
//
//   screen line 1      status line, red on blue
//   screen lines 2-25  output window (rows 1-24), white on black: the guest's console and
//                      the program's own messages ("standard output")
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dec_controllers.h"
#include "screen.h"

namespace zq {

constexpr term::Rect kWholeScreen{1, 1, 80, 25};
constexpr term::Rect kOutputWindow{1, 2, 80, 25};
constexpr uint8_t kStatusAttribute = 0x14;  // red on blue

extern const char kStatusTitle[];  // columns 1-36
extern const char kStatusKeys[];   // columns 64-80

// Writes the 80 characters of the status line on screen line 1 (the whole screen must be
// the current window) and leaves white on black as the current colours.
void drawStatusLine();

// The program's standard output: text at the output window's cursor, "\n" as CR LF,
// UTF-8 shown in code page 866.
void printOutput(std::string_view utf8);

// Sends the program's standard output to `stream` instead of the output window (a headless
// run's messages go to the standard error); null: the output window again.
void setMessageStream(std::FILE* stream);

// Where zqboot.sav is looked for after the current directory: the directory of the zq
// executable, then ../share/pdp11kit from it (set by main; empty means nowhere else).
void setProgramDirectory(std::string directory);

// Fills memory from 000000 with up to 512 bytes of zqboot.sav. Reports a missing or
// unreadable file in the output window and carries on; a zqboot.sav that is not a regular
// file counts as missing.
void loadBootImage();

// Turns the device arguments into units 0, 1, ... (drive letters and image files). Every
// argument keeps its unit number: one that cannot be opened is an empty unit, and the
// message says why ("not found", "permission denied", "not a regular file"). An image its
// owner may not write is opened read-only ("read-only %s"), for root too. Nothing that is not
// a regular file is ever opened for blocking I/O.
void buildUnitTable(const std::vector<std::string>& arguments);

// The DEC controllers of the run (made by prepareEmulator for the DEC units it was given).
dec::DecControllers& decControllers();

// Everything before the first instruction: screen, processor state, boot image, units,
// machine hooks, processor entry state (PC 000000, PSW 000340, devices reset) and the break
// key's signal handler; `clockHz` 50 or 60 adds the line clock. `dec` adds DEC's
// controllers with their units; when it names a DEC unit to boot, that unit's controller
// reads its block 0 to 000000 instead of zqboot.sav being loaded, and R0 = the unit and R1 =
// the CSR (a failed read says so and leaves zeros: the guest halts). Tests run the processor
// from here themselves.
void prepareEmulator(const std::vector<std::string>& arguments, int clockHz = 0,
                     const dec::DecSetup& dec = {});

// The whole run of zq on an attached console: screen, boot image, units, processor.
// Returns the exit status (0 after Ctrl-X or F10, 1 after HALT answered with an extended
// key). The usage check is the caller's, since it comes before the terminal is touched.
int startEmulator(const std::vector<std::string>& arguments, int clockHz = 0,
                  const dec::DecSetup& dec = {});

// After a run: the units' images and the DEC controllers closed.
void closeMachine();

// The screen as text, one line per row with trailing blanks removed and trailing empty
// rows left out (what zq prints when it ends).
std::string screenText(const term::Screen& screen);

}  // namespace zq
