// mkmedia: the build-time maker of the demonstration volume and of test tapes.
//
//   mkmedia volume OUTPUT --boot FILE --monitor FILE [--blocks N] [--date YYYY-MM-DD]
//                  [--id TEXT] [--owner TEXT] [NAME.TYP=FILE ...]
//   mkmedia tape OUTPUT --image FILE --load OCTAL --start OCTAL
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "media.h"

namespace {

// Binary mode keeps the bytes unchanged. An empty file gives an empty vector; only a failed open
// throws.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes beside the target and renames at the end, so a failed write leaves an earlier output file
// as it was.
void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
  const std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream before the file is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // Flushing brings out errors still hidden by buffering; a failed open is caught here too,
    // since the stream stays in its failed state.
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot write " + path);
}

uint16_t octal(const std::string& text) {
  size_t end = 0;
  const unsigned long value = std::stoul(text, &end, 8);
  // stoul stops at the first character that is not octal, so "18" would read as 1; comparing end
  // with the size refuses it.
  if (end != text.size() || value > 0177777) throw std::invalid_argument("bad octal number " + text);
  return uint16_t(value);
}

int run(int argc, char** argv) {
  if (argc < 3) throw std::invalid_argument("usage: mkmedia volume|tape OUTPUT ...");
  const std::string mode = argv[1], output = argv[2];
  // Takes the loop index by reference and steps it onto the value, so the loop does not read the
  // value as an option.
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument(std::string("missing value after ") + argv[i]);
    return argv[++i];
  };
  if (mode == "volume") {
    zqboot::VolumeLayout layout;
    for (int i = 3; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--boot") layout.bootBlock = readFile(value(i));
      else if (arg == "--monitor") layout.monitor = readFile(value(i));
      else if (arg == "--blocks") layout.blocks = std::stoi(value(i));
      else if (arg == "--id") layout.volumeId = value(i);
      else if (arg == "--owner") layout.owner = value(i);
      else if (arg == "--date") {
        const std::string d = value(i);
        // Only the three numbers are required here; their ranges are checked by rt11Date during
        // buildVolume.
        if (std::sscanf(d.c_str(), "%d-%d-%d", &layout.year, &layout.month, &layout.day) != 3)
          throw std::invalid_argument("bad date " + d);
      } else if (const size_t eq = arg.find('='); eq != std::string::npos) {
        // Splits at the first "=", so the path may contain others. Files go onto the volume in
        // command line order.
        layout.files.push_back({arg.substr(0, eq), readFile(arg.substr(eq + 1))});
      } else {
        throw std::invalid_argument("unknown argument " + arg);
      }
    }
    // The image is complete before writeFile starts, so a refused layout does not touch the
    // output.
    writeFile(output, zqboot::buildVolume(layout));
    return 0;
  }
  if (mode == "tape") {
    std::vector<uint8_t> image;
    // The odd default start address makes a tape without --start load only.
    uint16_t load = 0, start = 1;
    for (int i = 3; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--image") image = readFile(value(i));
      else if (arg == "--load") load = octal(value(i));
      else if (arg == "--start") start = octal(value(i));
      else throw std::invalid_argument("unknown argument " + arg);
    }
    writeFile(output, zqboot::buildTape(image, load, start));
    return 0;
  }
  throw std::invalid_argument("unknown mode " + mode);
}

}  // namespace

// Usage errors, bad values and file errors all arrive here as exceptions and end in one message
// and exit status 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "mkmedia: " << e.what() << "\n";
    return 1;
  }
}
