#include "start_up.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console_terminal.h"
#include "cp866.h"
#include "host_console.h"
#include "host_disk.h"
#include "machine_services.h"
#include "processor.h"
#include "register_display.h"
#include "standard_devices.h"

namespace zq {

const char kStatusTitle[] = "DEC PDP11 (R) Software emulator v2.1";
const char kStatusKeys[] = "^R reg.  ^X  quit";

namespace {

constexpr size_t kBootImageSize = 512;
constexpr char kBootImageName[] = "zqboot.sav";

std::string programDirectory;

// printf of a format with one %s, the argument of any length.
void printWithArgument(std::string_view format, const std::string& argument) {
  const size_t mark = format.find("%s");
  std::string out(format.substr(0, mark));
  out += argument;
  out += format.substr(mark + 2);
  printOutput(out);
}

// Opens zqboot.sav in the current directory, else beside the executable; -1 if neither.
int openBootImage() {
  // Read-only: the image is never written, and an installed copy need not be writable.
  int fd = open(kBootImageName, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && !programDirectory.empty())
    fd = open((programDirectory + "/" + kBootImageName).c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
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

void printOutput(std::string_view utf8) {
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
    const int fd = open(argument.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || fd > INT16_MAX) {
      if (fd >= 0) close(fd);
      printWithArgument("not found %s\n", argument);
      continue;
    }
    unitTable[unit++] = UnitEntry(fd);
  }
}

void prepareEmulator(const std::vector<std::string>& arguments, int clockHz) {
  term::Screen& s = hostScreen();
  s.window(kWholeScreen);
  drawStatusLine();
  s.setAttribute(kOutputAttribute);
  s.window(kOutputWindow);
  s.clearWindow();
  initialiseProcessor();
  attachStandardDevices(clockHz);
  resetConsoleState();
  loadBootImage();
  buildUnitTable(arguments);
  installMachineHooks();
  startProcessor();
  installBreakHandler();
}

int startEmulator(const std::vector<std::string>& arguments, int clockHz) {
  prepareEmulator(arguments, clockHz);
  const RunResult result = runProcessor();
  hostConsole().refresh();
  closeUnits();
  return result.exitStatus;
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
