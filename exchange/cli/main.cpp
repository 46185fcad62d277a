// rt11: RT-11 volume images from the shell (see usageText for the commands).
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "dos_files.h"
#include "report.h"

namespace {

// A copy to the host writes beside its target until it is complete; a signal that ends
// rt11 in between takes that unfinished file away before the program goes.
extern "C" void endBySignal(int signal) {
  host::removeUnfinishedReplacements();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void handleSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, endBySignal);
  // A write past the file-size limit fails with EFBIG and takes the copy's failure path.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  handleSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const cli::Arguments parsed = cli::parseArguments(args);
  switch (parsed.action) {
    case cli::Arguments::Action::Help:
      std::fputs(cli::usageText().c_str(), stdout);
      return cli::kExitDone;
    case cli::Arguments::Action::Version:
      std::puts("rt11 " RT11_VERSION);
      return cli::kExitDone;
    case cli::Arguments::Action::Usage:
      return cli::usageError(parsed.error);
    case cli::Arguments::Action::Run:
      break;
  }
  int status = cli::kExitFailed;
  try {
    status = cli::runCommand(parsed.request);
  } catch (const std::bad_alloc&) {
    // A volume's listing or a copy the host has no memory for: one line, status 1.
    host::removeUnfinishedReplacements();
    std::fputs("rt11: not enough memory\n", stderr);
    return cli::kExitFailed;
  }
  if (std::fflush(stdout) != 0 && status == cli::kExitDone) {
    std::fputs("rt11: the output could not be written\n", stderr);
    return cli::kExitFailed;
  }
  return status;
}
