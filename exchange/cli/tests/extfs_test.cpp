// The Midnight Commander helper called as mc calls an external file system (see mc's
// extfs.d/README): "list IMAGE" prints ls -l lines mc parses, "copyout IMAGE NAME FILE",
// "copyin IMAGE NAME FILE", "rm IMAGE NAME", "mkdir IMAGE DIR"; exit status 0 is success.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "peer.h"

namespace clitest {
namespace {

class Extfs : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef RT11FS_HELPER
    GTEST_SKIP() << "rt11 is not built in this configuration";
#else
    if (!fs::exists(RT11FS_HELPER)) GTEST_SKIP() << "the helper is not built";
    image_ = (dir_ / "disk.dsk").string();
    ASSERT_EQ(rt11({"init", image_, "--format", "MZ"}).status, 0);
#endif
  }
  ProgramRun helper(const std::vector<std::string>& args) {
#ifdef RT11FS_HELPER
    std::vector<std::string> argv{RT11FS_HELPER};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, dir_.path().string());
#else
    return {};
#endif
  }
  kittest::ScratchFolder dir_{"rt11_test"};
  std::string image_;
};

TEST_F(Extfs, CopiesInListsCopiesOutAndRemovesAsMcAsks) {
  writeFile(dir_ / "tmp1", "hello\n");
  setFileDate(dir_ / "tmp1", 1999, 3, 4);
  writeFile(dir_ / "tmp2", std::string(1500, 'x'));
  setFileDate(dir_ / "tmp2", 2026, 12, 24);
  // mc hands over a file of its own under a name of its own; the RT-11 name comes from
  // the name in the panel ("my file.bin" becomes MY FIL.BIN, listed without blanks).
  ASSERT_EQ(helper({"copyin", image_, "readme.txt", (dir_ / "tmp1").string()}).status, 0);
  ASSERT_EQ(helper({"copyin", image_, "my file.bin", (dir_ / "tmp2").string()}).status, 0);

  ProgramRun list = helper({"list", image_});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "-rw-r--r-- 1 0 0 512 03-04-1999 00:00 README.TXT\n"
            "-rw-r--r-- 1 0 0 1536 12-24-2026 00:00 MYFIL.BIN\n");
  // The form mc reads: permissions, links, owner, group, size, MM-DD-YYYY hh:mm, name.
  static const std::regex line(R"(^-[rwx-]{9} \d+ \S+ \S+ \d+ \d\d-\d\d-\d{4} \d\d:\d\d .+$)");
  std::istringstream in(list.out);
  for (std::string l; std::getline(in, l);) EXPECT_TRUE(std::regex_match(l, line)) << l;

  const std::string target = (dir_ / "extracted").string();
  ASSERT_EQ(helper({"copyout", image_, "MYFIL.BIN", target}).status, 0);
  EXPECT_EQ(readFile(target), std::string(1500, 'x') + std::string(36, '\0'));

  // A protected file (status bit 0100000, README.TXT's in the first entry of block 6) is
  // read-only in the panel.
  std::string bytes = readFile(image_);
  bytes[6 * 512 + 2 * 5 + 1] = char(uint8_t(bytes[6 * 512 + 2 * 5 + 1]) | 0200);
  writeFile(image_, bytes);
  EXPECT_EQ(helper({"list", image_}).out.substr(0, 11), "-r--r--r-- ");
  bytes[6 * 512 + 2 * 5 + 1] = char(uint8_t(bytes[6 * 512 + 2 * 5 + 1]) & 0177);
  writeFile(image_, bytes);

  ASSERT_EQ(helper({"rm", image_, "README.TXT"}).status, 0);
  EXPECT_EQ(helper({"list", image_}).out, "-rw-r--r-- 1 0 0 1536 12-24-2026 00:00 MYFIL.BIN\n");
}

