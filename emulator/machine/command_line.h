// zq's command line: options, then the device arguments (images, drive letters).
//
//   zq [--clock 50|60] [--trace FILE [--trace-from ADDR]] [--rk0 FILE ...] [--boot NAME]
//      [--batch [--idle-exit SECONDS] [--timeout SECONDS]] [RT11DEV ...]
//
// The device arguments are ZQ units 0, 1, ...; "--rk0 FILE" ... "--dy1 FILE" attach images
// to DEC's controllers (dec_units.h names them) and "--boot NAME" picks what boots: "zq" (ZQ
// unit 0 through zqboot.sav, the default when there are ZQ units) or a DEC unit (the default
// without ZQ units: the first DEC unit given).
// Options may stand anywhere before "--"; every argument after "--" is a device, also one
// that starts with "-". "--clock HZ" and "--clock=HZ" both work, and so on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dec_units.h"

namespace zq {

struct CommandLine {
  enum class Outcome {
    run,     // start the machine with the options and devices below
    help,    // print the usage on the standard output, exit status 0
    refused, // print `error` (if any) and the usage on the standard error, exit status 1
  };
  Outcome outcome = Outcome::run;
  std::string error;                  // one line with "\n", or empty
  int clockHz = 0;                    // 0: no line clock
  std::string tracePath;              // --trace: the instruction trace file, or empty
  std::optional<uint16_t> traceFrom;  // --trace-from: trace from the first arrival here
  bool batch = false;                 // --batch: no screen, keys from stdin, text to stdout
  double idleExitSeconds = 1.0;       // --idle-exit: the idle end of a headless run
  double timeoutSeconds = 0;          // --timeout: a headless run's limit, 0 for none
  std::vector<std::string> devices;  // ZQ units 0, 1, ...
  dec::DecSetup dec;                 // the DEC units and the boot
};

// The usage text (several lines, each ending in "\n").
extern const char kUsage[];

// Reads the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace zq
