// A fresh directory for one test, removed with everything in it afterwards; the test runs
// with it as the current directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.h"

namespace host_test {

class TempDirectory {
 public:
  TempDirectory() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder_.path());
  }
  ~TempDirectory() { std::filesystem::current_path(old_); }
  const std::filesystem::path& path() const { return folder_.path(); }

  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  kittest::ScratchFolder folder_{"host-test"};
  std::filesystem::path old_;
};

}  // namespace host_test