// Names as odd volumes hold them: a '*' (Radix-50 code 035) inside a name, a full stop
// inside a name, an inner blank. A name acts on its own file only; one that fits another
// file too is refused, never taken as a pattern for all of them.
TEST_F(Extfs, OddNamesNameOneFileOrNone) {
  for (const char* name : {"aab.txt", "axb.txt", "abc.txt", "myfil.txt", "xyz.txt", "last.txt"}) {
    writeFile(dir_ / name, name);
    ASSERT_EQ(rt11({"put", image_, (dir_ / name).string()}).status, 0);
  }
  // Entries 0, 2 and 4 of block 6 get the names A*B.TXT, A.B.TXT and MY FIL.TXT.
  std::string bytes = readFile(image_);
  const auto rename = [&](int entry, uint16_t first, uint16_t second) {
    const size_t at = 6 * 512 + 10 + 14 * size_t(entry) + 2;
    bytes[at] = char(first & 0377), bytes[at + 1] = char(first >> 8);
    bytes[at + 2] = char(second & 0377), bytes[at + 3] = char(second >> 8);
  };
  rename(0, 1 * 1600 + 035 * 40 + 2, 0);                   // "A*B" "   "
  rename(2, 1 * 1600 + 034 * 40 + 2, 0);                   // "A.B" "   "
  rename(4, 13 * 1600 + 25 * 40, 6 * 1600 + 9 * 40 + 12);  // "MY " "FIL"
  writeFile(image_, bytes);
  const auto names = [&] {
    std::string out;
    std::istringstream in(helper({"list", image_}).out);
    for (std::string l; std::getline(in, l);) out += l.substr(l.rfind(' ') + 1) + " ";
    return out;
  };
  ASSERT_EQ(names(), "A*B.TXT AXB.TXT A.B.TXT MYFIL.TXT MYFIL.TXT LAST.TXT ");

  const std::string target = (dir_ / "out").string();
  ASSERT_EQ(helper({"copyout", image_, "A.B.TXT", target}).status, 0);
  EXPECT_EQ(readFile(target).substr(0, 7), "abc.txt");
  // A*B.TXT fits AXB.TXT as well; two files list as MYFIL.TXT.
  for (const char* name : {"A*B.TXT", "MYFIL.TXT"}) {
    for (const char* command : {"copyout", "rm"}) {
      std::vector<std::string> args{command, image_, name};
      if (std::string(command) == "copyout") args.push_back(target);
      const ProgramRun r = helper(args);
      EXPECT_EQ(r.status, 1) << command << " " << name;
      EXPECT_NE(r.err.find(std::string(name) + ": the name fits more than one file"),
                std::string::npos)
          << r.err;
    }
  }
  EXPECT_EQ(readFile(target).substr(0, 7), "abc.txt");
  EXPECT_EQ(names(), "A*B.TXT AXB.TXT A.B.TXT MYFIL.TXT MYFIL.TXT LAST.TXT ");

  // Its '*' taken as one character, A*B.TXT also fits A.B.TXT; alone it is A*B.TXT.
  ASSERT_EQ(helper({"rm", image_, "AXB.TXT"}).status, 0);
  EXPECT_EQ(helper({"rm", image_, "A*B.TXT"}).status, 1);
  ASSERT_EQ(helper({"rm", image_, "A.B.TXT"}).status, 0);
  ASSERT_EQ(helper({"copyout", image_, "A*B.TXT", target}).status, 0);
  EXPECT_EQ(readFile(target).substr(0, 7), "aab.txt");
  ASSERT_EQ(helper({"rm", image_, "A*B.TXT"}).status, 0);
  EXPECT_EQ(names(), "MYFIL.TXT MYFIL.TXT LAST.TXT ");
}

// Installed, the helper sits in PREFIX/lib/mc/extfs.d and finds rt11 in PREFIX/bin, with no
// rt11 on the PATH mc runs it with.
TEST_F(Extfs, InstalledFindsRt11InItsPrefix) {
#ifdef RT11FS_HELPER
  const fs::path prefix = dir_ / "prefix";
  fs::create_directories(prefix / "lib" / "mc" / "extfs.d");
  fs::create_directories(prefix / "bin");
  fs::copy_file(RT11FS_HELPER, prefix / "lib" / "mc" / "extfs.d" / "rt11fs");
  fs::create_symlink(rt11Program(), prefix / "bin" / "rt11");
  writeFile(dir_ / "a.txt", "a");
  ASSERT_EQ(rt11({"put", image_, (dir_ / "a.txt").string()}).status, 0);
  const fs::path installed = prefix / "lib" / "mc" / "extfs.d" / "rt11fs";
  const ProgramRun r = runProgram({"env", "PATH=/usr/bin:/bin", installed.string(), "list", image_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" A.TXT\n"), std::string::npos) << r.out;
#endif
}

