#include "start_up.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "boot_hint.h"
#include "console_terminal.h"
#include "cp866.h"
#include "host_console.h"
#include "idle_detector.h"
#include "host_disk.h"
#include "instruction_trace.h"
#include "machine_services.h"
#include "processor.h"
#include "register_display.h"
#include "standard_devices.h"
#include "unit_lock.h"

namespace zq {

const char kStatusTitle[] = "DEC PDP11 (R) Software emulator v2.1";
const char kStatusKeys[] = "^R reg.  ^X  quit";

namespace {

constexpr size_t kBootImageSize = 512;
constexpr char kBootImageName[] = "zqboot.sav";

std::string programDirectory;
std::FILE* messageStream = nullptr;
dec::DecControllers controllers;

struct OpenedFile {
  int fd = -1;
  const char* failure = nullptr;  // why it could not be opened: the start-up message
  bool readOnly = false;
  std::string heldBy;  // a writable image another program holds: read-only, and who
};

// Opens `path` only if it is a regular file, and never waits on the way: a FIFO or a device
// is opened without blocking (if at all), found out, and closed again.
OpenedFile openRegularFile(const std::string& path, int access) {
  OpenedFile file;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    file.failure = errno == EACCES ? "permission denied %s\n" : "not found %s\n";
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    file.failure = "not a regular file %s\n";
    return file;
  }
  const int fd = open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.failure = errno == EACCES || errno == EPERM || errno == EROFS ? "permission denied %s\n"
                                                                       : "not found %s\n";
    return file;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced in between
    close(fd);
    file.failure = "not a regular file %s\n";
    return file;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd = fd;
  return file;
}

// printf of a format with one %s, the argument of any length.
void printWithArgument(std::string_view format, const std::string& argument) {
  const size_t mark = format.find("%s");
  std::string out(format.substr(0, mark));
  out += argument;
  out += format.substr(mark + 2);
  printOutput(out);
}

// Opens zqboot.sav in the current directory, else beside the executable (the build tree),
// else in ../share/pdp11kit from the executable (where cmake --install and the package put
// it: PREFIX/bin/zq, PREFIX/share/pdp11kit/zqboot.sav); -1 if none.
// Read-only: the image is never written, and an installed copy need not be writable.
int openBootImage() {
  int fd = openRegularFile(kBootImageName, O_RDONLY).fd;
  if (fd < 0 && !programDirectory.empty())
    fd = openRegularFile(programDirectory + "/" + kBootImageName, O_RDONLY).fd;
  if (fd < 0 && !programDirectory.empty())
    fd = openRegularFile(programDirectory + "/../share/pdp11kit/" + kBootImageName, O_RDONLY).fd;
  return fd;
}

// A unit's image: read-write unless its owner may not write it (root included) or the host
// refuses writing; read-only then. A writable image is locked for the whole run; one that
// another program holds (an rt11 or kova write lasts a moment: zq waits up to two seconds)
// is read-only, and the start-up message names the holder.
OpenedFile openImage(const std::string& path) {
  OpenedFile file = openRegularFile(path, O_RDONLY);
  if (file.fd < 0) return file;
  struct stat st;
  if (fstat(file.fd, &st) == 0 && (st.st_mode & S_IWUSR)) {
    const OpenedFile writable = openRegularFile(path, O_RDWR);
    if (writable.fd >= 0) {
      UnitLock lock = UnitLock::kBusy;
      std::string holder;
      for (int tries = 0; tries < 20; ++tries) {
        lock = lockUnitImage(writable.fd, &holder);
        if (lock != UnitLock::kBusy) break;
        usleep(100000);
      }
      if (lock != UnitLock::kBusy) {
        close(file.fd);
        return writable;
      }
      close(writable.fd);
      file.heldBy = holder;
    }
  }
  file.readOnly = true;
  return file;
}

// ZQ unit 0 as a DEC volume: the line that says how to boot it (boot_hint.h).
void printDecVolumeHint(const std::vector<std::string>& arguments) {
  if (arguments.empty() || unitTable[0] <= 0) return;
  struct stat st;
  uint8_t block[512];
  if (fstat(unitTable[0], &st) != 0) return;
  const ssize_t n = pread(unitTable[0], block, sizeof block, 0);
  if (n <= 0) return;
  printOutput(decVolumeHint(arguments[0], uint64_t(st.st_size), block, size_t(n)));
}

}  // namespace

