// The register display of Ctrl-R and F9, and the break key.
#pragma once

namespace zq {

// Draws R0-R5, SP, PC and PS in white on blue at columns 69-79 of output window rows 1-9
// ("R0 = 000017"); the cursor and the colours are put back afterwards. The text stays until
// guest output overwrites it.
void showRegisters();

// SIGINT stands for the PC's break key. The signal handler only notes the key
// (noteBreak); the next device service call then runs breakHandler, which redraws the
// status line with the output window's cursor kept, and the processor puts 003 into the
// keyboard data register with DONE set.
void installBreakHandler();

// SIGXFSZ ignored: a guest write past the host's file-size limit fails (C set) instead of
// ending zq.
void ignoreFileSizeSignal();
void breakHandler();

}  // namespace zq
