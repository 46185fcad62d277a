#include "dos_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_directory.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using host_test::TempDirectory;

std::vector<SearchResult> searchAll(const std::string& dir) {
  std::vector<SearchResult> out;
  DirectorySearch search;
  SearchResult r;
  for (int rc = search.findFirst(dir, &r); rc == 0; rc = search.findNext(&r)) out.push_back(r);
  return out;
}

TEST(DirectorySearch, DotEntriesFirstThenByteOrderWithoutHiddenOrSpecialFiles) {
  TempDirectory dir;
  for (const char* n : {"b.txt", "B.TXT", "a", "\xD1\x84.txt", "Zeta", ".hidden", "~x"}) {
    TempDirectory::write(n, "");
  }
  fs::create_directory("Dir");
  fs::create_directory(".git");
  fs::create_symlink("Dir", "link-to-dir");
  fs::create_symlink("b.txt", "link-to-file");
  fs::create_symlink("nowhere", "dangling");
  mkfifo("pipe", 0644);

  std::vector<std::string> names;
  std::vector<uint8_t> attrs;
  for (const auto& r : searchAll(".")) {
    names.emplace_back(r.hostName);
    attrs.push_back(r.attribute);
  }
  const std::vector<std::string> expected = {
      ".", "..", "B.TXT", "Dir", "Zeta", "a", "b.txt", "link-to-dir", "link-to-file", "~x",
      "\xD1\x84.txt"};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(attrs.size(), expected.size());
  EXPECT_EQ(attrs[0], kAttrDirectory);
  EXPECT_EQ(attrs[3], kAttrDirectory);
  EXPECT_EQ(attrs[7], kAttrDirectory);  // a link counts as what it points to
  EXPECT_EQ(attrs[8], kAttrArchive);
}

TEST(DirectorySearch, SizesAndDates) {
  TempDirectory dir;
  TempDirectory::write("f513", std::string(513, 'a'));
  fs::create_directory("d");
  struct timeval tv[2] = {{0, 0}, {0, 0}};  // 1970: shows as 1 January 1980
  utimes("f513", tv);
  const auto all = searchAll(".");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].size, 0u);
  EXPECT_EQ(all[3].size, 513u);
  EXPECT_EQ(all[3].dateTime.date, makeDosDate(1980, 1, 1));
  EXPECT_EQ(all[3].dateTime.time, 0);
  EXPECT_EQ(searchAll("d").size(), 2u);  // an empty directory: "." and ".."

  DirectorySearch search;
  SearchResult r;
  EXPECT_EQ(search.findFirst("missing", &r), kDosPathNotFound);
  EXPECT_EQ(search.findFirst("f513", &r), kDosPathNotFound);
}

// A directory that may be entered but not read (a home directory of mode 0711, say) still
// lists "." and "..", so that the DOS panel never traps the user in it.
TEST(DirectorySearch, UnreadableDirectoryStillListsTheWayBack) {
  TempDirectory dir;
  fs::create_directory("locked");
  TempDirectory::write("locked/inside", "x");
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod("locked", 0311), 0);
  const std::string locked = (dir.path() / "locked").string();
  // 0 when the search gives exactly "." and "..", 1 otherwise.
  auto wayBackOnly = [&locked] {
    std::vector<std::string> names;
    for (const auto& r : searchAll(locked)) names.emplace_back(r.hostName);
    return names == std::vector<std::string>{".", ".."} ? 0 : 1;
  };
  int seen = 0;
  if (geteuid() != 0) {
    seen = wayBackOnly();
  } else {
    // Root reads every directory: look as an ordinary user, in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      _exit(wayBackOnly());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    seen = WEXITSTATUS(status);
  }
  chmod("locked", 0700);  // so that the folder can be removed
  if (seen == 2) GTEST_SKIP() << "no other user to look as";
  EXPECT_EQ(seen, 0);
}

TEST(DisplayName, EightThreeNamesLongNamesAndCodePage) {
  struct Case {
    const char* host;
    const char* shown;
    bool dos;
  } cases[] = {
      {".", ".", true},
      {"..", "..", true},
      {"README.TXT", "README.TXT", true},
      {"readme.txt", "readme.txt", true},
      {"COMMAND", "COMMAND", true},
      {"LONGNAME.TXT", "LONGNAME.TXT", true},
      {"LONGNAMES.TX", "LONGNAMES.TX", false},    // base of 9
      {"a.text", "a.text", false},                // type of 4
      {"a.b.c", "a.b.c", false},
      {"name.", "name.", false},
      {"my file.txt", "my file.txt", false},      // a blank
      {"verylongfilename.txt", "verylongfil~", false},
      {"exactly12.ch", "exactly12.ch", false},
      {"thirteen.chrs", "thirteen.ch~", false},
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "\xE4\xA0\xA9\xAB.txt", true},  // файл.txt
      {"\xE2\x82\xAC.txt", "?.txt", false},       // the euro sign is not in code page 866
      {"bad\xFF.txt", "bad?.txt", false},         // not UTF-8
      {"tab\there", "tab?here", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    char name[13];
    bool dos = !c.dos;
    displayName(c.host, name, &dos);
    EXPECT_STREQ(name, c.shown);
    EXPECT_EQ(dos, c.dos);
  }
}

}  // namespace
}  // namespace host
