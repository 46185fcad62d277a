/*
 * Runs two command-line programs on a disk image and turns what they print into ListedRow values.
 * runPeer and rt11 build an argument list and hand it to runProgram; peerListing and rt11Listing
 * then cut the captured output into rows, one by fixed columns, the other mostly by
 * blank-separated fields. Rows for unused space get no name on either side, so a name left in such
 * an entry cannot make the two lists differ.
 */
#include "peer.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

namespace clitest {

std::string describe(const std::vector<ListedRow>& rows) {
  std::ostringstream out;
  for (const ListedRow& r : rows) {
    // The enum value indexes this table, so its words must keep the order of ListedRow::Kind, and
    // a new kind needs a word here too.
    static const char* const kinds[] = {"file", "protected", "tentative", "unused"};
    out << kinds[int(r.kind)] << ' ' << r.name << ' ' << r.date << ' ' << r.length << " @"
        << r.start << '\n';
  }
  return out.str();
}


std::optional<fs::path> peerTool() {
  fs::path tool = kittest::sharedFolder() / "peers" / "xferx-run";
  if (!fs::exists(tool)) return std::nullopt;
  return tool;
}

// `command` is built into the shell, so sh has to run it; it exits with 0 only when python3 is
// found.
bool peerCanRun() { return runProgram({"sh", "-c", "command -v python3"}).status == 0; }

// peerTool() must have a value here, so callers settle that first. Each command follows its own -c
// as a single argument, which keeps the blank in "examine dl0:" from splitting it.
ProgramRun runPeer(const fs::path& image, const std::vector<std::string>& commands,
                   const fs::path& dir) {
  std::vector<std::string> argv{peerTool()->string(), "--rt11", image.string()};
  for (const std::string& c : commands) {
    argv.push_back("-c");
    argv.push_back(c);
  }
  return runProgram(argv, dir.string());
}

namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// The tool's entry lines:
//   "00#  SWAP.SYS    1987-12-02     26     0     4   0   0     14"
// name in columns 5-16, date in 17-26, then length, type, class (the status's high byte
// in octal), job, channel and start block.
PeerListing peerListing(const fs::path& image) {
  PeerListing listing;
  ProgramRun run = runPeer(image, {"examine dl0:"}, image.parent_path());
  listing.text = run.out + run.err;
  static const std::regex entry(R"(^\d+#  )");
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("*Segment")) ++listing.segmentsInChain;
    // The length test guarantees that the substr calls below start inside the line.
    if (!std::regex_search(line, entry) || line.size() < 28) continue;
    // Set before the end-of-segment test, so a directory with no other entry still counts as
    // mounted.
    listing.mounted = true;
    ListedRow row;
    const std::string name = trim(line.substr(5, 12));
    const std::string date = trim(line.substr(17, 10));
    std::istringstream rest(line.substr(27));
    unsigned type = 0, job = 0, channel = 0;
    std::string cls;
    rest >> row.length >> type >> cls >> job >> channel >> row.start;
    // Shifting the octal class by 8 rebuilds the status word: 4 gives 02000, a file; 204 gives
    // 0102000, a protected file; 1 gives 0400, a tentative one.
    const unsigned status = unsigned(std::stoul(cls, nullptr, 8)) << 8;
    if (status & 04000) continue;  // the end of a segment
    if (status & 02000) {
      row.kind = (status & 0100000) ? ListedRow::Kind::kProtected : ListedRow::Kind::kFile;
    } else if (status & 0400) {
      row.kind = ListedRow::Kind::kTentative;
    } else {
      row.kind = ListedRow::Kind::kUnused;
    }
    if (row.kind != ListedRow::Kind::kUnused) {
      row.name = name;
      row.date = date;
    }
    listing.rows.push_back(row);
  }
  return listing;
}

fs::path rt11Program() {
#ifdef RT11_PROGRAM
  // The path is fixed when the tests are built; without it the empty path makes them skip.
  return RT11_PROGRAM;
#else
  return {};
#endif
}

ProgramRun rt11(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> argv{rt11Program().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, dir.string());
}

// rt11 ls --full: name in columns 1-10, length, date DD-Mon-YYYY (or blank), start, flag.
std::optional<std::vector<ListedRow>> rt11Listing(const fs::path& image,
                                                  const std::vector<std::string>& extra) {
  std::vector<std::string> args{"ls", image.string(), "--full"};
  args.insert(args.end(), extra.begin(), extra.end());
  ProgramRun run = rt11(args);
  if (run.status != 0) return std::nullopt;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<ListedRow> rows;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    // The totals line, such as "2 files, 2 blocks used, 781 free", starts with a digit and is no
    // entry.
    if (line.empty() || std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    ListedRow row;
    const std::string name = trim(line.substr(0, 10));
    std::istringstream rest(line.substr(10));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    if (fields.size() < 2) return std::nullopt;
    row.length = unsigned(std::stoul(fields[0]));
    size_t next = 1;
    // A date is 11 characters with a dash at index 2: 04-Mar-1999 becomes 1999-03-04, the peer's
    // form, and the start block is then field 2. Without a date the start block is field 1.
    if (fields[1].size() == 11 && fields[1][2] == '-') {
      const std::string& d = fields[1];
      int month = 0;
      for (int m = 0; m < 12; ++m)
        if (d.substr(3, 3) == kMonths[m]) month = m + 1;
      row.date = d.substr(7, 4) + "-" + (month < 10 ? "0" : "") + std::to_string(month) + "-" +
                 d.substr(0, 2);
      next = 2;
    }
    if (next >= fields.size()) return std::nullopt;
    row.start = unsigned(std::stoul(fields[next]));
    const std::string flag = next + 1 < fields.size() ? fields[next + 1] : "";
    if (name == "<unused>") {
      row.kind = ListedRow::Kind::kUnused;
    } else {
      row.name = name;
      row.kind = flag == "protected"   ? ListedRow::Kind::kProtected
                 : flag == "tentative" ? ListedRow::Kind::kTentative
                                       : ListedRow::Kind::kFile;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::pair<std::string, std::string>> folderFiles(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.emplace_back(e.path().filename().string(), readFile(e.path()));
  // directory_iterator gives no fixed order, so two folders can be compared only after sorting.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace clitest
