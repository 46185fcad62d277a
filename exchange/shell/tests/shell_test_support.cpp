#include "shell_test_support.h"

#include <sys/time.h>

#include <cstdlib>
#include <fstream>

#include "command_keys.h"
#include "cp866.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "format.h"
#include "image_diskette.h"
#include "memory_service.h"
#include "screen_layout.h"
#include "shell_program.h"
#include "shell_state.h"

namespace shelltest {

namespace {

// Scan codes of the US layout for letters and digits.
uint8_t scanOf(char ch) {
  // Keys in a row have consecutive scan codes, so 'e', index 2 in the second row, gives 0x10 + 2 =
  // 0x12.
  static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  char c = char(std::tolower(uint8_t(ch)));
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; kRows[r][i]; ++i) {
      if (kRows[r][i] == c) return uint8_t(kFirst[r] + i);
    }
  }
  switch (c) {
    case ' ': return 0x39;
    case '.': return 0x34;
    case '-': return 0x0C;
    case '_': return 0x0C;
    case '/': return 0x35;
    default: return 0;
  }
}

[[noreturn]] void throwExit(int code) { throw ShellExited{code}; }

}  // namespace

term::Key keyOf(char ch, uint8_t shifts) {
  // The scan code is the high byte and the character the low one: 'q' gives 0x1071. The cast stops
  // a code page 866 byte above 0x7F from sign-extending into the scan code.
  return term::Key{uint16_t(scanOf(ch) << 8 | uint8_t(ch)), shifts};
}

term::Key fKey(int n, uint8_t shifts) {
  return term::Key{uint16_t((0x3A + n) << 8), shifts};
}

term::Key scanKey(uint8_t scan, uint8_t character, uint8_t shifts) {
  return term::Key{uint16_t(scan << 8 | character), shifts};
}

bool ScriptedConsole::keyWaiting() {
  if (keys_.empty() || !keys_.front().ahead) return false;
  // With polls at 2, two questions are answered no and the third yes. Only the front key counts
  // down, and readKey ignores the count.
  if (keys_.front().polls > 0) {
    --keys_.front().polls;
    return false;
  }
  return true;
}

term::Key ScriptedConsole::readKey() {
  // Saved before the empty check, so the screen on which the script ran out is kept too.
  seen_.push_back(screenText(screen_));
  if (keys_.empty()) throw term::ScriptExhausted();
  term::Key k = keys_.front().key;
  keys_.pop_front();
  shifts_ = k.shifts;
  return k;
}

void ScriptedConsole::typeText(const std::string& cp866) {
  for (char ch : cp866) {
    uint8_t s = scanOf(ch);
    type(term::Key{uint16_t(s << 8 | uint8_t(ch)), 0});
  }
}

bool ScriptedConsole::sawText(const std::string& utf8) const {
  for (const std::string& s : seen_) {
    if (s.find(utf8) != std::string::npos) return true;
  }
  return false;
}

std::string screenText(const term::Screen& s) {
  std::string out;
  for (int r = 1; r <= s.rows(); ++r) {
    out += s.rowText(r);
    out += '\n';
  }
  return out;
}

std::string textAt(const term::Screen& s, int col, int row, int n) {
  std::string bytes;
  for (int c = col; c < col + n; ++c) bytes.push_back(char(s.cell(c, row).ch));
  return term::cp866ToUtf8(bytes);
}

