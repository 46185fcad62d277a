#include "terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp866.h"
#include "terminal_type.h"

namespace term {
namespace {

// A coarse monotonic clock: a vDSO read, no system call, good to a few milliseconds.
int64_t coarseMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t preciseMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// What a signal handler needs to put the terminal back: only async-signal-safe steps, a
// tcsetattr and one write of a sequence prepared when the terminal was opened.
struct SignalRestore {
  int inFd = -1, outFd = -1;
  termios saved{};
  char sequence[512] = {};
  size_t length = 0;
  volatile sig_atomic_t armed = 0;
};
SignalRestore gRestore;

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;

// Signals that end the program: the terminal is put back, then the signal takes its
// earlier course (the default action, or the handler that was there before). These are
// all the signals whose default action ends the process, SIGXFSZ apart, and the real-time
// ones (endsProgram below).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,    SIGABRT, SIGSEGV,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS,  SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,   SIGVTALRM,
                                  SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
};
// The signals the program set up before opening handles itself, or leaves ignored, as
// before; of the others the terminal takes the ones above.
bool endsProgram(int sig) {
  for (int s : kEndingSignals)
    if (s == sig) return true;
  return sig >= SIGRTMIN && sig <= SIGRTMAX;
}
// Signals whose handling changes while the terminal is open (ncurses takes SIGTSTP and
// SIGWINCH for itself; ours replace its SIGWINCH). SIGXFSZ is ignored, so that a write past
// the file-size limit fails with EFBIG and takes the program's ordinary failure path
// instead of ending it. All are as before again after close().
constexpr int kRestoredSignals[] = {SIGWINCH, SIGCONT, SIGTSTP, SIGXFSZ};
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];

// Work of the program's own that must happen even when a signal ends it (removing a file
// it was writing, say), run by the handler before the terminal is put back.
constexpr int kMaxFatalHooks = 8;
void (*volatile gFatalHooks[kMaxFatalHooks])() = {};

// The program's work before a request to end it takes effect (atEndingRequest). A request
// that arrives while readKey waits is noted, the wait is woken through the pipe, and the
// work runs as ordinary code before the signal takes its course.
void (*volatile gEndingWork)() = nullptr;
volatile sig_atomic_t gWaitingForKey = 0;
volatile sig_atomic_t gEndingRequest = 0;
int gWake[2] = {-1, -1};

// A signal sent to end the program (a request), not a fault of its own or an abort.
bool isRequest(int sig) {
  return sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL && sig != SIGABRT &&
         sig != SIGTRAP && sig != SIGSYS;
}

void runFatalHooks() {
  for (auto& hook : gFatalHooks)
    if (auto fn = hook) fn();
}

void restoreFromSignal() {
  if (!gRestore.armed) return;
  gRestore.armed = 0;
  if (gRestore.length) {
    ssize_t ignored = write(gRestore.outFd, gRestore.sequence, gRestore.length);
    (void)ignored;
  }
  tcsetattr(gRestore.inFd, TCSANOW, &gRestore.saved);
}

void endingSignal(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  if (gWaitingForKey && gEndingWork && gWake[1] >= 0 && !gEndingRequest && isRequest(sig)) {
    gEndingRequest = sig;
    const char wake = 1;
    ssize_t ignored = write(gWake[1], &wake, 1);
    (void)ignored;
    errno = saved;
    return;
  }
  runFatalHooks();
  restoreFromSignal();
  sigaction(sig, &gPrevious[sig], nullptr);
  gInstalled[sig] = false;
  const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  // A fault repeats when the handler returns and then reaches the earlier handler with
  // its own details; a signal that was sent is sent again.
  if (!fault || !info || info->si_code <= 0) raise(sig);
  errno = saved;
}

// A request noted while waiting for a key: the program's work, then the signal again, now
// with its ordinary course (the terminal put back, the earlier handling).
void endOnRequest() {
  const int sig = gEndingRequest;
  if (auto work = gEndingWork) work();
  char drained[16];
  while (read(gWake[0], drained, sizeof drained) > 0) {
  }
  gEndingRequest = 0;
  raise(sig);  // an earlier handler of the program's may let it go on
}

void resizeSignal(int) { gResized = 1; }
void continueSignal(int) { gContinued = 1; }

void appendCapability(std::string& out, const char* name) {
  char* s = tigetstr(name);
  if (s && s != reinterpret_cast<char*>(-1)) out += s;
}

