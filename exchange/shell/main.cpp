// kova: the RT-11 diskette exchange shell.
//
//   kova [IMAGE-A [IMAGE-B]]     drives A: and B: are image files (default A.DSK, B.DSK in
//                                the directory kova starts in)
//   kova --help | --version
//
// The shell draws into the terminal layer's Screen, shown in the terminal whenever the
// program waits for a key. The exit banner is printed after the terminal is handed back.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "command_keys.h"
#include "dos_files.h"
#include "image_diskette.h"
#include "screen_layout.h"
#include "shell_program.h"
#include "shell_state.h"
#include "terminal_console.h"

#ifndef KOVA_VERSION
#define KOVA_VERSION "1.0"
#endif

namespace {

std::unique_ptr<term::TerminalConsole> gConsole;

// Every exit hands the terminal back first, then prints the banner.
[[noreturn]] void programExit(int code) {
  if (gConsole) gConsole->close();
  shell::printExitBanner();
  std::exit(code);
}

void usage(std::FILE* out) {
  std::fputs(
      "Usage: kova [IMAGE-A [IMAGE-B]]\n"
      "RT-11 diskette exchange: the left panel lists the RT-11 directory of the diskette\n"
      "image in drive A: or B:, the right panel the current host directory.\n"
      "Without arguments the drives are A.DSK and B.DSK in the current directory; a\n"
      "missing image is a drive without a diskette (F9 formats a new one).\n"
      "\n"
      "Keys: Tab other panel, arrows/PgUp/PgDn/Home/End move, Enter enter directory,\n"
      "R read again, F4 Disk menu, F5 copy, F7 make directory / enter file, F8 delete,\n"
      "F9 format, F10 initialise, Q quit.\n"
      "\n"
      "  --help     show this text\n"
      "  --version  show the version\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> images;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("kova %s\n", KOVA_VERSION);
      return 0;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "kova: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    }
    images.push_back(a);
  }
  if (images.size() > 2) {
    std::fprintf(stderr, "kova: at most two diskette images (A: and B:)\n");
    usage(stderr);
    return 2;
  }
  while (images.size() < 2) images.push_back(images.empty() ? "A.DSK" : "B.DSK");

  // The drives are fixed at start: a later change of the host directory moves nothing.
  for (int d = 0; d < 2; ++d) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(images[size_t(d)], ec);
    diskette::imageDrives().setImagePath(d, ec ? images[size_t(d)] : p.string());
    // A copy to the host never replaces a drive's image, nor makes one where it is missing.
    host::neverReplace(diskette::imageDrives().imagePath(d));
  }

  // The screen takes the terminal's height (at least 24 rows); raw input, so Ctrl-C and
  // Ctrl-Break reach the shell as keys, which it ignores.
  gConsole = term::TerminalConsole::openOrExit(term::TerminalOptions{
      .program = "kova", .rows = 0, .minRows = 24, .input = term::InputMode::kRaw});

  // A deletion on the RT-11 panel reaches the diskette when kova is ended while idle.
  term::atEndingRequest(shell::writeDeletionBeforeEnding);
  // The whole shell: panels, listings, drive, volume and the console it draws on.
  shell::ShellState state(gConsole.get());
  shell::setExitHandler(programExit);
  try {
    shell::startShell(state, shell::ShellOptions{gConsole->hasColours()});
  } catch (const std::bad_alloc&) {
    // Memory the host refused outside the memory service: kova's own status for it.
    gConsole->close();
    std::fprintf(stderr, "kova: not enough memory\n");
    return shell::kExitMemoryRefused;
  } catch (const std::exception& e) {
    // Nothing of the shell throws; should the library, the terminal is handed back first.
    gConsole->close();
    std::fprintf(stderr, "kova: %s\n", e.what());
    return 1;
  }
}
