/*
 * Runs simulator scripts as a child process and turns the text it prints into values per case. A
 * script goes from a command list to a temporary file, the child writes all its output to a second
 * one, and the parent reads that back only after the child has exited. The parser then walks that
 * text line by line, filing each under the case whose marker came last. Start failures travel as
 * an empty path or an unset child id and surface as a run that has not started.
 */
#include "simh_driver.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace simhcheck {

std::optional<std::string> findSimulator() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry means the current directory, so "/bin::/usr/bin" also tries "./pdp11".
    if (dir.empty()) dir = ".";
    std::string candidate = std::string(dir) + "/pdp11";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

namespace {

// A file in the temporary directory, removed again when the object goes.
class TemporaryFile {
 public:
  // On failure the path stays empty, which is how the owner learns of it; no exception is thrown
  // here for a failed create or write.
  explicit TemporaryFile(const std::string& contents) {
    std::string pattern = (std::filesystem::temp_directory_path() / "simhcheck-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp fills in the X characters and creates the file, which reserves the name; the stream
    // below reopens it by that name, so the descriptor is not needed.
    int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::close(fd);
    path_ = name.data();
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) {
      std::filesystem::remove(path_);
      path_.clear();
    }
  }
  ~TemporaryFile() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string scriptText(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& line : commands) text += line + '\n';
  // The added quit makes the simulator exit after the last command, which finish() waits for.
  return text + "quit\n";
}

}  // namespace

struct BackgroundScript::Files {
  explicit Files(const std::vector<std::string>& commands) : script(scriptText(commands)), output("") {}
  TemporaryFile script;
  TemporaryFile output;   // the simulator's standard output and error
};

BackgroundScript::BackgroundScript(const std::string& simulator, const std::vector<std::string>& commands)
    : files_(std::make_unique<Files>(commands)), started_(std::chrono::steady_clock::now()) {
  // child_ stays -1 here, so finish() returns the default result with started false.
  if (files_->script.path().empty() || files_->output.path().empty()) return;
  child_ = ::fork();
  if (child_ == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(files_->output.path().c_str(), O_WRONLY | O_TRUNC);
    // The child leaves through _exit, not exit, so that it neither flushes stdio buffers copied
    // from the parent nor runs the parent's exit handlers. 127 is the code finish() reads as
    // "could not be started".
    if (in < 0 || out < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(simulator.c_str(), simulator.c_str(), files_->script.path().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

BackgroundScript::~BackgroundScript() {
  // Waits for the child rather than killing it, and does so before files_ is destroyed, so the
  // script and output files outlive the process using them.
  if (child_ > 0) finish();
}

ScriptRun BackgroundScript::finish() {
  ScriptRun run;
  if (child_ <= 0) return run;
  int status = 0;
  struct rusage usage {};
  // A signal can interrupt the wait, which is then repeated; wait4 gives the usage of this one
  // child.
  while (::wait4(child_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Marks the child as reaped, so a second finish() returns an empty result and the destructor
  // does not wait again.
  child_ = -1;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.started = run.exitStatus != 127;
  std::ifstream in(files_->output.path(), std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

ScriptRun runScript(const std::string& simulator, const std::vector<std::string>& commands) {
  return BackgroundScript(simulator, commands).finish();
}

std::string caseMarker(int number) { return "@@case " + std::to_string(number); }

namespace {

// Seven digits at most keep the value within 32 bits; callers check the 16-bit limit themselves.
// "000350" gives 232. On failure value may hold a partial result.
bool parseOctal(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 7) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return false;
    value = value * 8 + uint32_t(c - '0');
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isRegisterName(std::string_view name) {
  static const char* const names[] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC", "PSW"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

std::map<int, CaseOutput> parseBatchOutput(std::string_view output) {
  std::map<int, CaseOutput> cases;
  CaseOutput* current = nullptr;
  static constexpr std::string_view kMarker = "@@case ";
  while (!output.empty()) {
    size_t end = output.find('\n');
    std::string_view line = trim(output.substr(0, end));
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (line.starts_with(kMarker)) {
      current = &cases[std::atoi(std::string(line.substr(kMarker.size())).c_str())];
      continue;
    }
    if (current == nullptr || line.empty() || line == "Goodbye") continue;
    // Colon plus tab marks an examine line. A stop line such as "HALT instruction, PC: 001006
    // (HALT)" has a space after its colon and so falls through to the test below.
    size_t colon = line.find(":\t");
    if (colon != std::string_view::npos) {
      std::string_view key = line.substr(0, colon);
      uint32_t value = 0;
      uint32_t address = 0;
      if (parseOctal(trim(line.substr(colon + 2)), value) && value <= 0177777) {
        if (isRegisterName(key)) {
          current->registers[std::string(key)] = uint16_t(value);
          continue;
        }
        if (parseOctal(key, address) && address <= 0177777) {
          current->words[uint16_t(address)] = uint16_t(value);
          continue;
        }
      }
    }
    // Only the first stop message of a case is kept as its stop; a later one lands in unexpected.
    if (current->stop.empty() && line.find(", PC: ") != std::string_view::npos) {
      current->stop = std::string(line);
      continue;
    }
    // Anything else, such as a command the simulator refused (shown as the script line and
    // then its error), is kept so that the comparison can report it.
    current->unexpected.emplace_back(line);
  }
  return cases;
}

}  // namespace simhcheck
