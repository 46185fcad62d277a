// The toolkit as installed: the manual pages render without a warning and name every
// command and option the programs' --help texts give, rt11's bash completion offers what
// rt11 takes, and the Debian package cpack builds unpacks into a root whose programs run
// from PATH.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "run_program.h"
#include "host_files.h"
#include "scratch_folder.h"
#include "shared_folder.h"

namespace packaging {
namespace {

namespace fs = std::filesystem;
using clitest::ProgramRun;
using clitest::runProgram;

const fs::path kSource = PACKAGING_SOURCE;
const fs::path kBuild = KIT_BUILD_DIRECTORY;

bool have(const std::string& tool) {
  return runProgram({"sh", "-c", "command -v \"$0\"", tool}).status == 0;
}

// The page as man shows it, 80 columns, with every groff warning on standard error.
ProgramRun renderPage(const fs::path& page) {
  return runProgram({"env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings=all", "-l",
                     page.string()});
}

// The words of a --help text that name options ("--full", "-o") and, under "Commands:",
// the commands (the first word of each line indented by two).
std::set<std::string> optionsIn(const std::string& help) {
  std::set<std::string> out;
  const std::regex option(R"((^|[\s\[,|])(--?[a-z][a-z0-9-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it)
    out.insert((*it)[2]);
  return out;
}
std::set<std::string> commandsIn(const std::string& help) {
  std::set<std::string> out;
  std::istringstream in(help.substr(help.find("Commands:")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) {
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && std::islower(line[2]))
      out.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return out;
}

struct Page {
  const char* page;
  const char* program;  // the built program, "" when not built here
  std::vector<std::string> helpArgs;
};

std::vector<Page> pages() {
  std::vector<Page> out;
#ifdef KOVA_PROGRAM
  out.push_back({"kova.1", KOVA_PROGRAM, {"--help"}});
#endif
#ifdef ZQ_PROGRAM
  out.push_back({"zq.1", ZQ_PROGRAM, {"--help"}});
#endif
#ifdef ZQSYS_PROGRAM
  out.push_back({"zqsys.1", ZQSYS_PROGRAM, {}});
#endif
#ifdef RT11_PROGRAM
  out.push_back({"rt11.1", RT11_PROGRAM, {"--help"}});
#endif
  return out;
}

TEST(ManPages, RenderWithoutWarnings) {
  KIT_NEED_TOOL(have("man") && have("groff"), "man (man-db) or groff is not installed");
  for (const char* page : {"kova.1", "zq.1", "zqsys.1", "rt11.1"}) {
    const ProgramRun r = renderPage(kSource / "man" / page);
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
    EXPECT_NE(r.out.find("SYNOPSIS"), std::string::npos) << page;
  }
}

// Every option and command of a program's usage text is in its page, so that the pages
// follow when the programs grow.
TEST(ManPages, NameEveryOptionAndCommandOfTheUsageTexts) {
  KIT_NEED_TOOL(have("man") && have("groff"), "man (man-db) or groff is not installed");
  ASSERT_FALSE(pages().empty());
  for (const Page& p : pages()) {
    std::vector<std::string> argv{p.program};
    argv.insert(argv.end(), p.helpArgs.begin(), p.helpArgs.end());
    const ProgramRun help = runProgram(argv);
    const std::string usage = help.out + help.err;
    ASSERT_FALSE(usage.empty()) << p.page;
    std::string page = renderPage(kSource / "man" / p.page).out;
    // man hyphenates nothing in option names, but joins its lines: compare word by word.
    for (const std::string& option : optionsIn(usage))
      EXPECT_NE(page.find(option), std::string::npos) << p.page << " lacks " << option;
    if (usage.find("Commands:") == std::string::npos) continue;
    for (const std::string& command : commandsIn(usage))
      EXPECT_NE(page.find("       " + command + " "), std::string::npos)
          << p.page << " lacks the command " << command;
  }
}

#ifdef RT11_PROGRAM
// What the completion offers after the words typed so far.
std::string complete(const std::vector<std::string>& words, const fs::path& dir) {
  std::string script = "source \"$0\"; COMP_WORDS=(";
  for (const std::string& w : words) script += " '" + w + "'";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _rt11; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
  const fs::path rt11 = RT11_PROGRAM;
  const ProgramRun r = runProgram(
      {"env", "PATH=" + rt11.parent_path().string() + ":/usr/bin:/bin", "bash", "-c", script,
       (kSource / "rt11.bash-completion").string()},
      dir.string());
  EXPECT_EQ(r.err, "") << script;
  return r.out;
}

TEST(Completion, OffersCommandsOptionsImagesAndTheVolumesFiles) {
  KIT_NEED_TOOL(have("bash"), "bash is not installed");
  kittest::ScratchFolder dir{"completion"};
  kittest::writeFile(dir / "notes.txt", "notes\n");
  kittest::writeFile(dir / "prog.mac", "prog\n");
  ASSERT_EQ(runProgram({RT11_PROGRAM, "init", (dir / "work.dsk").string(), "--blocks", "200"}).status, 0);
  ASSERT_EQ(runProgram({RT11_PROGRAM, "put", (dir / "work.dsk").string(),
                        (dir / "notes.txt").string(), (dir / "prog.mac").string()})
                .status,
            0);
  fs::create_directories(dir / "mnt");
  kittest::writeFile(dir / "disk2.RX01", "");

  // The commands are exactly rt11's.
  const std::set<std::string> commands = commandsIn(runProgram({RT11_PROGRAM, "--help"}).out);
  std::string all;
  for (const std::string& c : commands) all += c + " ";
  EXPECT_EQ(complete({"rt11", ""}, dir.path()), all);

  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"rt11", "in"}, "info init "},
      {{"rt11", "ls", ""}, "disk2.RX01 mnt work.dsk "},  // images and folders, no text file
      {{"rt11", "ls", "work.dsk", "--f"}, "--format --full "},
      {{"rt11", "get", "work.dsk", "--format", "R"}, "RX01 RX02 "},
      {{"rt11", "get", "work.dsk", ""}, "NOTES.TXT PROG.MAC "},
      {{"rt11", "rm", "work.dsk", "n"}, "NOTES.TXT "},  // either case
      {{"rt11", "get", "work.dsk", "-o", ""}, "mnt "},
      {{"rt11", "put", "work.dsk", "p"}, "prog.mac "},
      {{"rt11", "mount", "work.dsk", ""}, "mnt "},
      {{"rt11", "mount", "work.dsk", "mnt", "--r"}, "--read-only "},
      {{"rt11", "init", "new.dsk", "--"}, "--blocks --force --format --help --version --wait "},
      {{"rt11", "ls", "work.dsk", "--m"}, "--machine "},
      {{"rt11", "cat", "work.dsk", "P"}, "PROG.MAC "},
      {{"rt11", "mv", "work.dsk", ""}, "NOTES.TXT PROG.MAC "},
      {{"rt11", "mv", "work.dsk", "NOTES.TXT", ""}, " "},  // a new name: nothing offered
      {{"rt11", "boot", "work.dsk", "--device", ""}, "DL DX DY RK ZQ "},
      {{"rt11", "date", "work.dsk", "--"}, "--date --format --help --version --wait "},
  };
  for (const auto& c : cases) {
    std::string typed;
    for (const std::string& w : c.words) typed += "[" + w + "]";
    EXPECT_EQ(complete(c.words, dir.path()), c.offered) << typed;
  }
}
#endif

// cpack -G DEB on this build, the package unpacked with dpkg -x into a scratch root: the
// programs run from its PATH, and the pages, the completion, rt11fs and zq's bootstrap are
// where the system looks for them.
TEST(DebianPackage, UnpacksIntoARootWhoseProgramsRunFromPath) {
  KIT_NEED_TOOL(have("cpack") && have("dpkg") && have("dpkg-deb"),
                "cpack, dpkg or dpkg-deb is not installed");
  kittest::ScratchFolder dir{"package"};
  const ProgramRun pack = runProgram({"cpack", "-G", "DEB", "--config",
                                      (kBuild / "CPackConfig.cmake").string(), "-B",
                                      dir.path().string()},
                                     kBuild.string());
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << pack.out;

  const ProgramRun fields = runProgram({"dpkg-deb", "-f", deb.string(), "Package", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: pdp11kit"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libncursesw"), std::string::npos) << fields.out;
#ifdef KIT_WITH_FUSE
  EXPECT_NE(fields.out.find("libfuse3"), std::string::npos) << fields.out;
#endif

  const fs::path root = dir / "root";
  ASSERT_EQ(runProgram({"dpkg", "-x", deb.string(), root.string()}).status, 0);
  for (const char* file :
       {"usr/bin/rt11", "usr/bin/kova", "usr/bin/zq", "usr/bin/zqsys",
        "usr/share/pdp11kit/zqboot.sav", "usr/share/man/man1/rt11.1", "usr/share/man/man1/kova.1",
        "usr/share/man/man1/zq.1", "usr/share/man/man1/zqsys.1",
        "usr/share/bash-completion/completions/rt11", "usr/lib/mc/extfs.d/rt11fs"})
    EXPECT_TRUE(fs::exists(root / file)) << file;

  // zq from PATH finds its bootstrap in share/pdp11kit and boots the installed demo volume
  // (a batch run, from a folder without a zqboot.sav).
  const std::string path = "PATH=" + (root / "usr" / "bin").string() + ":/usr/bin:/bin";
  const ProgramRun demo =
      runProgram({"env", path, "zq", "--batch", "--timeout", "30",
                  (root / "usr/share/pdp11kit/demo.dsk").string()},
                 dir.path().string());
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find("zq demonstration volume"), std::string::npos) << demo.out << demo.err;
  // The package's dependencies are there to install it (a simulated installation).
  if (have("apt-get")) {
    const ProgramRun apt = runProgram({"apt-get", "install", "-s", deb.string()});
    EXPECT_EQ(apt.status, 0) << apt.out << apt.err;
    EXPECT_NE(apt.out.find("Inst pdp11kit"), std::string::npos) << apt.out << apt.err;
  }
  const ProgramRun version = runProgram({"env", path, "rt11", "--version"}, dir.path().string());
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "rt11 " + std::string(PROJECT_VERSION_TEXT) + "\n");
  // The Midnight Commander helper finds the rt11 installed beside it.
  ASSERT_EQ(runProgram({"env", path, "rt11", "init", "v.dsk", "--blocks", "100"}, dir.path().string()).status, 0);
  kittest::writeFile(dir / "a.txt", "a\n");
  ASSERT_EQ(runProgram({"env", path, "rt11", "put", "v.dsk", "a.txt"}, dir.path().string()).status, 0);
  const ProgramRun listed = runProgram(
      {"env", "PATH=/usr/bin:/bin", (root / "usr/lib/mc/extfs.d/rt11fs").string(), "list", "v.dsk"},
      dir.path().string());
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("A.TXT"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace packaging
