// rt11: RT-11 volume images from the shell (see usageText for the commands).
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "report.h"

int main(int argc, char** argv) {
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
  const int status = cli::runCommand(parsed.request);
  if (std::fflush(stdout) != 0 && status == cli::kExitDone) {
    std::fputs("rt11: the output could not be written\n", stderr);
    return cli::kExitFailed;
  }
  return status;
}
