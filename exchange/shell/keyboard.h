// The keyboard as the shell's dialogs use it, and the small line editor that stands in for
// the DOS buffered input and for reading a typed number.
//
// Ctrl-C and Ctrl-Break arrive as ordinary keys (the terminal is in raw mode); the line
// editor ignores them, like every other key without a printable character.
#pragma once

#include <cstdint>
#include <string>

#include "keys.h"

namespace shell {

class ShellState;

// Takes and drops every key that is waiting (typed ahead while something ran).
void dropWaitingKeys(ShellState& s);
// Waits for the next key and takes it; Key::shifts is the shift state read right after.
term::Key takeKey(ShellState& s);

// Reads a line of at most `maxChars` characters at the cursor of the current window, with
// echo: printable keys (code page 866, 20h and up) are added while there is room,
// Backspace removes the last one, Enter ends. Returns the text without the Enter.
std::string readLine(ShellState& s, int maxChars);

// How the line editor treats the text it starts with: kept and added to (a name to
// change), or a proposal that the first character typed replaces, as a mark pattern is
// in mc and FAR; Backspace, Delete, the arrows, Home and End edit the proposal instead.
enum class EditStart { kKeep, kProposal };

// The line editor over a line that starts as `text` (shown at the cursor first, the
// cursor after it): printable keys go in at the cursor while there is room (a bell when
// full), Backspace removes the character before the cursor, Delete the one under it, Left,
// Right, Home and End move; Enter ends (true, the line in `text`), Esc gives up (false).
bool editLine(ShellState& s, std::string& text, int maxChars, EditStart start = EditStart::kKeep);

// Reads an unsigned decimal number at the cursor with echo: digits (at most `maxDigits`
// of them after any leading zeros, at most 12 in all, and never a value above 65535),
// Backspace, Enter ends. A line without digits gives 0.
uint16_t readNumber(ShellState& s, int maxDigits = 5);

}  // namespace shell