void makeImage(const std::filesystem::path& path, int formatCode,
               const std::vector<ImageFile>& files) {
  diskette::ImageDiskette& drives = diskette::imageDrives();
  const std::string savedA = drives.imagePath(0);
  { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
  drives.setImagePath(0, path.string());
  // A shell of its own formats and fills the image; the test's shell is not touched.
  shell::ShellState maker;
  volume::FormatProgress quiet;
  ASSERT_EQ(shell::formatDiskette(maker.selection, formatCode, 0, quiet), 0);
  fillSelectedVolume(maker, files);
  drives.setImagePath(0, savedA);
}

const volume::Entry* listedRtFile(const shell::ShellState& state, const std::string& nameText) {
  for (const volume::Entry& e : state.rtListing.entries)
    if (e.isFile() && e.name.text() == nameText) return &e;
  return nullptr;
}

int listedRtFiles(const shell::ShellState& state) {
  int n = 0;
  for (const volume::Entry& e : state.rtListing.entries) n += e.isFile() ? 1 : 0;
  return n;
}

void fillSelectedVolume(shell::ShellState& state, const std::vector<ImageFile>& files) {
  ASSERT_EQ(shell::initialiseRtVolume(state), 0);
  shell::startRtVolume(state);
  volume::Volume& v = *state.volume;
  ASSERT_EQ(v.read(), volume::kDirectoryExact);
  for (const ImageFile& f : files) {
    std::string data = f.data;
    const uint32_t blocks = uint32_t((data.size() + 511) / 512);
    data.resize(size_t(blocks) * 512, '\0');
    const volume::Allocation a = v.allocate(volume::FileName::parse(f.name), blocks);
    ASSERT_TRUE(a.ok()) << f.name;
    if (blocks > 0) {
      ASSERT_EQ(v.writeBlocks(a.start, blocks, data.data()), volume::IoResult::kOk);
    }
    ASSERT_EQ(v.enter(a, blocks, volume::makeRt11Date(f.year, f.month, f.day)),
              volume::ChangeResult::kDone)
        << f.name;
    ASSERT_EQ(v.commit(), volume::IoResult::kOk);
  }
  shell::startRtVolume(state);
}

void ShellTest::SetUp() {
  startDir_ = std::filesystem::current_path();
  host_ = root_ / "host";
  std::filesystem::create_directory(host_);
  std::filesystem::current_path(host_);
  imageA_ = root_ / "a.dsk";
  imageB_ = root_ / "b.dsk";
  diskette::installService(nullptr);
  diskette::imageDrives().setImagePath(0, imageA_.string());
  diskette::imageDrives().setImagePath(1, imageB_.string());
  host::memoryService().reset();
  useRows(25);
  shell::setExitHandler(throwExit);
}

void ShellTest::TearDown() {
  host::memoryService().reset();  // a test's refusals end first: the state gives all back
  state_.reset();
  std::filesystem::current_path(startDir_);
}

void ShellTest::useRows(int rows) {
  // A fresh shell for each console: nothing of an earlier one stays.
  state_.reset();
  console_ = std::make_unique<ScriptedConsole>(rows);
  state_ = std::make_unique<shell::ShellState>(console_.get());
}

void ShellTest::start(bool colour) {
  con().type(keyOf(' '));  // closes the splash window
  shell::startShellScreen(state(), shell::ShellOptions{colour});
}

void ShellTest::hostFile(const std::string& name, const std::string& data) {
  std::ofstream out(host_ / name, std::ios::binary);
  out << data;
}

void ShellTest::runKeys() {
  while (con().pending() > 0) shell::dispatchKey(*state_);
}

bool ShellTest::runAndSee(const std::string& utf8) {
  // Screens saved before this call do not count. What appears after the last key is not saved
  // either, so look for it with scr().
  const size_t from = con().screensAtKeys().size();
  runKeys();
  const auto& seen = con().screensAtKeys();
  for (size_t i = from; i < seen.size(); ++i) {
    if (seen[i].find(utf8) != std::string::npos) return true;
  }
  return false;
}

host::FileDateTime hostDate(const std::filesystem::path& p) {
  int h = -1;
  host::FileDateTime dt;
  EXPECT_EQ(host::openFile(p.string(), &h), 0) << p;
  EXPECT_EQ(host::getFileDateTime(h, &dt), 0);
  host::closeFile(h);
  return dt;
}

void setModified(const std::filesystem::path& p, int year, int month, int day) {
  struct tm t {};
  // The -1 lets mktime work out daylight saving time.
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = 9, t.tm_isdst = -1;
  struct timeval tv[2];
  tv[0].tv_sec = tv[1].tv_sec = mktime(&t);
  tv[0].tv_usec = tv[1].tv_usec = 0;
  ASSERT_EQ(utimes(p.c_str(), tv), 0);
}

}  // namespace shelltest