// sgr0, the normal cursor, and out of the alternate screen (or to the bottom row).
std::string restoreSequence(int rows) {
  std::string seq;
  appendCapability(seq, "sgr0");
  appendCapability(seq, "cnorm");
  seq += "\033>";  // the keypad numeric, as a program that set its application mode found it
  char* rmcup = tigetstr("rmcup");
  if (rmcup && rmcup != reinterpret_cast<char*>(-1) && *rmcup) {
    seq += rmcup;
  } else {
    char* cup = tigetstr("cup");
    if (cup && cup != reinterpret_cast<char*>(-1)) seq += tiparm(cup, rows - 1, 0);
    seq += "\r\n";
  }
  return seq;
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

// The locale's character set if it is UTF-8, else C.UTF-8.
bool chooseUtf8Locale() {
  if (setlocale(LC_CTYPE, "") && localeIsUtf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (setlocale(LC_CTYPE, name) && localeIsUtf8()) return true;
  return false;
}

// ---- Finding the terminal and its size ----

// The terminal's descriptors: the standard streams where they are one, else /dev/tty
// (opened into ttyFd) for the one that is not. False when there is no terminal at all.
bool findTerminal(int& inFd, int& outFd, int& ttyFd) {
  inFd = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
  outFd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
  if (inFd >= 0 && outFd >= 0) return true;
  ttyFd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (ttyFd < 0) return false;
  if (inFd < 0) inFd = ttyFd;
  if (outFd < 0) outFd = ttyFd;
  return true;
}

bool terminalSize(int fd, int& cols, int& rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

// Empty when a terminal of that size holds the screen, else what is wrong.
std::string sizeProblem(int cols, int rows, int needRows) {
  if (cols >= Screen::kColumns && rows >= needRows) return {};
  return "the terminal has " + std::to_string(cols) + " columns and " + std::to_string(rows) +
         " rows; it needs at least 80 columns and " + std::to_string(needRows) + " rows";
}

// ---- The terminal type and the locale ----

// Empty when the terminal type is known and usable and a UTF-8 locale is chosen for the
// characters, else what is wrong.
std::string typeAndLocaleProblem(const char* type, int outFd) {
  if (!type || !*type) return "TERM is not set";
  if (std::string problem = terminalTypeProblem(type, outFd); !problem.empty()) return problem;
  if (!chooseUtf8Locale()) return "no UTF-8 locale (not even C.UTF-8) is installed";
  return {};
}

// ---- Input modes and colours of the curses screen ----

// Raw keys without echo. With the break signal, Ctrl-C raises SIGINT; the quit and
// suspend characters are switched off so Ctrl-\ and Ctrl-Z arrive as keys like every
// other.
void setInputModes(int inFd, InputMode mode) {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (mode != InputMode::kBreakSignal) return;
  termios tio{};
  tcgetattr(inFd, &tio);
  tio.c_lflag |= ISIG;
  tio.c_cc[VINTR] = 0x03;
  tio.c_cc[VQUIT] = _POSIX_VDISABLE;
  tio.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  tio.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  tcsetattr(inFd, TCSANOW, &tio);
  def_prog_mode();
}

// The deepest palette the terminal offers, its colour pairs set up.
ColourDepth startColours() {
  ColourDepth depth = ColourDepth::kMonochrome;
  if (!has_colors() || start_color() != OK) return depth;
  if (COLORS >= 16 && COLOR_PAIRS > pairCount(ColourDepth::k16))
    depth = ColourDepth::k16;
  else if (COLORS >= 8 && COLOR_PAIRS > pairCount(ColourDepth::k8))
    depth = ColourDepth::k8;
  for (int p = 1; p <= pairCount(depth); ++p)
    init_pair(short(p), cursesColour(pairForeground(depth, p)),
              cursesColour(pairBackground(depth, p)));
  return depth;
}

// ---- Signals while the terminal is open ----

// The handling found before ncurses changes it: of the ending signals into `before`, of
// the restored ones into gPrevious.
void noteFoundHandlers(struct sigaction* before) {
  for (int sig = 1; sig < NSIG; ++sig)
    if (endsProgram(sig)) sigaction(sig, nullptr, &before[sig]);
  for (int sig : kRestoredSignals) sigaction(sig, nullptr, &gPrevious[sig]);
}

void putBackFoundHandlers(const struct sigaction* before) {
  for (int sig = 1; sig < NSIG; ++sig)
    if (endsProgram(sig)) sigaction(sig, &before[sig], nullptr);
  for (int sig : kRestoredSignals) sigaction(sig, &gPrevious[sig], nullptr);
}

// What a signal handler needs to put the terminal back, prepared now.
void armSignalRestore(int inFd, int outFd, const termios& saved) {
  const std::string seq = restoreSequence(LINES);
  gRestore.inFd = inFd;
  gRestore.outFd = outFd;
  gRestore.saved = saved;
  gRestore.length = std::min(seq.size(), sizeof gRestore.sequence);
  memcpy(gRestore.sequence, seq.data(), gRestore.length);
  gRestore.armed = 1;
}

// The terminal is put back on every ending signal, SIGWINCH and SIGCONT are noted, and
// SIGXFSZ is ignored.
void installSignalHandlers(const struct sigaction* before) {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!endsProgram(sig)) continue;
    const bool programHandles = before[sig].sa_handler != SIG_DFL &&
                                before[sig].sa_handler != SIG_IGN;
    // An ignored signal (nohup, a parent that ignores SIGPIPE) stays ignored. A handler the
    // program (or the sanitizer) set stays too, except that the terminal is put back first
    // on the signals that end a program even when it handles them: a request to end, an
    // abort, a fault.
    const bool chained = sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT || sig == SIGABRT ||
                         sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    if (before[sig].sa_handler == SIG_IGN || (programHandles && !chained)) {
      sigaction(sig, &before[sig], nullptr);
      continue;
    }
    struct sigaction sa{};
    sa.sa_sigaction = endingSignal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    gPrevious[sig] = before[sig];
    sigaction(sig, &sa, nullptr);
    gInstalled[sig] = true;
  }
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = resizeSignal;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = continueSignal;
  sigaction(SIGCONT, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &sa, nullptr);
}

TerminalConsole* gOpenConsole = nullptr;

void closeAtExit() {
  if (gOpenConsole) gOpenConsole->close();
}

}  // namespace

