// Formatting with its progress drawn into the current window of the console's screen (the
// shell opens the " ФОРМАТИРОВАНИЕ ДИСКЕТЫ " window first):
//
//   row 2:  "cylinder" at column 2, "head" at column 12
//   row 3:  the running cylinder (column 2) and head (column 12); a track that failed
//           three times adds " -- bad" and moves the count one row down
//
// Esc (011Bh) waiting before a cylinder stops the run; other keys are discarded.
#pragma once

#include "console.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "format.h"

namespace shell {

class FormatWindow final : public volume::FormatProgress {
 public:
  // Clears the window and writes the headings.
  explicit FormatWindow(term::Console& console);

  bool stopRequested() override;
  void cylinderStarted(int cylinder) override;
  void trackStarted(int head) override;
  void trackBad() override;
  void cylinderDone() override;

 private:
  term::Console& console_;
};

// formatDiskette with the window's drawing: 0 done, 1 stopped with Esc, 2 the
// image could not be made.
int formatWithWindow(DiskSelection& sel, int formatCode, int drive, term::Console& console);

}  // namespace shell
