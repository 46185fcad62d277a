// A private folder for the files one test makes, removed with everything in it when the
// object goes. mkdtemp gives it a name of its own, so that tests and runs of the suite side
// by side never share one.
//
//   kittest::ScratchFolder dir_{"zqsys"};  // a member of the fixture
//   const fs::path image = dir_ / "a.dsk";
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kittest {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "kit") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    // A test may have taken the owner's rights away to see a write fail.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace kittest