TEST_F(Extfs, RefusesFoldersAndWhatRt11Refuses) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"mkdir", "IMAGE", "sub"}, "rt11fs: sub: RT-11 volumes have no folders"},
      {{"rmdir", "IMAGE", "sub"}, "rt11fs: sub: RT-11 volumes have no folders"},
      {{"copyin", "IMAGE", "sub/a.txt", "IMAGE"}, "rt11fs: sub/a.txt: RT-11 volumes have no folders"},
      {{"copyout", "IMAGE", "NONE.TXT", "x"}, "NONE.TXT: no such file"},
      {{"rm", "IMAGE", "NONE.TXT"}, "NONE.TXT: no such file"},
      {{"list", "missing.dsk"}, "rt11: missing.dsk: not found"},
      {{"run", "IMAGE", "x"}, "rt11fs: run: not supported"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "IMAGE") a = image_;
    ProgramRun r = helper(args);
    EXPECT_NE(r.status, 0) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(helper({"list", image_}).out, "");  // nothing came in
}

// "." and ".." name folders of the host and never an RT-11 file, in every command; the
// helper's scratch files stay in its own scratch folder (TMPDIR is left as it was); an
// image whose path begins with "-" is an image, not an option.
TEST_F(Extfs, DotNamesAreRefusedAndScratchStaysInItsFolder) {
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  writeFile(dir_ / "src", "source\n");
  writeFile(tmp / "src", "a file of TMPDIR's own\n");
  for (const std::string name : {".", "..", "a/b", "../src"}) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"copyin", image_, name, (dir_ / "src").string()},
                                               {"copyout", image_, name, (dir_ / "out").string()},
                                               {"rm", image_, name}}) {
      SCOPED_TRACE(args[0] + " " + name);
      std::vector<std::string> argv{"env", "TMPDIR=" + tmp.string(), RT11FS_HELPER};
      argv.insert(argv.end(), args.begin(), args.end());
      const ProgramRun r = runProgram(argv, dir_.path().string());
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("RT-11 volumes have no folders"), std::string::npos) << r.err;
      EXPECT_EQ(readFile(tmp / "src"), "a file of TMPDIR's own\n");
      EXPECT_FALSE(fs::exists(dir_ / "out"));
    }
  }
  // A transfer that works leaves nothing in TMPDIR either.
  std::vector<std::string> argv{"env", "TMPDIR=" + tmp.string(), RT11FS_HELPER, "copyin",
                                image_, "a.txt", (dir_ / "src").string()};
  ASSERT_EQ(runProgram(argv, dir_.path().string()).status, 0);
  size_t left = 0;
  for (const auto& e : fs::directory_iterator(tmp)) left += e.path().filename() != "src";
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(helper({"list", image_}).out.find("A.TXT") != std::string::npos, true);

  // An image named with a leading "-", reached as a path of its own.
  fs::copy_file(image_, dir_ / "-v.dsk");
  EXPECT_EQ(helper({"copyin", "-v.dsk", "b.txt", (dir_ / "src").string()}).status, 0);
  const ProgramRun list = helper({"list", "-v.dsk"});
  EXPECT_NE(list.out.find("B.TXT"), std::string::npos) << list.err;
  EXPECT_EQ(helper({"copyout", "-v.dsk", "B.TXT", (dir_ / "back").string()}).status, 0);
  EXPECT_EQ(readFile(dir_ / "back").substr(0, 7), "source\n");
  EXPECT_EQ(helper({"rm", "-v.dsk", "B.TXT"}).status, 0);
  EXPECT_EQ(helper({"list", "-v.dsk"}).out.find("B.TXT"), std::string::npos);
}

}  // namespace
}  // namespace clitest
