// pdp11asm SOURCE -o OUTPUT [--from ADDR] [--to ADDR] [--symbols FILE]
//
// Assembles SOURCE and writes the bytes of the image from ADDR (default: the lowest address
// assembled) up to, not including, ADDR of --to (default: one past the highest), addresses
// in octal. --symbols writes every symbol with its octal value, one a line. On any error the
// errors go to the standard error, no output is left behind, and the exit status is 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "assembler.h"

namespace {

void usage() {
  std::cerr << "usage: pdp11asm SOURCE -o OUTPUT [--from ADDR] [--to ADDR] [--symbols FILE]\n"
               "       ADDR is octal, 0 to 200000\n";
}

std::optional<uint32_t> parseOctal(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0x10000) return std::nullopt;
  return value;
}

// Writes `data` to `path` through a temporary file beside it, so a reader never sees half.
bool writeFile(const std::string& path, const std::string& data) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, output, symbols;
  std::optional<uint32_t> from, to;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "-o" || arg == "--from" || arg == "--to" || arg == "--symbols") && !hasValue) {
      std::cerr << "pdp11asm: " << arg << " needs a value\n";
      usage();
      return 1;
    }
    if (arg == "-o") {
      output = argv[++i];
    } else if (arg == "--symbols") {
      symbols = argv[++i];
    } else if (arg == "--from" || arg == "--to") {
      const std::string value = argv[++i];
      const auto address = parseOctal(value);
      if (!address) {
        std::cerr << "pdp11asm: bad octal address for " << arg << ": " << value << "\n";
        return 1;
      }
      (arg == "--from" ? from : to) = address;
    } else if (arg == "-h" || arg == "--help") {
      usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "pdp11asm: unknown option " << arg << "\n";
      usage();
      return 1;
    } else if (source.empty()) {
      source = arg;
    } else {
      std::cerr << "pdp11asm: more than one source file\n";
      usage();
      return 1;
    }
  }
  if (source.empty() || output.empty()) {
    usage();
    return 1;
  }

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "pdp11asm: cannot open " << source << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  const auto assembly = std::make_unique<pdp11asm::Assembly>(pdp11asm::assemble(text.str()));
  if (!assembly->ok) {
    for (const std::string& e : assembly->errors) std::cerr << source << ": " << e << "\n";
    std::remove(output.c_str());  // no stale image for the build to pick up
    return 1;
  }
  const uint32_t first = from.value_or(assembly->low);
  const uint32_t last = to.value_or(assembly->high);
  if (first > last) {
    std::cerr << "pdp11asm: --from " << std::oct << first << " is above --to " << last << "\n";
    std::remove(output.c_str());
    return 1;
  }
  const std::string bytes(reinterpret_cast<const char*>(assembly->image.data()) + first, last - first);
  if (!writeFile(output, bytes)) {
    std::cerr << "pdp11asm: cannot write " << output << "\n";
    return 1;
  }
  if (!symbols.empty()) {
    std::string listing;
    for (const auto& [name, value] : assembly->symbols) {
      char line[64];
      std::snprintf(line, sizeof line, "%06o", value);
      listing += name + " " + line + "\n";
    }
    if (!writeFile(symbols, listing)) {
      std::cerr << "pdp11asm: cannot write " << symbols << "\n";
      return 1;
    }
  }
  return 0;
}
