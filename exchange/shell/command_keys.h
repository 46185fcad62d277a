// The command loop's body: one key, one command on the active panel. Keys are told apart by
// scan code alone, so every command works with any shift key held and in any layout;
// only Enter looks at the shift state.
#pragma once

namespace shell {

class ShellState;

// Drops keys typed ahead, waits for one key and carries out its command on `state`.
void dispatchKey(ShellState& state);
// dispatchKey for ever; only quitShell and fatalExit end it.
[[noreturn]] void commandLoop(ShellState& state);
// When kova is ended (a signal, the terminal gone) while it waits for a command key, or in
// the help window or the viewer: a deletion the RT-11 panel shows is written to the
// diskette first. Elsewhere (in a dialog, amid a command) it does nothing, as the
// directory may then be half-way through a change.
void writeDeletionBeforeEnding();

// The commands of the key table that are flows of their own.
void switchPanels(ShellState& s);     // Tab
void readAgain(ShellState& s);        // R
void deleteRtFile(ShellState& s);     // F8 on the RT-11 panel
void diskMenu(ShellState& s);         // F4
int chooseDiskFormat(ShellState& s);  // 0 chosen (and selected), 1 cancelled
void formatCommand(ShellState& s);    // F9
void initCommand(ShellState& s);      // F10

}  // namespace shell
