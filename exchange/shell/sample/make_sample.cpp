// Builds the sample diskette: an MY image, formatted and initialised with the volume
// library, holding the text files listed in the manifest with their fixed dates.
//
//   make_sample OUTPUT.DSK SAMPLE-FOLDER
//
// The manifest (SAMPLE-FOLDER/MANIFEST) has one line per file: the RT-11 name and its date
// as YYYY-MM-DD. The files are copied in the manifest's order.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "format.h"
#include "image_diskette.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "shell_state.h"
#include "volume.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "make_sample: %s\n", what.c_str());
  return 1;
}

bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_sample OUTPUT.DSK SAMPLE-FOLDER");
  const std::string output = argv[1], folder = argv[2];

  // A fresh, empty file: formatting writes every track of the diskette into it.
  std::remove(output.c_str());
  if (std::FILE* f = std::fopen(output.c_str(), "wb")) {
    std::fclose(f);
  } else {
    return fail("cannot create " + output);
  }
  diskette::imageDrives().setImagePath(0, output);
  diskette::imageDrives().setImagePath(1, "");

  shell::ShellState shell;
  volume::FormatProgress quiet;
  if (shell::formatDiskette(shell.selection, 1, 0, quiet) != 0) return fail("formatting stopped");
  if (shell::initialiseRtVolume(shell) != 0) return fail("cannot write the directory");
  volume::Volume& v = *shell.volume;
  if (int code = v.read(); code != 0) {
    return fail("the new directory reads back with code " + std::to_string(code));
  }

  std::ifstream manifest(folder + "/MANIFEST");
  if (!manifest) return fail("no MANIFEST in " + folder);
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string name;
    int year = 0, month = 0, day = 0;
    char dash1 = 0, dash2 = 0;
    if (!(fields >> name)) continue;
    if (name[0] == '#') continue;
    if (!(fields >> year >> dash1 >> month >> dash2 >> day) || dash1 != '-' || dash2 != '-') {
      return fail("bad manifest line: " + line);
    }
    std::vector<uint8_t> bytes;
    if (!readFile(folder + "/" + name, &bytes)) return fail("cannot read " + name);
    int blocks = int((bytes.size() + volume::kBlockBytes - 1) / volume::kBlockBytes);
    bytes.resize(size_t(blocks) * volume::kBlockBytes, 0);

    bool proper = false;
    const volume::FileName rtName = volume::FileName::parse(name, &proper);
    if (!proper) return fail("not an RT-11 name: " + name);
    const volume::Allocation a = v.allocate(rtName, uint32_t(blocks));
    if (!a.ok()) return fail("no room for " + name);
    if (blocks > 0 && v.writeBlocks(a.start, uint32_t(blocks), bytes.data()) != volume::IoResult::kOk)
      return fail("cannot write " + name);
    if (v.enter(a, uint32_t(blocks), volume::makeRt11Date(year, month, day)) !=
            volume::ChangeResult::kDone ||
        v.commit() != volume::IoResult::kOk)
      return fail("cannot enter " + name);
  }
  return 0;
}
