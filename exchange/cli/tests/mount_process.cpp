#include "mount_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "peer.h"

namespace clitest {

using namespace std::chrono_literals;

MountProcess::~MountProcess() {
  if (pid_ > 0) kill();
}

bool MountProcess::start(const fs::path& image, const fs::path& dir,
                         const std::vector<std::string>& extra, const fs::path& log) {
  dir_ = dir;
  log_ = log;
  std::vector<std::string> argv{rt11Program().string(), "mount", image.string(), dir.string(),
                                "-f"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  for (auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
    if (mounted()) return true;
    if (wait(0s) >= 0) return false;
  }
  return false;
}

bool MountProcess::mounted() const {
  struct stat a, b;
  return ::stat(dir_.c_str(), &a) == 0 && ::stat(dir_.parent_path().c_str(), &b) == 0 &&
         a.st_dev != b.st_dev;
}

int MountProcess::unmount() {
  const ProgramRun u = runProgram({"fusermount3", "-u", dir_.string()});
  if (u.status != 0) return -1;
  return wait(10s);
}

void MountProcess::kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
  (void)wait(10s);
  // A process that still has a file open in the dead mount keeps it busy for a moment:
  // try again, and in the end detach it lazily, so that the next mount finds the folder.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (runProgram({"fusermount3", "-u", dir_.string()}).status == 0 || !stillMounted()) return;
    std::this_thread::sleep_for(20ms);
  }
  (void)runProgram({"fusermount3", "-u", "-z", dir_.string()});
}

bool MountProcess::stillMounted() const {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point;
  std::string rest;
  while (mounts >> device >> point && std::getline(mounts, rest))
    if (point == dir_.string()) return true;
  return false;
}

// The exit status once the process has ended within `limit`, else -1.
int MountProcess::wait(std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (pid_ <= 0) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(20ms);
  }
}

std::string MountProcess::log() const { return readFile(log_); }

}  // namespace clitest
