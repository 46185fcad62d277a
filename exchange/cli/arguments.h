// The command line of rt11: which command, which image, its operands and options.
//
//   rt11 COMMAND IMAGE [OPERAND...] [OPTION...]      options anywhere after the program name,
//   rt11 --help | --version                          "--" ends them
//
// Parsing is a pure function; the program turns a usage error into exit status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class Command {
  List, Get, Put, Remove, Init, Info, Check,
  Mount, Cat, Move, Protect, Unprotect, Squeeze, Date, Boot,
};

struct Request {
  Command command = Command::List;
  std::string image;
  std::vector<std::string> operands;  // patterns (ls, get, rm), host files (put), a folder (mount)
  std::optional<int> format;  // --format: a volume::FormatCode; else the image's size decides
  bool full = false;       // ls --full
  bool machine = false;    // ls --machine
  bool lower = false;      // get --lower
  std::string outputDir;   // get -o DIR ("" the current directory)
  std::optional<long> blocks;  // init --blocks N
  bool force = false;      // init --force
  bool wait = false;       // --wait: wait while another program holds the image
  uint16_t date = 0;       // date --date YYYY-MM-DD, as an RT-11 date word
  std::string monitor;     // boot --monitor NAME.SYS ("" to choose)
  std::string device;      // boot --device DX|DY|DL|RK|ZQ ("" from the format)
  bool readOnly = false;   // mount --read-only
  bool foreground = false; // mount -f
};

struct Arguments {
  enum class Action { Run, Help, Version, Usage } action = Action::Usage;
  Request request;
  std::string error;  // for Usage: what is wrong, one line without the program name
};

// `args` are the words after the program name.
Arguments parseArguments(std::span<const std::string> args);

// "2026-12-31" as an RT-11 date word (years 1972-2099), or nothing.
std::optional<uint16_t> parseDate(std::string_view text);

// The text --help prints.
std::string usageText();

// Blocks an initialised volume may have: the boot and home blocks, the four directory
// segments a small volume gets and one block of file area at least; a 16-bit block count
// at most.
constexpr long kMinVolumeBlocks = 15;
constexpr long kMaxVolumeBlocks = 65535;

}  // namespace cli
