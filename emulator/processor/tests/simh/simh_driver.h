// Drives SIMH's PDP-11 simulator (the command `pdp11`) as an outside reference: runs one
// script of simulator commands in a child process and parses what the `examine` commands
// printed.
//
// A script is a list of commands such as "deposit 1000 012700", "step 20000", "examine R0";
// runScript adds the final "quit" itself. Output of interest looks like
//     @@case 17                           (from "echo @@case 17")
//     HALT instruction, PC: 001006 (HALT) (why the simulator stopped)
//     R0:	000123                          (examine R0)
//     2000:	177777                        (examine 2000-2177, one line per word)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhcheck {

// The path of `pdp11` found on PATH, or nothing when it is not installed.
std::optional<std::string> findSimulator();

struct ScriptRun {
  bool started = false;      // the simulator could be started at all
  int exitStatus = -1;       // its exit status (-1 when it died of a signal)
  std::string output;        // everything it wrote to its standard output and error
  double seconds = 0;        // wall-clock time from start to exit
  double cpuSeconds = 0;     // processor time (user and system) the simulator used
};

// Writes `commands` (one a line, "quit" appended) to a temporary file and runs
// `simulator file` with the standard input from /dev/null.
ScriptRun runScript(const std::string& simulator, const std::vector<std::string>& commands);

// The same, with the simulator running in the background until finish() (or the
// destructor) waits for it, so that the caller can work meanwhile.
class BackgroundScript {
 public:
  BackgroundScript(const std::string& simulator, const std::vector<std::string>& commands);
  ~BackgroundScript();
  BackgroundScript(const BackgroundScript&) = delete;
  BackgroundScript& operator=(const BackgroundScript&) = delete;
  ScriptRun finish();

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  pid_t child_ = -1;
  std::chrono::steady_clock::time_point started_;
};

// What the simulator printed for one case of a batch.
struct CaseOutput {
  std::string stop;                             // the stop message ("HALT instruction, ...")
  std::map<std::string, uint16_t> registers;    // "R0".."R5", "SP", "PC", "PSW"
  std::map<uint16_t, uint16_t> words;           // memory words examined, by address
  std::vector<std::string> unexpected;          // any other non-empty line (errors)
};

// The marker line the batch uses before each case: "@@case N".
std::string caseMarker(int number);

// Splits the output of a batch at the markers; the result maps each case number to what
// followed its marker. Lines before the first marker are ignored.
std::map<int, CaseOutput> parseBatchOutput(std::string_view output);

}  // namespace simhcheck
