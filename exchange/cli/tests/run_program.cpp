/*
 * Runs a program in a child process, feeds it the input and collects its two output streams
 * separately until both close, then reaps it and returns its exit status.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>

namespace clitest {

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& dir,
                      const std::string& input) {
  ProgramRun run;
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The child must drop its copy of the input pipe's write end, or it would never see the end of
    // its own standard input.
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]})
      close(fd);
    // 126 marks a folder that cannot be entered, 127 a program that cannot be started.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  // Standard input is written first and closed; the programs here read it whole or not at
  // all, and what they print is read while they run so that no pipe fills up.
  if (!input.empty()) std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  close(inPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // A closed stream has fd -1, which poll ignores. A hang-up also sets revents, so the read
      // below returns 0 and closes that stream.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[k]->append(buffer, size_t(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace clitest
