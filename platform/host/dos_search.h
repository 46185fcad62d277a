// The DOS directory search (find first, find next) over a host directory.
//
// Order: "." and ".." first, then every other entry in byte order of its name. Names that
// begin with "." are hidden and never returned. Only directories and regular files are
// returned; a symbolic link counts as what it points to (a dangling link is skipped).
//
// Each result keeps the full host name, which every command uses, and a name for the
// screen in code page 866 (at most 12 characters):
//   - a name that fits 8.3 (base of 1-8 characters, at most one ".", a type of 1-3, no
//     blank, no character outside code page 866) is given as it is, dosName = true, and
//     the listing lays it out in DOS columns ("README  .TXT");
//   - ".", ".." likewise (dosName = true);
//   - any other name of at most 12 characters is given as it is, dosName = false;
//   - a longer one is cut to 11 characters followed by "~", dosName = false.
//   Characters that code page 866 lacks (and control characters) show as "?".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_files.h"

namespace host {

constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr int kHostNameBytes = 256;  // NAME_MAX + 1

// One search result (a plain record, so that it can live in memory-service blocks).
struct SearchResult {
  uint8_t attribute = 0;   // kAttrDirectory for a directory, kAttrArchive for a file
  FileDateTime dateTime;   // last change, local time
  uint64_t size = 0;       // bytes; 0 for a directory
  char name[13] = {};      // the name for the screen, code page 866, zero-terminated
  bool dosName = false;    // name fits 8.3 (lay it out in DOS columns)
  char hostName[kHostNameBytes] = {};  // the full host name, zero-terminated
};

// The screen name of a host name and whether it fits 8.3 (the rules above).
void displayName(const std::string& hostName, char (&name)[13], bool* dosName);

class DirectorySearch {
 public:
  // Starts a search of `directory` ("." for the current one): 0 and the first result, 18
  // when it holds nothing to list, 3 when it is missing or not a directory. A directory
  // without read permission lists only "." and "..".
  int findFirst(const std::string& directory, SearchResult* result);
  // The next result: 0, or 18 when there are no more.
  int findNext(SearchResult* result);

 private:
  int fill(SearchResult* result);
  std::string directory_;
  std::vector<std::string> names_;
  size_t next_ = 0;
};

}  // namespace host