void atEndingRequest(void (*work)()) { gEndingWork = work; }

bool atFatalSignal(void (*hook)()) {
  for (auto& slot : gFatalHooks)
    if (slot == hook) return true;
  for (auto& slot : gFatalHooks)
    if (!slot) {
      slot = hook;
      return true;
    }
  return false;
}

struct TerminalConsole::Terminal {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  int inFd = -1, outFd = -1;
  int ttyFd = -1;  // /dev/tty, when the standard streams are not the terminal
  termios saved{};
};

std::unique_ptr<TerminalConsole> TerminalConsole::open(const TerminalOptions& options,
                                                       std::string& error) {
  const std::string prefix = std::string(options.program) + ": ";
  if (gOpenConsole) {
    error = prefix + "the terminal is already in use";
    return nullptr;
  }
  auto t = std::make_unique<Terminal>();
  if (!findTerminal(t->inFd, t->outFd, t->ttyFd)) {
    error = prefix + "needs a terminal";
    return nullptr;
  }
  struct sigaction before[NSIG];  // the signal handling found, before ncurses changes it
  auto fail = [&](const std::string& message) -> std::unique_ptr<TerminalConsole> {
    if (t->screen) {
      endwin();
      delscreen(t->screen);
      putBackFoundHandlers(before);
    }
    if (t->in) fclose(t->in);
    if (t->out) fclose(t->out);
    if (t->ttyFd >= 0) ::close(t->ttyFd);
    error = prefix + message;
    return nullptr;
  };

  const int needRows = options.rows > 0 ? options.rows : std::max(options.minRows, 1);
  int cols = 0, rows = 0;
  const bool sized = terminalSize(t->outFd, cols, rows);
  if (sized)
    if (std::string problem = sizeProblem(cols, rows, needRows); !problem.empty()) return fail(problem);
  const char* type = getenv("TERM");
  if (std::string problem = typeAndLocaleProblem(type, t->outFd); !problem.empty())
    return fail(problem);
  if (tcgetattr(t->inFd, &t->saved) != 0) return fail("cannot read the terminal's settings");

  // ncurses writes and reads through its own streams over duplicates of the descriptors.
  const int outDup = dup(t->outFd), inDup = dup(t->inFd);
  if (outDup >= 0) t->out = fdopen(outDup, "w");
  if (inDup >= 0) t->in = fdopen(inDup, "r");
  if (!t->out || !t->in) {
    if (!t->out && outDup >= 0) ::close(outDup);
    if (!t->in && inDup >= 0) ::close(inDup);
    return fail("cannot open the terminal");
  }
  // ncurses sets up handlers of its own for some signals; ours replace them below, and the
  // program's own (if it had one before) are kept.
  noteFoundHandlers(before);
  if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
  t->screen = newterm(type, t->out, t->in);
  if (!t->screen) return fail(std::string("unknown terminal type ") + type);
  set_term(t->screen);
  if (!sized) {
    if (std::string problem = sizeProblem(COLS, LINES, needRows); !problem.empty()) return fail(problem);
    rows = LINES;
  }
  setInputModes(t->inFd, options.input);
  const ColourDepth depth = startColours();

  const int screenRows = options.rows > 0 ? options.rows : rows;
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(screenRows, std::move(t), depth));
  armSignalRestore(console->terminal_->inFd, console->terminal_->outFd, console->terminal_->saved);
  installSignalHandlers(before);

  static bool atexitRegistered = false;
  if (!atexitRegistered) {
    atexit(closeAtExit);
    atexitRegistered = true;
  }
  gOpenConsole = console.get();
  erase();
  return console;
}

