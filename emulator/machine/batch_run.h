// zq without the screen (`zq --batch`, and any run whose standard input is not a terminal),
// so that RT-11's own tools serve in scripts:
//
//   printf 'DIR\r' | zq --batch --clock 60 sys.dsk > listing.txt
//
// Keys come from the standard input as the guest takes them: each code is put into the
// keyboard register once the guest has read the one before (batch_keys.h). The console's
// output goes to the standard output as UTF-8 text (batch_text.h), written out at every line
// end and whenever the guest waits; zq's own messages go to the standard error.
//
// The run ends with
//   0    when the standard input has ended, every key has been taken, and the guest has
//        waited for a key for `idleExitSeconds` with nothing shown, printed or moved on disk;
//   3    at a HALT, after "Halt at PC %06o" on the standard error;
//   124  after `timeoutSeconds` (0: never), after "zq: timed out after %g s" on the
//        standard error.
// The break key is not the guest's here: SIGINT ends zq as it ends any program.
#pragma once

#include <string>
#include <vector>

#include "dec_controllers.h"

namespace zq {

struct BatchOptions {
  std::vector<std::string> devices;
  int clockHz = 0;
  dec::DecSetup dec;
  double idleExitSeconds = 1.0;
  double timeoutSeconds = 0;
};

// The whole headless run: start-up, boot, the guest's run; returns the exit status.
int runBatch(const BatchOptions& options);

}  // namespace zq
