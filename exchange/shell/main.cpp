// kova: the RT-11 diskette exchange shell.
//
//   kova [IMAGE-A [IMAGE-B]]     drives A: and B: are image files (default A.DSK, B.DSK in
//                                the directory kova starts in)
//   kova --help | --version
//
// The terminal is shown through ncursesw: the shell draws into a term::Screen, which is
// copied to the terminal whenever the program waits for a key; input bytes are decoded
// into PC key codes. The exit banner is printed after the terminal is handed back.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "cp866.h"
#include "image_diskette.h"
#include "key_decoder.h"
#include "screen_layout.h"
#include "shell_program.h"

#ifndef KOVA_VERSION
#define KOVA_VERSION "1.0"
#endif

namespace {

int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal through ncursesw, with PC colours: 16 where the terminal has them, bold
// for the bright eight where it has 8, reverse video for light backgrounds without colour.
class CursesConsole : public term::Console {
 public:
  explicit CursesConsole(int rows) : screen_(rows), shown_(size_t(80 * rows)) {}

  void open() {
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key decoder reads the bytes itself
    intrflush(stdscr, FALSE);
    colour_ = has_colors();
    if (colour_) {
      start_color();
      sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 129;
      const int fgCount = sixteen_ ? 16 : 8;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < fgCount; ++fg) {
          const int pair = pairOf(fg, bg);
          if (pair > 0 && pair < COLOR_PAIRS) {
            init_pair(short(pair), short(cursesColour(fg)), short(cursesColour(bg)));
          }
        }
      }
    }
    open_ = true;
    for (auto& c : shown_) c = term::Cell{0, 0xFF};  // nothing shown yet: draw every cell
  }

  void close() {
    if (!open_) return;
    curs_set(1);
    endwin();
    open_ = false;
  }

  bool hasColours() const { return colour_; }

  term::Screen& screen() override { return screen_; }

  bool keyWaiting() override {
    pump(0);
    return decoder_.hasKey();
  }

  term::Key readKey() override {
    refresh();
    while (!decoder_.hasKey()) {
      int timeout = -1;
      if (decoder_.holding()) timeout = int(std::max<int64_t>(0, decoder_.deadlineMs() - nowMs()));
      pump(timeout);
    }
    term::Key k = decoder_.takeKey();
    shifts_ = k.shifts;
    return k;
  }

  bool waitForKey(int ms) override {
    refresh();
    if (decoder_.hasKey()) return true;
    pump(ms);
    return decoder_.hasKey();
  }

  uint8_t shiftState() override { return shifts_; }

  void refresh() override {
    if (!open_) return;
    for (int r = 1; r <= screen_.rows(); ++r) {
      for (int c = 1; c <= 80; ++c) {
        const term::Cell& cell = screen_.cell(c, r);
        term::Cell& was = shown_[size_t((r - 1) * 80 + c - 1)];
        if (cell == was) continue;
        was = cell;
        wchar_t wch[2] = {wchar_t(term::cp866ToUnicode(cell.ch)), 0};
        cchar_t cc;
        setcchar(&cc, wch, attributeOf(cell.attr), short(colour_ ? pairOf(fgOf(cell.attr), bgOf(cell.attr)) : 0), nullptr);
        mvadd_wch(r - 1, c - 1, &cc);
      }
    }
    for (int i = screen_.takeBells(); i > 0; --i) beep();
    if (screen_.cursorVisible()) {
      curs_set(1);
      move(screen_.cursorRow() - 1, screen_.cursorColumn() - 1);
    } else {
      curs_set(0);
    }
    ::refresh();
  }

 private:
  static int fgOf(uint8_t attr) { return attr & 0x0F; }
  static int bgOf(uint8_t attr) { return (attr >> 4) & 0x07; }
  // PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to curses'.
  static int cursesColour(int pc) {
    static const int kMap[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kMap[pc & 7] + (pc >= 8 ? 8 : 0);
  }
  // Pair 0 is the terminal's own default; a terminal with only 64 pairs gives black on
  // black (blank cells only) to it.
  int pairOf(int fg, int bg) const {
    if (sixteen_) return 1 + bg * 16 + fg;
    const int index = bg * 8 + (fg & 7);
    return COLOR_PAIRS > 64 ? index + 1 : index;
  }
  attr_t attributeOf(uint8_t attr) const {
    attr_t a = A_NORMAL;
    if (!colour_) {
      if (bgOf(attr) == 7 || (bgOf(attr) != 0 && fgOf(attr) == 0)) a |= A_REVERSE;
      if (fgOf(attr) >= 8) a |= A_BOLD;
      return a;
    }
    if (!sixteen_ && fgOf(attr) >= 8) a |= A_BOLD;
    return a;
  }

  // Reads what the terminal sent within `timeoutMs` (-1: until something comes).
  void pump(int timeoutMs) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int n = ::poll(&p, 1, timeoutMs);
    if (n > 0 && (p.revents & POLLIN)) {
      char buf[256];
      ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
      if (got > 0) decoder_.feed(std::string_view(buf, size_t(got)), nowMs());
    }
    decoder_.tick(nowMs());
  }

  term::Screen screen_;
  std::vector<term::Cell> shown_;
  term::KeyDecoder decoder_;
  uint8_t shifts_ = 0;
  bool open_ = false, colour_ = false, sixteen_ = false;
};

std::unique_ptr<CursesConsole> gConsole;

// Every exit hands the terminal back first, then prints the banner.
[[noreturn]] void programExit(int code) {
  if (gConsole) gConsole->close();
  shell::printExitBanner();
  std::exit(code);
}

void onSignal(int sig) {
  if (gConsole) gConsole->close();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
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

// The locale's character set for the terminal, or C.UTF-8 where it names no UTF-8.
void chooseLocale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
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
  }

  winsize ws{};
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
      ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) {
    std::fprintf(stderr, "kova: needs a terminal\n");
    return 1;
  }
  if (ws.ws_col < 80 || ws.ws_row < 24) {
    std::fprintf(stderr, "kova: the terminal must have at least 80 columns and 24 rows (it has %d x %d)\n",
                 ws.ws_col, ws.ws_row);
    return 1;
  }

  chooseLocale();
  gConsole = std::make_unique<CursesConsole>(int(ws.ws_row));
  gConsole->open();
  for (int sig : {SIGTERM, SIGHUP}) ::signal(sig, onSignal);
  ::signal(SIGINT, SIG_IGN);  // raw mode: Ctrl-C is a key, but never let it kill the shell

  shell::setShellConsole(gConsole.get());
  shell::setExitHandler(programExit);
  try {
    shell::startShell(shell::ShellOptions{gConsole->hasColours()});
  } catch (const std::exception& e) {
    // Nothing of the shell throws; should the library, the terminal is handed back first.
    gConsole->close();
    std::fprintf(stderr, "kova: %s\n", e.what());
    return 1;
  }
}
