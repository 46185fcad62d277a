#include "command_line.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace zq {

const char kUsage[] =
    "ZQ: Usage: ZQ [--clock 50|60] [--trace FILE [--trace-from ADDR]] RT11DEV [...]\n"
    "       ZQ [--clock 50|60] --rk0 FILE [--rk1 FILE ...] [--boot NAME] [RT11DEV ...]\n"
    "       ZQ --batch [--idle-exit SECONDS] [--timeout SECONDS] [options] RT11DEV [...]\n"
    "  --clock HZ         the LSI-11 line clock at 50 or 60 ticks a second (none without it)\n"
    "  --trace FILE       a line in FILE for every instruction executed: its address, word\n"
    "                     and text, the registers and the PSW after it\n"
    "  --trace-from ADDR  begin the trace when PC first reaches ADDR (octal)\n"
    "  --rk0 FILE ... --rk7 FILE   an RK05 disk on DEC's RK11 (RT-11's RK0: ... RK7:)\n"
    "  --dl0 FILE ... --dl3 FILE   an RL01 or RL02 disk on the RL11 (DL0: ... DL3:)\n"
    "  --dx0 FILE, --dx1 FILE      an RX01 diskette on the RX11 (DX0:, DX1:)\n"
    "  --dy0 FILE, --dy1 FILE      an RX02 diskette on the RX211 (DY0:, DY1:; not with DX)\n"
    "  --boot NAME        boot zq (ZQ unit 0, the default with RT11DEVs) or a DEC unit\n"
    "                     (rk0, dl0, dx0, dy0 ...; the default: the first one given)\n"
    "                     DEC images are SIMH's disk images, write-locked if read-only\n"
    "  --batch            no screen (also whenever standard input is not a terminal):\n"
    "                     keys from standard input as the guest takes them (LF as CR,\n"
    "                     Cyrillic as KOI-7 with SO and SI), the console's text on\n"
    "                     standard output as UTF-8 lines. Exit status 0 once standard\n"
    "                     input has ended and the guest has waited for a key for 1 s,\n"
    "                     3 at a HALT (its message on standard error), 124 at --timeout\n"
    "  --idle-exit SECONDS  how long the guest waits for a key before the end (1)\n"
    "  --timeout SECONDS  end a headless run after this long, exit status 124\n"
    "  --help             this text\n"
    "  --                 every argument after it is a device\n"
    "Running the RT-11 volumes you have (SIMH's disk images, as they are):\n"
    "  zq --clock 60 --rk0 rt11.rk05      an RK05 on the RK11\n"
    "  zq --clock 60 --dl0 rt11.rl02      an RL01 or RL02 on the RL11\n"
    "  zq --clock 60 --dx0 rt11.rx01      an RX01 diskette on the RX11\n"
    "  zq --clock 60 --dy0 rt11.rx02      an RX02 diskette on the RX211\n"
    "  (RT-11 V4.00C SJ and FB seen booting; the guest sees an LSI-11 with 56 KiB, the\n"
    "  console, the clock with --clock, the printer and the controllers of the units given)\n";

