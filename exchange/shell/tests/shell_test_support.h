// What the shell's tests share: a console whose keys arrive one at a time as the program
// waits for them (or, marked typed ahead, are already waiting), a fixture that runs the
// shell in a private host directory with image files for drives A: and B:, and a builder
// of small RT-11 images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dos_files.h"
#include "key_codes.h"
#include "keys.h"
#include "scratch_folder.h"
#include "shell_state.h"
#include "volume.h"

namespace shelltest {

// The PC key of a character typed on the US layout (scan code and character).
term::Key keyOf(char ch, uint8_t shifts = 0);
term::Key fKey(int n, uint8_t shifts = 0);  // F1..F10
term::Key scanKey(uint8_t scan, uint8_t character = 0, uint8_t shifts = 0);

// The keys the tests press by name (a test opts in with `using namespace keys;`).
namespace keys {
inline const term::Key kTab = scanKey(term::scan::kTab, 0x09);
inline const term::Key kEnter = scanKey(term::scan::kEnter, 0x0D);
inline const term::Key kEsc = scanKey(term::scan::kEsc, 0x1B);
inline const term::Key kBackspace = scanKey(term::scan::kBackspace, 0x08);
inline const term::Key kUp = scanKey(term::scan::kUp);
inline const term::Key kDown = scanKey(term::scan::kDown);
inline const term::Key kHome = scanKey(term::scan::kHome);
inline const term::Key kEnd = scanKey(term::scan::kEnd);
inline const term::Key kIns = scanKey(term::scan::kInsert);
inline const term::Key kPlus = scanKey(shell::keycode::kEquals, '+', term::kLeftShift);
inline const term::Key kMinus = scanKey(shell::keycode::kMinus, '-');
}  // namespace keys

class ScriptedConsole : public term::Console {
 public:
  explicit ScriptedConsole(int rows = 25) : screen_(rows) {}
  term::Screen& screen() override { return screen_; }
  bool keyWaiting() override;
  term::Key readKey() override;
  bool waitForKey(int) override { return !keys_.empty(); }
  uint8_t shiftState() override { return shifts_; }
  void refresh() override {}

  // A key the user types when the program next waits for one.
  void type(term::Key k) { keys_.push_back({k, false}); }
  void type(std::initializer_list<term::Key> ks) { for (auto k : ks) type(k); }
  // Characters typed one by one (code page 866 bytes).
  void typeText(const std::string& cp866);
  // A key already waiting (typed while the previous command ran).
  void typeAhead(term::Key k) { keys_.push_back({k, true}); }
  // A key typed while a command runs: it is waiting once the program has asked whether
  // a key waits `polls` times more (so a test can press a key in the middle of a command).
  void typeDuring(term::Key k, int polls) { keys_.push_back({k, true, polls}); }
  size_t pending() const { return keys_.size(); }

  // The screen as it was each time a key was taken (UTF-8, rows joined by '\n').
  const std::vector<std::string>& screensAtKeys() const { return seen_; }
  // Did any screen seen at a key hold `utf8`?
  bool sawText(const std::string& utf8) const;

 private:
  struct Scripted {
    term::Key key;
    bool ahead;
    int polls = 0;
  };
  term::Screen screen_;
  std::deque<Scripted> keys_;
  uint8_t shifts_ = 0;
  std::vector<std::string> seen_;
};

// The whole screen as UTF-8 text, rows joined by '\n'.
std::string screenText(const term::Screen& s);
// Cells [col, col + n) of a row as UTF-8.
std::string textAt(const term::Screen& s, int col, int row, int n);

// Thrown by the exit handler the fixture installs.
struct ShellExited {
  int code;
};

struct ImageFile {
  std::string name;  // RT-11 name
  std::string data;
  int year, month, day;
};
// Formats and initialises an image of the format (1 MY .. 4 DZ up) through the volume
// library and enters the files. Leaves the drive paths as it found them.
void makeImage(const std::filesystem::path& path, int formatCode,
               const std::vector<ImageFile>& files);
// Initialises the selected drive (home block and an empty directory) and enters the files
// through the volume library; the program's volume is fresh afterwards.
void fillSelectedVolume(shell::ShellState& state, const std::vector<ImageFile>& files);
// The permanent file of that name ("NAME.TXT") in the RT-11 panel's listing, or nullptr.
const volume::Entry* listedRtFile(const shell::ShellState& state, const std::string& nameText);
// The permanent files of the listing.
int listedRtFiles(const shell::ShellState& state);

// Runs each test in a fresh temporary folder: `host/` is the current directory (the DOS
// side), a.dsk and b.dsk beside it are drives A: and B: (absent until a test makes them).
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Installs a console of `rows` rows (before start()).
  void useRows(int rows);
  // The start-up up to and including the splash window, which it closes with a blank.
  void start(bool colour = true);
  // Writes a host file into host/.
  void hostFile(const std::string& name, const std::string& data);
  // Runs dispatchKey until the script is used up.
  void runKeys();
  // Runs the keys and tells whether any screen seen while they ran held `utf8`.
  bool runAndSee(const std::string& utf8);

  ScriptedConsole& con() { return *console_; }
  shell::ShellState& state() { return *state_; }
  const term::Screen& scr() { return console_->screen(); }
  kittest::ScratchFolder root_{"kova_shell"};
  std::filesystem::path host_, imageA_, imageB_;

 private:
  std::unique_ptr<ScriptedConsole> console_;
  std::unique_ptr<shell::ShellState> state_;
  std::filesystem::path startDir_;
};

// The packed local date and time of a host file's last change, as the host library gives it.
host::FileDateTime hostDate(const std::filesystem::path& p);
// Sets a host file's modification time to 09:00 local time of that day.
void setModified(const std::filesystem::path& p, int year, int month, int day);

}  // namespace shelltest