std::unique_ptr<TerminalConsole> TerminalConsole::openOrExit(const TerminalOptions& options) {
  std::string error;
  auto console = open(options, error);
  if (!console) {
    fprintf(stderr, "%s\n", error.c_str());
    exit(1);
  }
  return console;
}

TerminalConsole::TerminalConsole(int rows, std::unique_ptr<Terminal> terminal, ColourDepth depth)
    : screen_(rows),
      terminal_(std::move(terminal)),
      depth_(depth),
      shown_(size_t(screen_.rows()) * Screen::kColumns, Cell{0, 0xFF}) {}

TerminalConsole::~TerminalConsole() { close(); }

void TerminalConsole::setApplicationKeypad(bool on) {
  if (!open_ || on == applicationKeypad_) return;
  applicationKeypad_ = on;
  fflush(terminal_->out);  // after what ncurses has sent, which never touches the mode
  const char* sequence = on ? "\033=" : "\033>";
  ssize_t ignored = write(terminal_->outFd, sequence, 2);
  (void)ignored;
}

void TerminalConsole::close() {
  if (!open_) return;
  setApplicationKeypad(false);
  open_ = false;
  gRestore.armed = 0;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!gInstalled[sig]) continue;
    gInstalled[sig] = false;
    // A handler the program set after opening (its break key, say) stays.
    struct sigaction current{};
    sigaction(sig, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == endingSignal)
      sigaction(sig, &gPrevious[sig], nullptr);
  }
  for (int sig : kRestoredSignals) sigaction(sig, &gPrevious[sig], nullptr);
  endwin();
  delscreen(terminal_->screen);
  terminal_->screen = nullptr;
  tcsetattr(terminal_->inFd, TCSANOW, &terminal_->saved);
  fclose(terminal_->out);
  fclose(terminal_->in);
  if (terminal_->ttyFd >= 0) ::close(terminal_->ttyFd);
  if (gOpenConsole == this) gOpenConsole = nullptr;
}

void TerminalConsole::handleSignals() {
  if (gContinued) {
    // Back from a stop: the shell may have changed the terminal's modes and screen.
    gContinued = 0;
    reset_prog_mode();
    clearok(curscr, TRUE);
    shownRevision_ = ~uint64_t(0);
  }
  if (gResized) {
    gResized = 0;
    int cols = 0, rows = 0;
    if (terminalSize(terminal_->outFd, cols, rows)) resizeterm(rows, cols);
    erase();
    clearok(curscr, TRUE);
    std::fill(shown_.begin(), shown_.end(), Cell{0, 0xFF});
    shownRevision_ = ~uint64_t(0);
  }
}

