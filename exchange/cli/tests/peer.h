// The outside RT-11 tool beside the project (../shared/peers/xferx-run) and rt11 itself,
// as the interoperation tests use them: both listings reduced to one form, so that they can
// be compared entry for entry, and files copied in and out by each.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host_files.h"
#include "run_program.h"
#include "scratch_folder.h"
#include "shared_folder.h"

namespace clitest {

namespace fs = std::filesystem;

// One directory entry as a listing shows it.
struct ListedRow {
  enum class Kind { kFile, kProtected, kTentative, kUnused } kind = Kind::kFile;
  std::string name;  // files only: NAME.EXT without blanks
  std::string date;  // files only: YYYY-MM-DD, "" when undated
  unsigned length = 0;
  unsigned start = 0;
  bool operator==(const ListedRow&) const = default;
};
std::string describe(const std::vector<ListedRow>& rows);

struct PeerListing {
  bool mounted = false;  // the tool read a directory at all
  int segmentsInChain = 0;
  std::vector<ListedRow> rows;
  std::string text;  // what it printed, for messages
};

// The tool in the shared folder (nullopt when absent).
std::optional<fs::path> peerTool();
// The peer is a Python program: python3 is on PATH.
bool peerCanRun();

// Runs the tool on `image` (mounted as DL0:) with the commands, one -c each, in `dir`.
ProgramRun runPeer(const fs::path& image, const std::vector<std::string>& commands,
                   const fs::path& dir);
// The tool's "examine" of the image: segments and entries in chain order.
PeerListing peerListing(const fs::path& image);

// rt11 run with the arguments; rt11's ls --full parsed into rows.
fs::path rt11Program();
ProgramRun rt11(const std::vector<std::string>& args, const fs::path& dir = {});
std::optional<std::vector<ListedRow>> rt11Listing(const fs::path& image,
                                                  const std::vector<std::string>& extra = {});

// Files of a host folder: name and bytes, sorted by name.
std::vector<std::pair<std::string, std::string>> folderFiles(const fs::path& dir);
using kittest::readFile;
using kittest::writeFile;
using kittest::setFileDate;
using kittest::fileDate;

}  // namespace clitest