namespace {

// Compares the text itself, so "050" or "60 " is refused and clockHz keeps its old value.
bool parseClock(std::string_view value, CommandLine& line) {
  if (value == "50" || value == "60") {
    line.clockHz = value == "50" ? 50 : 60;
    return true;
  }
  line.outcome = CommandLine::Outcome::refused;
  line.error = "zq: --clock takes 50 or 60, not \"" + std::string(value) + "\"\n";
  return false;
}

bool parseTraceFrom(std::string_view value, CommandLine& line) {
  unsigned address = 0;
  bool octal = !value.empty() && value.size() <= 6;
  for (char c : value) {
    if (c < '0' || c > '7') octal = false;
    address = address * 8 + unsigned(c - '0');
  }
  // Instructions lie at even addresses: an odd one would never start the trace.
  if (octal && address <= 0177777 && address % 2 == 0) {
    line.traceFrom = uint16_t(address);
    return true;
  }
  line.outcome = CommandLine::Outcome::refused;
  line.error = "zq: --trace-from takes an even octal address 0-177776, not \"" + std::string(value) + "\"\n";
  return false;
}

bool parseTracePath(std::string_view value, CommandLine& line) {
  // An empty path stands for no trace at all, so "--trace=" must be refused rather than stored.
  if (!value.empty()) {
    line.tracePath = std::string(value);
    return true;
  }
  line.outcome = CommandLine::Outcome::refused;
  line.error = "zq: --trace needs a file name\n";
  return false;
}

// A positive number of seconds (decimals allowed) for --idle-exit and --timeout.
bool parseSeconds(const std::string& option, std::string_view value, double& seconds,
                  CommandLine& line) {
  const std::string text(value);
  char* end = nullptr;
  const double parsed = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  const bool digitsOnly = text.find_first_not_of("0123456789.") == std::string::npos;
  if (!text.empty() && digitsOnly && end && *end == '\0' && parsed > 0 && parsed <= 1e6) {
    seconds = parsed;
    return true;
  }
  line.outcome = CommandLine::Outcome::refused;
  line.error = "zq: " + option + " takes a number of seconds, not \"" + text + "\"\n";
  return false;
}

// "--rk0" (value in the next argument) or "--rk0=FILE".
struct DecOption {
  dec::DecUnitName name;
  std::optional<std::string> value;
};

std::optional<DecOption> decOption(const std::string& argument) {
  if (argument.size() < 5 || argument.compare(0, 2, "--") != 0) return std::nullopt;
  const std::optional<dec::DecUnitName> name = dec::parseDecUnitName(std::string_view(argument).substr(2, 3));
  if (!name) return std::nullopt;
  if (argument.size() == 5) return DecOption{*name, std::nullopt};
  if (argument[5] != '=') return std::nullopt;
  return DecOption{*name, argument.substr(6)};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string bootOption;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      line.devices.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      line.outcome = CommandLine::Outcome::help;
      return line;
    } else if (argument == "--clock") {
      if (i + 1 == arguments.size()) {
        line.outcome = CommandLine::Outcome::refused;
        line.error = "zq: --clock needs a value, 50 or 60\n";
        return line;
      }
      if (!parseClock(arguments[++i], line)) return line;
    } else if (argument.rfind("--clock=", 0) == 0) {
      if (!parseClock(std::string_view(argument).substr(8), line)) return line;
    } else if (argument == "--batch") {
      line.batch = true;
    } else if (argument == "--idle-exit" || argument == "--timeout") {
      if (i + 1 == arguments.size()) {
        line.outcome = CommandLine::Outcome::refused;
        line.error = "zq: " + argument + " needs a value\n";
        return line;
      }
      double& seconds = argument == "--timeout" ? line.timeoutSeconds : line.idleExitSeconds;
      if (!parseSeconds(argument, arguments[++i], seconds, line)) return line;
    } else if (argument.rfind("--idle-exit=", 0) == 0) {
      if (!parseSeconds("--idle-exit", std::string_view(argument).substr(12), line.idleExitSeconds, line))
        return line;
    } else if (argument.rfind("--timeout=", 0) == 0) {
      if (!parseSeconds("--timeout", std::string_view(argument).substr(10), line.timeoutSeconds, line))
        return line;
    } else if (argument == "--trace" || argument == "--trace-from") {
      if (i + 1 == arguments.size()) {
        line.outcome = CommandLine::Outcome::refused;
        line.error = "zq: " + argument + " needs a value\n";
        return line;
      }
      const std::string& value = arguments[++i];
      if (!(argument == "--trace" ? parseTracePath(value, line) : parseTraceFrom(value, line)))
        return line;
    } else if (argument == "--boot" || argument.rfind("--boot=", 0) == 0) {
      if (argument == "--boot" && i + 1 < arguments.size()) bootOption = arguments[++i];
      else if (argument != "--boot") bootOption = argument.substr(7);
      if (bootOption.empty()) {
        line.outcome = CommandLine::Outcome::refused;
        line.error = "zq: --boot needs a unit name (zq, rk0, dl0, dx0, dy0 ...)\n";
        return line;
      }
    } else if (const std::optional<DecOption> dec = decOption(argument)) {
      if (!dec->value && i + 1 == arguments.size()) {
        line.outcome = CommandLine::Outcome::refused;
        line.error = "zq: " + argument + " needs a file name\n";
        return line;
      }
      std::string path = dec->value ? *dec->value : arguments[++i];
      if (path.empty()) {
        line.outcome = CommandLine::Outcome::refused;
        line.error = "zq: --" + dec::decUnitName(dec->name) + " needs a file name\n";
        return line;
      }
      line.dec.units.push_back({dec->name, std::move(path)});
    } else if (argument.rfind("--trace=", 0) == 0) {
      if (!parseTracePath(std::string_view(argument).substr(8), line)) return line;
    } else if (argument.rfind("--trace-from=", 0) == 0) {
      if (!parseTraceFrom(std::string_view(argument).substr(13), line)) return line;
    } else {
      line.outcome = CommandLine::Outcome::refused;
      line.error = "zq: unknown option " + argument + "\n";
      return line;
    }
  }
  if (line.traceFrom && line.tracePath.empty()) {
    line.outcome = CommandLine::Outcome::refused;
    line.error = "zq: --trace-from needs --trace FILE\n";
    return line;
  }
  std::string error = dec::checkDecUnits(line.dec.units);
  if (error.empty()) error = dec::chooseBoot(bootOption, !line.devices.empty(), line.dec);
  if (!error.empty()) {
    line.outcome = CommandLine::Outcome::refused;
    line.error = error;
    return line;
  }
  if (line.devices.empty() && line.dec.units.empty()) line.outcome = CommandLine::Outcome::refused;
  return line;
}

}  // namespace zq