void TerminalConsole::refresh() {
  if (!open_) return;
  handleSignals();
  bool changed = false;
  if (screen_.revision() != shownRevision_) {
    for (int row = 1; row <= screen_.rows(); ++row)
      for (int col = 1; col <= Screen::kColumns; ++col) {
        const Cell c = screen_.cell(col, row);
        Cell& shown = shown_[size_t(row - 1) * Screen::kColumns + size_t(col - 1)];
        if (c == shown) continue;
        shown = c;
        const CellStyle style = styleOf(c.attr, depth_);
        wchar_t text[2] = {style.hidden ? L' ' : wchar_t(cp866ToUnicode(c.ch)), 0};
        attr_t attrs = A_NORMAL;
        if (style.bold) attrs |= A_BOLD;
        if (style.reverse) attrs |= A_REVERSE;
        if (c.effects & kUnderline) attrs |= A_UNDERLINE;
        if (c.effects & kBlink) attrs |= A_BLINK;
        cchar_t cc;
        setcchar(&cc, text, attrs, style.pair, nullptr);
        mvadd_wch(row - 1, col - 1, &cc);  // off a terminal that shrank: nothing happens
      }
    shownRevision_ = screen_.revision();
    changed = true;
  }
  const int visible = screen_.cursorVisible() ? 1 : 0;
  if (visible != shownCursorVisible_) {
    curs_set(visible);
    shownCursorVisible_ = visible;
    changed = true;
  }
  if (visible && (screen_.cursorColumn() != shownCursorColumn_ ||
                  screen_.cursorRow() != shownCursorRow_ || changed)) {
    shownCursorColumn_ = screen_.cursorColumn();
    shownCursorRow_ = screen_.cursorRow();
    move(shownCursorRow_ - 1, shownCursorColumn_ - 1);
    changed = true;
  }
  if (changed) {
    wnoutrefresh(stdscr);
    doupdate();
  }
  for (int bells = screen_.takeBells(); bells > 0; --bells) beep();
  lastRefreshMs_ = coarseMs();
}

bool TerminalConsole::refreshIfDue() {
  if (!open_) return false;
  const int64_t now = coarseMs();
  if (now - lastRefreshMs_ < kRefreshIntervalMs) return false;
  refresh();
  return true;
}

bool TerminalConsole::pollInput(int timeoutMs) {
  pollfd both[2] = {{terminal_->inFd, POLLIN, 0}, {gWake[0], POLLIN, 0}};
  pollfd& p = both[0];
  const int n = ::poll(both, 2, timeoutMs);
  if (n < 0) {
    if (errno == EINTR) return false;
    hangUp();
  }
  if (n == 0) return true;
  if (p.revents & POLLIN) {
    char buf[4096];
    const ssize_t got = read(terminal_->inFd, buf, sizeof buf);
    if (got > 0) {
      decoder_.feed(std::string_view(buf, size_t(got)), coarseMs());
      return true;
    }
    if (got < 0 && errno == EINTR) return false;
    if (got < 0 && errno == EAGAIN) return true;
    hangUp();  // end of input: the terminal is gone
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
  return true;
}

void TerminalConsole::hangUp() {
  // Nobody is left to answer: put back what can be put back and end as a hang-up does,
  // after the program's work when it was waiting for a key.
  if (gWaitingForKey && gEndingWork) {
    gWaitingForKey = 0;
    gEndingWork();
  }
  close();
  raise(SIGHUP);
  _exit(1);
}

bool TerminalConsole::keyWaiting() {
  if (decoder_.hasKey()) return true;
  if (!open_) return false;
  const int64_t now = coarseMs();
  if (decoder_.holding()) {
    decoder_.tick(now);
    if (decoder_.hasKey()) return true;
  }
  if (now - lastPollMs_ < kPollIntervalMs) return false;
  lastPollMs_ = now;
  pollInput(0);
  return decoder_.hasKey();
}

Key TerminalConsole::readKey() {
  refresh();
  while (!decoder_.hasKey()) {
    if (!open_) return Key{};
    int timeout = -1;
    if (decoder_.holding())
      timeout = int(std::clamp<int64_t>(decoder_.deadlineMs() - coarseMs() + 1, 0, 1000));
    gWaitingForKey = 1;
    const bool polled = pollInput(timeout);
    gWaitingForKey = 0;
    if (gEndingRequest) endOnRequest();
    if (!polled) refresh();  // a signal: perhaps a resize to show
    decoder_.tick(coarseMs());
  }
  const Key k = decoder_.takeKey();
  shifts_ = k.shifts;
  return k;
}

bool TerminalConsole::waitForKey(int ms) {
  refresh();
  if (!open_) return decoder_.hasKey();
  const int64_t end = preciseMs() + std::max(ms, 0);
  for (;;) {
    decoder_.tick(coarseMs());
    if (decoder_.hasKey()) return true;
    const int64_t left = end - preciseMs();
    if (left <= 0) return false;
    int timeout = int(std::min<int64_t>(left, 1000));
    if (decoder_.holding())
      timeout = int(std::clamp<int64_t>(decoder_.deadlineMs() - coarseMs() + 1, 0, timeout));
    if (!pollInput(timeout)) {
      refresh();  // a resize, perhaps, to show at once
      return decoder_.hasKey();
    }
  }
}

}  // namespace term
