// rt11 mount run as a child process for the tests that go through the kernel: started in
// the foreground with its output in a log file, waited for until the folder is served,
// unmounted with fusermount3 -u or killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

class MountProcess {
 public:
  ~MountProcess();

  // Starts rt11 mount IMAGE DIR -f EXTRA... and waits until the folder is served; false
  // when the process ended or 10 s passed first (log() tells why).
  bool start(const std::filesystem::path& image, const std::filesystem::path& dir,
             const std::vector<std::string>& extra, const std::filesystem::path& log);
  // The folder is a mount of its own (its device differs from its parent's).
  bool mounted() const;
  // fusermount3 -u, then the process's exit status (-1 when it did not end in 10 s).
  int unmount();
  // The signal (SIGKILL unless told), then the process waited for and the mount taken
  // away with fusermount3 -u if it is still there (lazily, -z, when it stays busy).
  void kill(int signal = 9);
  // The folder is still listed as a mount point (of a live or of a dead mount).
  bool stillMounted() const;
  std::string log() const;

 private:
  int wait(std::chrono::seconds limit);

  std::filesystem::path dir_, log_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace clitest
