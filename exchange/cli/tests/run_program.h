// Runs a program as a user's shell would and collects what it printed and its exit status,
// for the tests that drive rt11, its Midnight Commander helper and the outside RT-11 tool.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct ProgramRun {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

// argv[0] is the program (a path, or a name looked up on PATH); `dir` the working
// directory ("" the test's own); `input` goes to standard input.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& dir = "",
                      const std::string& input = "");

}  // namespace clitest
