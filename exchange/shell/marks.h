// Marked entries of the panels, for commands that act on a group of files.
//
//   Ins     marks or unmarks the cursor entry and moves down
//   + / -   marks / unmarks every entry whose name fits a typed pattern (* and %)
//
// Only files can be marked: permanent RT-11 files, host files (no directories). The marks
// live here, one byte an entry; a panel's marks start all clear after each read of it.
// While any are set, the RT-11 status line (the bottom border of the DOS panel) counts the
// marked files and their blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

class ShellState;

constexpr uint8_t kMarkGlyph = 0xFB;  // √

// Clear marks for `count` entries of panel p; the pointer the panel draws from.
const uint8_t* freshMarks(ShellState& s, int p, int count);

bool markable(ShellState& s, int p, int index);
// The name a pattern is matched against: the RT-11 name without blanks ("SWAP.SYS"), the
// full host name.
std::string entryName(ShellState& s, int p, int index);

struct MarkTotals {
  int files = 0;
  uint64_t blocks = 0;
};
MarkTotals markTotals(ShellState& s, int p);
// The marked entries in listing order.
std::vector<int> markedEntries(ShellState& s, int p);
bool anyMarked(ShellState& s, int p);

// Ins on the active panel.
void toggleMark(ShellState& s, int p);
// Sets (mark) or clears the marks of the entries that fit the pattern (code page 866, as
// typed; host names are matched in code page 866 too, letters in either case); the number
// of entries it fits (0: nothing changed).
int markByPattern(ShellState& s, int p, const std::string& pattern, bool mark);
// + and -: asks for the pattern (proposing *.*, which the first character typed replaces),
// then marks or unmarks and redraws; a pattern that fits no file is told.
void markByPatternDialog(ShellState& s, int p, bool mark);
// Clears every mark of panel p and redraws it.
void clearMarks(ShellState& s, int p);

// The count of marked files and blocks: in the RT-11 status line, in the DOS panel's
// bottom border. False when nothing is marked (nothing drawn).
bool drawMarkSummary(ShellState& s, int p);

}  // namespace shell
