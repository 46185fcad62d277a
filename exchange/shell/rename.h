// F6: renames the entry under the cursor of the active panel.
//
//   RT-11  a name by the RT-11 rules (up to six letters or digits, a full stop and up to
//          three); a name the directory holds already is refused; the directory is written
//          at once, and when that write fails the old name stays on the diskette.
//   host   within the current directory, a file or a directory, never over an existing
//          entry.
#pragma once

namespace shell {

class ShellState;

void renameCommand(ShellState& s);

}  // namespace shell
