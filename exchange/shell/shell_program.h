// Start-up and the two ways out: quitShell (exit code 0) and fatalExit (14 or 15). Both
// restore the screen of the start, hand the terminal back and print the exit banner.
//
// The program ends through an exit handler: main's restores the terminal, prints the
// banner as UTF-8 and exits; tests install one that throws, to see the code.
#pragma once

#include <string>

#include "dialogs.h"

namespace shell {

class ShellState;

constexpr int kExitMemoryRefused = 15;
constexpr int kExitNotWorking = 14;

// Must not return.
using ExitHandler = void (*)(int exitCode);
void setExitHandler(ExitHandler handler);

struct ShellOptions {
  bool colour = true;  // the terminal shows colours
};

// Steps of start-up up to and including the splash window; does not enter the loop.
// Needs setShellConsole and the diskette image paths set.
void startShellScreen(ShellState& s, const ShellOptions& options);
// Makes `state` the active one, then startShellScreen and the command loop.
[[noreturn]] void startShell(ShellState& state, const ShellOptions& options);

// Writes a deletion not yet written first; when that fails it says so and returns (once).
void quitShell(ShellState& s);
// Shows the lines in a message window, waits for a key, restores the screen and ends.
[[noreturn]] void fatalExit(ShellState& s, const MessageList& lines, int exitCode);

// The seven banner lines, UTF-8, each followed by "\n".
std::string exitBanner();
// Writes exitBanner to the standard output.
void printExitBanner();

}  // namespace shell
