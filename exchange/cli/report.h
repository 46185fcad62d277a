// How rt11 tells what went wrong: one English line on standard error,
//   rt11: IMAGE: what went wrong           a command failed on an image (exit 1)
//   rt11: what went wrong                  wrong usage (exit 2), with a hint at --help
#pragma once

#include <string_view>

namespace cli {

enum ExitStatus : int {
  kExitDone = 0,
  kExitFailed = 1,
  kExitUsage = 2,
};

// "rt11: IMAGE: what"; returns kExitFailed so that a command can end with it.
int fail(std::string_view image, std::string_view what);
// "rt11: IMAGE: what" for a note that does not fail the command.
void note(std::string_view image, std::string_view what);
// "rt11: what" and the hint; returns kExitUsage.
int usageError(std::string_view what);

}  // namespace cli
