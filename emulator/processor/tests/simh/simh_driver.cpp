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

namespace simhcheck {

std::optional<std::string> findSimulator() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) dir = ".";
    std::string candidate = std::string(dir) + "/pdp11";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

namespace {

// A script file that removes itself.
class TemporaryScript {
 public:
  explicit TemporaryScript(const std::vector<std::string>& commands) {
    std::string pattern = (std::filesystem::temp_directory_path() / "simhcheck-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::close(fd);
    path_ = name.data();
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : commands) out << line << '\n';
    out << "quit\n";
    if (!out) {
      std::filesystem::remove(path_);
      path_.clear();
    }
  }
  ~TemporaryScript() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  TemporaryScript(const TemporaryScript&) = delete;
  TemporaryScript& operator=(const TemporaryScript&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

ScriptRun runScript(const std::string& simulator, const std::vector<std::string>& commands) {
  ScriptRun run;
  TemporaryScript script(commands);
  if (script.path().empty()) return run;

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return run;
  auto started = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return run;
  }
  if (child == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execl(simulator.c_str(), simulator.c_str(), script.path().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  run.started = true;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got > 0) {
      run.output.append(buffer, size_t(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (run.exitStatus == 127) run.started = false;
  return run;
}

std::string caseMarker(int number) { return "@@case " + std::to_string(number); }

namespace {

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
