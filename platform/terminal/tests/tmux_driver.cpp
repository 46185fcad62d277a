/*
 * Controls a tmux pane by spawning a short-lived tmux client for each request and reading its
 * output through a pipe. The private tmux() call does this for the other methods, tying them
 * together through one socket name and leaving the reason for a failure in error_. start() has to
 * come first, since it creates the session "main" that the later requests address. The waiting
 * methods have no notification to rely on, so they repeat captures or status queries until a
 * condition or a limit is met.
 */
#include "tmux_driver.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace tmuxtest {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

// The environment tmux itself runs in: the test's own, outside any tmux the tests may have
// been started from, with a UTF-8 locale so the server keeps the pane's characters.
std::vector<std::string> tmuxEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    // LC_ALL and LC_CTYPE must go as well as LANG, because either would override the LANG appended
    // below.
    if (v.starts_with("TMUX=") || v.starts_with("TMUX_PANE=") || v.starts_with("LC_ALL=") ||
        v.starts_with("LANG=") || v.starts_with("LC_CTYPE="))
      continue;
    env.emplace_back(v);
  }
  env.emplace_back("LANG=C.UTF-8");
  return env;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn call is done. The closing null is the end mark that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

bool TmuxSession::available() {
  const char* path = getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry stands for the current directory: "/usr/bin::/bin" tries /usr/bin/tmux,
    // ./tmux, then /bin/tmux.
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append("/tmux");
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

TmuxSession::TmuxSession() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, the counter the sessions within
  // one: the third session of process 4242 gets "kit-test-4242-2".
  socket_ = "kit-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

TmuxSession::~TmuxSession() {
  if (started_) tmux({"kill-server"});
}

bool TmuxSession::tmux(const std::vector<std::string>& args, std::string* out) {
  // The empty configuration from /dev/null keeps a user's own tmux settings from changing the
  // results.
  std::vector<std::string> argv{"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = tmuxEnvironment();
  auto argp = pointers(argv);
  auto envp = pointers(env);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    error_ = std::string("pipe: ") + strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: the write end is copied onto both output streams
  // before the original descriptor is closed.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "tmux", &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before the loop below, or read() would never report
  // the end of the output.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    error_ = std::string("cannot run tmux: ") + strerror(rc);
    return false;
  }
  std::string text;
  char buf[4096];
  // The pipe is drained before waitpid(), since a client with more output than the pipe holds
  // would block and never exit.
  for (;;) {
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n > 0) {
      text.append(buf, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // Built before `text` is moved out below. A success leaves error_ as it was, so it means
  // something only after a false result.
  if (!ok) error_ = "tmux " + (args.empty() ? std::string() : args.front()) + " failed: " + text;
  if (out) *out = std::move(text);
  return ok;
}

bool TmuxSession::start(const std::vector<std::string>& argv, int cols, int rows,
                        const std::vector<std::string>& env, const std::string& term,
                        const std::string& dir) {
  // One object serves one start: the flag is set even when tmux fails, so a second attempt is
  // refused too.
  if (started_) {
    error_ = "session already started";
    return false;
  }
  // One tmux command line, so the options hold before the program's first output.
  std::vector<std::string> args{"start-server", ";",
                                "set-option", "-g", "remain-on-exit", "on", ";",
                                "set-option", "-g", "status", "off", ";",
                                "set-option", "-g", "history-limit", "2000", ";",
                                "set-option", "-g", "default-terminal", term, ";",
                                "new-session", "-d", "-s", "main",
                                "-x", std::to_string(cols), "-y", std::to_string(rows)};
  if (!dir.empty()) {
    args.push_back("-c");
    args.push_back(dir);
  }
  for (const auto& e : env) {
    args.push_back("-e");
    args.push_back(e);
  }
  // Ends the options of new-session, so -c and -e had to be added above and a dash in argv belongs
  // to the program.
  args.push_back("--");
  args.insert(args.end(), argv.begin(), argv.end());
  started_ = true;  // even a failed start may have left a server to kill
  return tmux(args);
}

bool TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys", "-t", "main"};
  args.insert(args.end(), keys.begin(), keys.end());
  return tmux(args);
}

bool TmuxSession::sendText(const std::string& utf8) {
  // With -l the word "Enter" is typed as five letters instead of pressing the key; "--" lets the
  // text begin with a dash.
  return tmux({"send-keys", "-t", "main", "-l", "--", utf8});
}

std::string TmuxSession::capture(bool withHistory) {
  std::string out;
  if (withHistory)
    tmux({"capture-pane", "-p", "-S", "-", "-t", "main"}, &out);
  else
    tmux({"capture-pane", "-p", "-t", "main"}, &out);
  return out;
}

std::string TmuxSession::captureWithAttributes() {
  std::string out;
  tmux({"capture-pane", "-p", "-e", "-t", "main"}, &out);
  return out;
}

bool TmuxSession::waitForText(const std::string& text, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The history is searched too, so text that has already scrolled off still counts. Looking
    // before checking the clock gives even a zero timeout one try.
    if (capture(true).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::pressAndSettle(const std::string& key) {
  // Taken before the key is sent; otherwise a quick redraw would already be in the reference and
  // look like no change.
  std::string last = captureWithAttributes();
  const std::string before = last;
  if (!sendKeys({key})) return false;
  for (int i = 0; i < 150 && last == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    last = captureWithAttributes();
  }
  // Four equal captures in a row, 25 ms apart, count as settled, and any difference starts the
  // count again. A pane that never rests ends the loop after 200 rounds, still with true.
  for (int same = 0, i = 0; same < 4 && i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const std::string now = captureWithAttributes();
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return true;
}

std::optional<int> TmuxSession::exitStatus() {
  std::string out;
  if (!tmux({"display-message", "-p", "-t", "main",
             "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"},
            &out))
    return std::nullopt;
  // "dead:status:signal"; tmux may mark a pane dead a moment before it has the status.
  const size_t first = out.find(':'), second = out.find(':', first + 1);
  // For example, "1:7:" gives status 7, while "1::15" has an empty status and signal 15, giving
  // 143. "0::" is a running program and gives nothing.
  if (first == std::string::npos || second == std::string::npos) return std::nullopt;
  if (out.substr(0, first) != "1") return std::nullopt;
  const std::string status = out.substr(first + 1, second - first - 1);
  const std::string signal = out.substr(second + 1, out.find_first_of("\r\n", second) - second - 1);
  if (!status.empty()) return atoi(status.c_str());
  if (!signal.empty()) return 128 + atoi(signal.c_str());
  // Dead without a status: tmux 3.3 can miss the SIGCHLD of a pane's program when the
  // machine is busy, leaving it a zombie. A SIGCHLD sent to our own server makes it reap.
  std::string server;
  // The check for a positive number matters: kill() with 0 would signal the test's own process
  // group. The status is left for a later call to collect, as waitForExit() does by polling.
  if (tmux({"display-message", "-p", "#{pid}"}, &server) && atoi(server.c_str()) > 0)
    kill(pid_t(atoi(server.c_str())), SIGCHLD);
  return std::nullopt;
}

std::optional<int> TmuxSession::waitForExit(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (auto status = exitStatus()) return status;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::panePid() {
  std::string out;
  if (!tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"}, &out)) return 0;
  return atoi(out.c_str());
}

}  // namespace tmuxtest
