// zq: the PDP-11 emulator on the terminal.
//
//   zq [options] RT11DEV [...]         each device an RT-11 volume image file (or a drive
//                                      letter A:); command_line.h has the options
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "batch_run.h"
#include "command_line.h"
#include "host_console.h"
#include "instruction_trace.h"
#include "start_up.h"
#include "terminal_console.h"

namespace {

// The directory of the running executable, where zqboot.sav is looked for second.
std::string executableDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, size_t(n));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

}  // namespace

int run(int argc, char** argv);

// Memory the host refuses is one line and status 1, never an abort (the console object
// gives the terminal back as the exception leaves it).
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zq: not enough memory\n", stderr);
    return 1;
  }
}

int run(int argc, char** argv) {
  const zq::CommandLine line = zq::parseCommandLine({argv + 1, argv + argc});
  if (line.outcome == zq::CommandLine::Outcome::help) {
    std::fputs(zq::kUsage, stdout);
    return 0;
  }
  if (line.outcome == zq::CommandLine::Outcome::refused) {
    std::fputs(line.error.c_str(), stderr);
    std::fputs(zq::kUsage, stderr);
    return 1;
  }
  if (!line.tracePath.empty()) {
    // The files the trace may never take the place of.
    std::vector<std::string> zqFiles = line.devices;
    for (const auto& unit : line.dec.units) zqFiles.push_back(unit.path);
    zqFiles.push_back("zqboot.sav");
    zqFiles.push_back(executableDirectory() + "/zqboot.sav");
    zqFiles.push_back("zq.prn");
    std::string error;
    if (!zq::openInstructionTrace(line.tracePath, line.traceFrom, error, zqFiles)) {
      std::fputs(error.c_str(), stderr);
      return 1;
    }
  }
  zq::setProgramDirectory(executableDirectory());
  if (line.batch || !isatty(STDIN_FILENO)) {
    const int status = zq::runBatch({.devices = line.devices,
                                     .clockHz = line.clockHz,
                                     .dec = line.dec,
                                     .idleExitSeconds = line.idleExitSeconds,
                                     .timeoutSeconds = line.timeoutSeconds});
    std::fputs(zq::instructionTraceError().c_str(), stderr);
    return status;
  }

  auto console = term::TerminalConsole::openOrExit(
      {.program = "zq", .rows = 25, .input = term::InputMode::kBreakSignal});
  zq::attachConsole(console.get());
  zq::setKeyboardThrottle(true);
  const int status = zq::startEmulator(line.devices, line.clockHz, line.dec);
  const std::string lastScreen = zq::screenText(console->screen());
  console->close();  // the terminal is back as it was
  zq::attachConsole(nullptr);
  std::fputs(lastScreen.c_str(), stdout);
  std::fputs(zq::instructionTraceError().c_str(), stderr);
  return status;
}