void drawStatusLine() {
  term::Screen& s = hostScreen();
  char line[81];
  std::snprintf(line, sizeof line, "%-63s%s", kStatusTitle, kStatusKeys);
  s.setAttribute(kStatusAttribute);
  s.gotoXY(1, 1);
  for (int i = 0; i < 80; ++i) s.putGlyph(uint8_t(line[i]));
  s.setAttribute(kOutputAttribute);
}

void setMessageStream(std::FILE* stream) { messageStream = stream; }

void printOutput(std::string_view utf8) {
  if (messageStream) {
    std::fwrite(utf8.data(), 1, utf8.size(), messageStream);
    std::fflush(messageStream);
    return;
  }
  term::Screen& s = hostScreen();
  for (char c : term::utf8ToCp866(utf8)) {
    if (c == '\n') s.putChar('\r');
    s.putChar(uint8_t(c));
  }
}

void setProgramDirectory(std::string directory) { programDirectory = std::move(directory); }

void loadBootImage() {
  const int fd = openBootImage();
  if (fd < 0) printOutput("not found zqboot.sav\n");
  size_t done = 0;
  bool failed = fd < 0;
  while (!failed && done < kBootImageSize) {
    const ssize_t n = read(fd, memory + done, kBootImageSize - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (failed) printOutput("error reading zqboot.sav\n");
  if (fd >= 0) close(fd);
}

void buildUnitTable(const std::vector<std::string>& arguments) {
  size_t unit = 0;
  for (const std::string& argument : arguments) {
    if (unit == kUnitCount) {
      printWithArgument("too many devices: %s\n", argument);
      continue;
    }
    if (argument.size() == 2 && argument[1] == ':') {
      unitTable[unit++] = UnitEntry(-(uint8_t(argument[0]) & ~040));
      continue;
    }
    // A unit that cannot be opened stays empty but keeps its number, so that the next
    // argument is still the unit the user meant.
    const size_t number = unit++;
    const OpenedFile file = openImage(argument);
    if (file.fd < 0 || file.fd > INT16_MAX) {
      if (file.fd >= 0) close(file.fd);
      printWithArgument(file.failure ? file.failure : "not found %s\n", argument);
      continue;
    }
    unitTable[number] = UnitEntry(file.fd);
    unitReadOnly[number] = file.readOnly;
    if (!file.heldBy.empty())
      printWithArgument("read-only %s (in use by " + file.heldBy + ")\n", argument);
    else if (file.readOnly)
      printWithArgument("read-only %s\n", argument);
  }
}

dec::DecControllers& decControllers() { return controllers; }

void prepareEmulator(const std::vector<std::string>& arguments, int clockHz,
                     const dec::DecSetup& dec) {
  term::Screen& s = hostScreen();
  s.window(kWholeScreen);
  drawStatusLine();
  s.setAttribute(kOutputAttribute);
  s.window(kOutputWindow);
  s.clearWindow();
  initialiseProcessor();
  attachStandardDevices(clockHz);
  attachIdleDetector();
  resetConsoleState();
  controllers.clear();
  if (dec.boot)
    std::memset(memory, 0, 01000);  // the boot read's place: zeros unless it succeeds
  else
    loadBootImage();
  buildUnitTable(arguments);
  if (!dec.boot) printDecVolumeHint(arguments);
  for (const std::string& message : controllers.attach(dec.units)) printOutput(message);
  installMachineHooks();
  startProcessor();
  if (dec.boot && !controllers.boot(*dec.boot))
    printWithArgument("zq: block 0 of %s could not be read\n", dec::decUnitName(*dec.boot));
  installBreakHandler();
  ignoreFileSizeSignal();
}

int startEmulator(const std::vector<std::string>& arguments, int clockHz,
                  const dec::DecSetup& dec) {
  prepareEmulator(arguments, clockHz, dec);
  const RunResult result = runMachine();
  hostConsole().refresh();
  closeMachine();
  return result.exitStatus;
}

void closeMachine() {
  closeUnits();
  controllers.clear();
}

std::string screenText(const term::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string text = screen.rowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(std::move(text));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

}  // namespace zq
