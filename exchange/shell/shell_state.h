// One kova: everything the shell holds while it runs. The console it draws on and the
// layout of the screen, the open dialog's box, the two panels with their listings and
// marks, the selected drive and format, the RT-11 volume over that drive, the copy
// buffer, and the command loop's own flags. main owns one and hands it to startShell;
// a test makes its own, so that nothing of one run reaches the next.
//
// Every part of the shell takes the state it acts on (or the piece of it it needs): there is
// no state of the process's own, and two shells live side by side without meeting.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console.h"
#include "dialogs.h"
#include "dos_side.h"
#include "image_lock.h"
#include "panels.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "screen_layout.h"
#include "volume.h"

namespace shell {

class ShellState {
 public:
  // Over `console` (nullptr: none yet; setShellConsole gives it one). No memory is taken
  // from the memory service but the volume's first segment buffer.
  explicit ShellState(term::Console* console = nullptr);
  // Gives back every memory block the state holds (listings, chunks, the copy buffer).
  ~ShellState();
  ShellState(const ShellState&) = delete;
  ShellState& operator=(const ShellState&) = delete;

  // The console, the screen and its windows.
  term::Console* console = nullptr;
  const ColourScheme* scheme = nullptr;
  ScreenLayout layout;
  VideoState video;
  DialogBox box;
  CoveredCells covered;

  // The panels, their listings and their marks.
  PanelState panels;
  DosListing dosListing;
  std::vector<uint8_t> marks[2];
  Rt11Listing rtListing;

  // The drive and format, the volume on it, and the buffers a copy moves data through.
  DiskSelection selection;
  SelectedDrive drive{selection};
  std::unique_ptr<volume::Volume> volume;
  // The directory as read, and the lock kova holds on the image while it writes.
  RtDirectoryAsRead rtAsRead;
  volume::ImageLock rtLock;
  TransferBuffer transfer;

  // Q's one warning that a deletion could not be written.
  bool quitWarned = false;
};

}  // namespace shell
