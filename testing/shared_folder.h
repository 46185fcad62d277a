// Tests that need the project's shared folder beside the repository (real RT-11 volumes,
// paper tapes, the peer tools). Where it is absent such a test is skipped with the reason;
// under CI (the environment variable CI set to "true") it fails instead, so that a CI run
// that lost the folder does not pass on skipped tests.
//
//   const fs::path tape = kittest::sharedFolder() / "fixtures" / "pdp11" / "basic.ptap";
//   KIT_NEED_SHARED(tape);
//
// Tests that need a tool CI installs (tmux, zstd, SIMH's pdp11, ...) are treated alike:
//
//   KIT_NEED_TOOL(tmuxtest::TmuxSession::available(), "tmux is not installed");
//
// Both return from the function they are in (a test body or SetUp).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kittest {

// The shared folder beside the source tree (kit_add_tests tells every test where it is).
inline std::filesystem::path sharedFolder() { return KIT_SHARED_FOLDER; }

inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

}  // namespace kittest

#define KIT_NEED_SHARED(file)                                                             \
  do {                                                                                    \
    const std::filesystem::path kit_needed_ = (file);                                     \
    if (!kit_needed_.empty() && std::filesystem::exists(kit_needed_)) break;              \
    if (::kittest::underCi())                                                             \
      GTEST_FAIL() << "the shared file " << kit_needed_ << " is absent (CI needs it)";    \
    GTEST_SKIP() << "the shared file " << kit_needed_ << " is absent";                    \
  } while (0)

#define KIT_NEED_TOOL(present, reason)                                                    \
  do {                                                                                    \
    if (present) break;                                                                   \
    if (::kittest::underCi()) GTEST_FAIL() << reason << " (CI needs it)";                 \
    GTEST_SKIP() << reason;                                                               \
  } while (0)
