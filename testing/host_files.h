// Host files as tests make and check them: whole contents read and written (as text or as
// bytes), and the day of the modification time (local time, as the programs take it) set
// and read.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kittest {

// The whole file; "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the file hold exactly `bytes`.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

// The whole file as bytes; none when it cannot be read.
inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Makes the file hold exactly `bytes`.
inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Sets the modification time to noon, local time, of that day.
inline void setFileDate(const std::filesystem::path& path, int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&t);
  ::utime(path.c_str(), &times);
}

// The local day of the modification time as YYYY-MM-DD.
inline std::string fileDate(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  std::tm t{};
  localtime_r(&st.st_mtime, &t);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

}  // namespace kittest
