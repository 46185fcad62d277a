// Directory search over a host directory, with the screen names of host names.
#include "dos_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cp866.h"

namespace host {
namespace {

// The host name (UTF-8) in code page 866, "?" for what the code page lacks, for control
// characters and for bytes that are not UTF-8. *clean tells whether nothing became "?".
std::string toCp866(const std::string& utf8, bool* clean) {
  std::string out;
  *clean = true;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = uint8_t(utf8[i]);
    char32_t cp = 0;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, len = 4;
    } else {
      len = 0;
    }
    bool ok = len != 0 && i + len <= utf8.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = uint8_t(utf8[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    std::optional<uint8_t> ch;
    if (ok && cp >= 0x20 && cp != 0x7F) ch = term::unicodeToCp866(cp);
    if (ch) {
      out += char(*ch);
    } else {
      out += '?';
      *clean = false;
    }
    i += ok ? len : 1;
  }
  return out;
}

bool fits83(const std::string& cp, bool clean) {
  if (!clean || cp.find(' ') != std::string::npos) return false;
  const auto dot = cp.find('.');
  if (dot == std::string::npos) return !cp.empty() && cp.size() <= 8;
  if (cp.find('.', dot + 1) != std::string::npos) return false;
  const size_t ext = cp.size() - dot - 1;
  return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

}  // namespace

void displayName(const std::string& hostName, char (&name)[13], bool* dosName) {
  std::memset(name, 0, sizeof name);
  if (hostName == "." || hostName == "..") {
    std::memcpy(name, hostName.data(), hostName.size());
    *dosName = true;
    return;
  }
  bool clean = false;
  std::string cp = toCp866(hostName, &clean);
  *dosName = fits83(cp, clean);
  if (cp.size() > 12) cp = cp.substr(0, 11) + "~";
  std::memcpy(name, cp.data(), cp.size());
}

int DirectorySearch::findFirst(const std::string& directory, SearchResult* result) {
  directory_ = directory.empty() ? "." : directory;
  names_.clear();
  next_ = 0;
  DIR* dir = opendir(directory_.c_str());
  if (!dir) {
    // A directory that may be entered but not read (search permission without read
    // permission) still has "." and "..": they are listed, so that the way back stays open.
    if (errno != EACCES) return kDosPathNotFound;
    names_ = {".", ".."};
    return fill(result);
  }
  std::vector<std::string> found;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;  // ".", ".." and hidden files
    found.emplace_back(e->d_name);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());  // byte order: char_traits compares unsigned
  names_.reserve(found.size() + 2);
  names_.emplace_back(".");
  names_.emplace_back("..");
  for (auto& n : found) names_.push_back(std::move(n));
  return fill(result);
}

int DirectorySearch::findNext(SearchResult* result) { return fill(result); }

int DirectorySearch::fill(SearchResult* result) {
  while (next_ < names_.size()) {
    const std::string& n = names_[next_++];
    struct stat st {};
    if (stat((directory_ + "/" + n).c_str(), &st) != 0) continue;  // gone, or a dangling link
    const bool isDir = S_ISDIR(st.st_mode);
    if (!isDir && !S_ISREG(st.st_mode)) continue;
    *result = SearchResult{};
    result->attribute = isDir ? kAttrDirectory : kAttrArchive;
    result->dateTime = packLocalTime(int64_t(st.st_mtime));
    result->size = isDir ? 0 : uint64_t(st.st_size);
    displayName(n, result->name, &result->dosName);
    std::memcpy(result->hostName, n.data(), std::min(n.size(), sizeof result->hostName - 1));
    return 0;
  }
  return kDosNoMoreFiles;
}

}  // namespace host
