// The file transfer: F5 copies the file under the cursor of the active panel to the other
// side, F7 on the RT-11 panel enters a file for blocks already on the diskette. Data moves
// in whole 512-byte blocks through the volume library's TransferBuffer, in runs of as many
// blocks as it holds; the host file is read and written one block at a time.
//
// Every failure is shown in a message window of lines of transferMessages():
//   0-1 cannot create   2 cannot open   3 no room   4-5 host write   6-7 host read
//   8-9 RT-11 read      10-11 RT-11 write   12 directory write   13-14 cannot close
#pragma once

#include "dialogs.h"

namespace shell {

class ShellState;

// The fifteen lines, by position, in code page 866.
const MessageList& transferMessages();

// What one copy came to. Every value but kCopyDone and kCopyDeclined has shown its message.
enum CopyResult : int {
  kCopyDone = 0,
  kCopyDeclined,          // the overwrite question was answered no: nothing changed
  kCopyCannotCreate,      // lines 0-1: the host file cannot be created
  kCopyCannotOpen,        // line 2: the host file cannot be opened (or is a directory)
  kCopyNoRoom,            // line 3: the diskette has no room, or the host disk is full
  kCopyHostWriteError,    // lines 4-5
  kCopyHostReadError,     // lines 6-7: blocks so far are on the diskette, nothing entered
  kCopyRt11ReadError,     // lines 8-9
  kCopyRt11WriteError,    // lines 10-11: nothing entered, an old file of the name stays
  kCopyDirectoryError,    // line 12: the directory was not written
  kCopyCloseError,        // lines 13-14
  kCopyNoMemory,          // "мало памяти!": the transfer buffer could not be had
  kCopyStopped,           // Esc to a group's overwrite question: nothing changed, the group ends
};

// Shows the message of a result (the host's reason under it where it gave one); nothing
// for kCopyDone, kCopyDeclined and kCopyStopped. The viewer reports a file it cannot open
// with it too.
CopyResult showCopyMessage(ShellState& s, CopyResult result);

// The overwrite answer a group copy to RT-11 carries from file to file: asked for each
// file that meets an RT-11 file of its name until the user answers for all of them.
enum class GroupOverwrite : uint8_t { kAsk, kAll, kNone };

// F5: copies the entry under the cursor of the active panel, then reads the target panel
// again and redraws both panels. Nothing when the active panel is empty.
void copyFile(ShellState& s);

// RT-11 panel entry i into a host file of its name in the current directory. An existing
// host file of that name is replaced without a question, but only once every block has
// been written; after a failure it stays as it was (a new file keeps the blocks copied).
// The host file is dated with the RT-11 date. The TransferBuffer must be held.
CopyResult copyToDos(ShellState& s, int index);
// DOS panel entry i onto the RT-11 diskette under the name the RT-11 name rules make of
// its host name (the first six characters of the base and three of the type, upper case,
// other characters as blanks), dated with the host file's date. Asks before replacing an
// RT-11 file of that name. A failed diskette write enters nothing. The TransferBuffer must
// be held, and the RT-11 directory read. In a group (`group` not null) the question also
// takes A (this and every later one), S (none from here on) and Esc (stop the group).
CopyResult copyToRt11(ShellState& s, int index, GroupOverwrite* group = nullptr);

// Before copies from the active panel: copies from the DOS panel go into the RT-11
// directory held in memory, which is read here if it has not been. False when it could not
// be read (the panel has said why).
bool rtDirectoryReadForCopies(ShellState& s);
// After copies from the active panel: the panel they went to is read again, and both
// panels are redrawn.
void showCopies(ShellState& s);

// F7 on the RT-11 panel: 0 when an entry was written (the caller reads the RT-11 panel
// again), 1 otherwise.
int enterFileDialog(ShellState& s);

}  // namespace shell
