#include "arguments.h"

#include <charconv>

#include "directory_values.h"
#include "formats.h"

namespace cli {
namespace {

// Options a command takes, as bits.
enum OptionBit : unsigned {
  kOptFull = 1u << 0,
  kOptLower = 1u << 1,
  kOptOutput = 1u << 2,
  kOptBlocks = 1u << 3,
  kOptForce = 1u << 4,
  kOptMachine = 1u << 5,
  kOptDate = 1u << 6,
  kOptMonitor = 1u << 7,
  kOptDevice = 1u << 8,
  kOptReadOnly = 1u << 9,
  kOptForeground = 1u << 10,
};

// Options a command cannot go without.
constexpr unsigned kRequired[] = {kOptDate};

struct CommandRow {
  const char* name;
  Command command;
  int minOperands;
  int maxOperands;  // -1: any number
  unsigned options;
  // Read only when there are fewer operands than minOperands, so rows with a minimum of 0 leave it
  // empty.
  const char* missing;  // what a missing operand is called
};

constexpr CommandRow kCommands[] = {
    {"ls", Command::List, 0, -1, kOptFull | kOptMachine, ""},
    {"get", Command::Get, 1, -1, kOptLower | kOptOutput, "a file pattern"},
    {"put", Command::Put, 1, -1, 0, "a host file"},
    {"rm", Command::Remove, 1, -1, 0, "a file pattern"},
    {"init", Command::Init, 0, 0, kOptBlocks | kOptForce, ""},
    {"info", Command::Info, 0, 0, 0, ""},
    {"check", Command::Check, 0, 0, 0, ""},
    {"mount", Command::Mount, 1, 1, kOptReadOnly | kOptForeground, "a folder to mount it on"},
    {"cat", Command::Cat, 1, 1, 0, "a file name"},
    {"mv", Command::Move, 2, 2, 0, "two names, the old and the new"},
    {"protect", Command::Protect, 1, -1, 0, "a file pattern"},
    {"unprotect", Command::Unprotect, 1, -1, 0, "a file pattern"},
    {"squeeze", Command::Squeeze, 0, 0, 0, ""},
    {"date", Command::Date, 1, -1, kOptDate, "a file pattern"},
    {"boot", Command::Boot, 0, 0, kOptMonitor | kOptDevice, ""},
};

const char* optionName(unsigned bit) {
  switch (bit) {
    case kOptFull: return "--full";
    case kOptLower: return "--lower";
    case kOptOutput: return "-o";
    case kOptBlocks: return "--blocks";
    case kOptForce: return "--force";
    case kOptMachine: return "--machine";
    case kOptDate: return "--date";
    case kOptMonitor: return "--monitor";
    case kOptDevice: return "--device";
    case kOptReadOnly: return "--read-only";
    case kOptForeground: return "-f";
  }
  return "?";
}

Arguments usage(std::string error) {
  Arguments a;
  a.action = Arguments::Action::Usage;
  a.error = std::move(error);
  return a;
}

// The whole text must be one decimal number: "800" gives 800, while "", "800x", " 800", "+800" and
// a number too large for long give nothing. A minus sign is accepted here, and the caller's range
// check refuses the negative value.
std::optional<long> parseBlockCount(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<uint16_t> parseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](size_t at, size_t length) -> int {
    int value = 0;
    for (size_t k = at; k < at + length; ++k) {
      if (text[k] < '0' || text[k] > '9') return -1;
      value = value * 10 + (text[k] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1972 || year > 2099 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return volume::makeRt11Date(year, month, day);
}

Arguments parseArguments(std::span<const std::string> args) {
  Arguments out;
  Request& r = out.request;
  const CommandRow* row = nullptr;
  std::vector<std::string> words;  // the command's image and operands
  unsigned given = 0;              // options seen, for the check against the command
  bool optionsEnded = false;

  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    std::string_view option = arg;
    std::string_view inlineValue;
    bool hasInlineValue = false;
    if (!optionsEnded && option.starts_with("--")) {
      if (size_t eq = option.find('='); eq != std::string_view::npos) {
        inlineValue = option.substr(eq + 1);
        option = option.substr(0, eq);
        hasInlineValue = true;
      }
    }
    // The value of an option that takes one: inline or the next word.
    auto value = [&](std::string_view name, std::string* into) -> bool {
      if (hasInlineValue) {
        *into = std::string(inlineValue);
        return true;
      }
      if (k + 1 >= args.size()) {
        out.error = std::string(name) + " needs a value";
        return false;
      }
      *into = args[++k];
      return true;
    };
    auto noValue = [&](std::string_view name) -> bool {
      if (!hasInlineValue) return true;
      out.error = std::string(name) + " takes no value";
      return false;
    };

    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (row == nullptr) {
        for (const CommandRow& c : kCommands)
          if (arg == c.name) row = &c;
        if (row == nullptr) return usage("unknown command '" + arg + "'");
        r.command = row->command;
      } else {
        words.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (option == "--help" || arg == "-h") {
      if (!noValue(option)) return usage(out.error);
      out.action = Arguments::Action::Help;
      return out;
    } else if (option == "--version") {
      if (!noValue(option)) return usage(out.error);
      out.action = Arguments::Action::Version;
      return out;
    } else if (option == "--format") {
      std::string text;
      if (!value(option, &text)) return usage(out.error);
      r.format = volume::formatByName(text);
      if (!r.format)
        return usage("unknown format '" + text + "' (MY, MZ, DZ, DZup, RX01, RX02 or IMG)");
    } else if (option == "--full") {
      if (!noValue(option)) return usage(out.error);
      r.full = true;
      given |= kOptFull;
    } else if (option == "--machine") {
      if (!noValue(option)) return usage(out.error);
      r.machine = true;
      given |= kOptMachine;
    } else if (option == "--date") {
      std::string text;
      if (!value(option, &text)) return usage(out.error);
      const auto date = parseDate(text);
      if (!date) return usage("--date needs a day as YYYY-MM-DD from 1972 to 2099, not '" + text + "'");
      r.date = *date;
      given |= kOptDate;
    } else if (option == "--monitor") {
      if (!value(option, &r.monitor)) return usage(out.error);
      if (r.monitor.empty()) return usage("--monitor needs a file name");
      given |= kOptMonitor;
    } else if (option == "--device") {
      std::string text;
      if (!value(option, &text)) return usage(out.error);
      for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (text != "DX" && text != "DY" && text != "DL" && text != "RK" && text != "ZQ")
        return usage("--device needs DX, DY, DL, RK or ZQ, not '" + text + "'");
      r.device = text;
      given |= kOptDevice;
    } else if (option == "--lower") {
      if (!noValue(option)) return usage(out.error);
      r.lower = true;
      given |= kOptLower;
    } else if (arg == "-o" || option == "--output") {
      if (!value(arg == "-o" ? "-o" : "--output", &r.outputDir)) return usage(out.error);
      if (r.outputDir.empty()) return usage("-o needs a directory");
      given |= kOptOutput;
    } else if (option == "--blocks") {
      std::string text;
      if (!value(option, &text)) return usage(out.error);
      r.blocks = parseBlockCount(text);
      if (!r.blocks || *r.blocks < kMinVolumeBlocks || *r.blocks > kMaxVolumeBlocks)
        return usage("--blocks needs a number from " + std::to_string(kMinVolumeBlocks) +
                     " to " + std::to_string(kMaxVolumeBlocks) + ", not '" + text + "'");
      given |= kOptBlocks;
    } else if (option == "--force") {
      if (!noValue(option)) return usage(out.error);
      r.force = true;
      given |= kOptForce;
    } else if (option == "--wait") {
      if (!noValue(option)) return usage(out.error);
      r.wait = true;
    } else if (option == "--read-only") {
      if (!noValue(option)) return usage(out.error);
      r.readOnly = true;
      given |= kOptReadOnly;
    } else if (arg == "-f" || option == "--foreground") {
      if (!noValue(option)) return usage(out.error);
      r.foreground = true;
      given |= kOptForeground;
    } else {
      return usage("unknown option '" + arg + "'");
    }
  }

  if (row == nullptr) return usage("no command given");
  if (unsigned wrong = given & ~row->options; wrong != 0)
    return usage(std::string(optionName(wrong & (~wrong + 1u))) + " does not belong to '" + row->name + "'");
  if (r.full && r.machine) return usage("--full and --machine do not go together");
  for (unsigned needed : kRequired)
    if ((row->options & needed) && !(given & needed))
      return usage(std::string("'") + row->name + "' needs " + optionName(needed));
  if (words.empty()) return usage(std::string("'") + row->name + "' needs an image file");
  r.image = words.front();
  r.operands.assign(words.begin() + 1, words.end());
  const int operands = int(r.operands.size());
  if (operands < row->minOperands)
    return usage(std::string("'") + row->name + "' needs " + row->missing);
  if (row->maxOperands >= 0 && operands > row->maxOperands)
    return usage(std::string("'") + row->name + "' takes only the image" +
                 (row->maxOperands > 0 ? std::string(" and ") + row->missing : "") + ", not '" +
                 r.operands[size_t(row->maxOperands)] + "'");
  out.action = Arguments::Action::Run;
  return out;
}

std::string usageText() {
  return
      "Usage: rt11 COMMAND IMAGE [ARGUMENTS] [OPTIONS]\n"
      "Lists, copies, renames, dates, protects and removes files on RT-11 volume images;\n"
      "squeezes volumes, initialises them and makes them bootable.\n"
      "\n"
      "Commands:\n"
      "  ls IMAGE [PATTERN...]        list files (--full: start blocks, unused areas,\n"
      "                               tentative and protected files; --machine: one line\n"
      "                               a file, NAME<tab>BLOCKS<tab>YYYY-MM-DD<tab>START<tab>\n"
      "                               FLAGS, the date empty for an undated file, FLAGS\n"
      "                               'protected' or empty; no totals)\n"
      "  get IMAGE PATTERN... [-o DIR] [--lower]\n"
      "                               copy files out, with their dates\n"
      "  put IMAGE FILE...            copy host files in, dated by their modification time\n"
      "  cat IMAGE FILE               a file's bytes to standard output\n"
      "  rm IMAGE PATTERN...          remove files (not protected ones)\n"
      "  mv IMAGE OLD NEW             rename a file (never over an existing file, never a\n"
      "                               protected one)\n"
      "  protect IMAGE PATTERN...     protect files from removal and replacement\n"
      "  unprotect IMAGE PATTERN...   take the protection away\n"
      "  date IMAGE PATTERN... --date YYYY-MM-DD\n"
      "                               set the files' date\n"
      "  squeeze IMAGE                move the files toward the start, in their order, so\n"
      "                               that the free blocks form one area at the end\n"
      "  boot IMAGE [--monitor NAME.SYS] [--device DX|DY|DL|RK|ZQ]\n"
      "                               make the volume bootable, as RT-11's COPY/BOOT: block\n"
      "                               0 from the boot section of the volume's DEV.SYS,\n"
      "                               blocks 2-5 from the monitor (unless named the one\n"
      "                               it boots, else RT11SJ.SYS, else its only one); the\n"
      "                               device from the format (RX01 DX, RX02\n"
      "                               DY, an image of 4800 or 4872 blocks RK, of 10240 or\n"
      "                               20480 blocks DL) unless named\n"
      "  init IMAGE [--blocks N] [--force]\n"
      "                               write an empty directory and a block 0 that says\n"
      "                               the volume has no boot (creates a missing image;\n"
      "                               a volume holding files, or a file holding data\n"
      "                               that is no volume, only with --force)\n"
      "  info IMAGE                   home block, directory segments, counts\n"
      "  check IMAGE                  test the directory; exit status 1 on a fault\n"
      "  mount IMAGE DIR [--read-only] [-f]\n"
      "                               the volume's files as a folder until\n"
      "                               fusermount3 -u DIR (needs FUSE)\n"
      "\n"
      "Options:\n"
      "  --format MY|MZ|DZ|DZup|RX01|RX02|IMG\n"
      "                               the image's layout; without it the size decides:\n"
      "                               819200 bytes MY, 409600 MZ, 256256 RX01, 512512 RX02,\n"
      "                               any other size a plain image (IMG)\n"
      "  -o DIR, --output DIR         get: the host directory to write to\n"
      "  --lower                      get: lower-case host names\n"
      "  --blocks N                   init: the volume's size in blocks (15 to 65535)\n"
      "  --machine                    ls: tab-separated lines for scripts\n"
      "  --date YYYY-MM-DD            date: the day to give the files (1972 to 2099)\n"
      "  --monitor NAME.SYS           boot: the monitor to boot\n"
      "  --device DX|DY|DL|RK|ZQ      boot: the device the volume boots from\n"
      "  --force                      init: also over a volume that holds files or a\n"
      "                               file of data that is no RT-11 volume\n"
      "  --wait                       wait while another program (rt11, kova, zq) holds\n"
      "                               the image; without it a busy image is an error\n"
      "  --read-only                  mount: no change reaches the image\n"
      "  -f, --foreground             mount: stay in the foreground until unmounted\n"
      "  --help, --version\n"
      "\n"
      "Patterns: * stands for any run of characters, % for one; either case. A name\n"
      "without * or % names exactly that file.\n"
      "  '*.MAC' every MAC file, 'A%%.*' three-letter names beginning with A, '*' all.\n"
      "\n"
      "Changes are checked in full before anything is written: a command that cannot do\n"
      "all it was asked changes nothing.\n"
      "\n"
      "Exit status: 0 done, 1 failed, 2 wrong usage.\n";
}

}  // namespace cli
