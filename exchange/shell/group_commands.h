// F5 and F8 over the marked files of the active panel (the cursor file when none is
// marked): one question for the group, then file by file in listing order.
//
//   copy    a window names the file being copied; Esc between two files stops; the first
//           failure shows its message and stops. Every file copied before stays whole
//           (the copy rules of each single copy hold for each file).
//   delete  RT-11: the files leave the directory in memory, as one F8 does; host: file by
//           file, a file that will not go shows its name and stops.
//
// The marks are cleared afterwards, and the panels read again as after a single command.
#pragma once

namespace shell {

class ShellState;

void copyCommand(ShellState& s);
void deleteCommand(ShellState& s);

}  // namespace shell
