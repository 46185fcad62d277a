// What kova and rt11 refuse to change, and why: one table of cases run through both front
// ends on the same image. A protected file is neither deleted, replaced nor renamed; a
// directory that describes more blocks than the volume and a write-protected image refuse
// every change. Each front end names the same reason in its own words, and the image
// stays byte for byte as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "block_device.h"
#include "dos_side.h"
#include "formats.h"
#include "open_device.h"
#include "panels.h"
#include "rt11_directory.h"
#include "shell_test_support.h"
#include "volume.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using namespace keys;

enum class Damage { kProtectedFile, kOverrunDirectory, kWriteProtectedImage };
enum class Change { kDelete, kReplace, kRename };

struct RefusalCase {
  Damage damage;
  Change change;
  const char* kovaSays;  // a line of kova's message window (UTF-8)
  const char* rt11Says;  // part of rt11's message
};

const RefusalCase kCases[] = {
    {Damage::kProtectedFile, Change::kDelete, "удалять его нельзя.",
     "PROT.TXT: protected; nothing is removed"},
    {Damage::kProtectedFile, Change::kReplace, "заменять его нельзя.",
     "PROT.TXT is protected; nothing is copied"},
    {Damage::kProtectedFile, Change::kRename, "переименовывать его нельзя.",
     "PROT.TXT: protected; it is not renamed"},
    {Damage::kOverrunDirectory, Change::kDelete, "менять нельзя, копировать с нее можно.",
     "describes more blocks than the volume; it is not changed"},
    {Damage::kOverrunDirectory, Change::kReplace, "менять нельзя, копировать с нее можно.",
     "describes more blocks than the volume; it is not changed"},
    {Damage::kOverrunDirectory, Change::kRename, "менять нельзя, копировать с нее можно.",
     "describes more blocks than the volume; it is not changed"},
    {Damage::kWriteProtectedImage, Change::kDelete, "менять на ней ничего нельзя.",
     "write-protected (its owner may not write it)"},
    {Damage::kWriteProtectedImage, Change::kReplace, "менять на ней ничего нельзя.",
     "write-protected (its owner may not write it)"},
    {Damage::kWriteProtectedImage, Change::kRename, "менять на ней ничего нельзя.",
     "write-protected (its owner may not write it)"},
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Segment 1 of an MY image's directory, changed by `edit` (words of blocks 6 and 7).
template <typename Edit>
void editFirstSegment(const fs::path& image, Edit edit) {
  std::unique_ptr<volume::BlockDevice> device;
  ASSERT_EQ(volume::openImageDevice(volume::kFormatMY, image.string(), true, &device),
            volume::OpenResult::kOk);
  std::array<uint16_t, 512> words{};
  ASSERT_EQ(device->read(6, 2, words.data()), volume::IoResult::kOk);
  edit(words);
  ASSERT_EQ(device->write(6, 2, words.data()), volume::IoResult::kOk);
}

// PROT.TXT is the first entry of segment 1, OTHER.TXT the second, the empty area the third
// (no extra bytes: seven words an entry from word 5 on).
constexpr int kFirstEntry = 5, kEntryWords = 7, kLengthWord = 4;

void damage(const fs::path& image, Damage d) {
  switch (d) {
    case Damage::kProtectedFile:
      editFirstSegment(image, [](auto& w) { w[kFirstEntry] |= 0100000; });
      break;
    case Damage::kOverrunDirectory:
      // The empty area runs 100 blocks past the volume's end.
      editFirstSegment(image, [](auto& w) { w[kFirstEntry + 2 * kEntryWords + kLengthWord] += 100; });
      break;
    case Damage::kWriteProtectedImage:
      fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
  }
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Rt11Run {
  int status = -1;
  std::string output;  // standard output and error
};

Rt11Run runRt11(const std::vector<std::string>& args) {
  Rt11Run run;
#ifdef RT11_PROGRAM
  std::string command = quoted(RT11_PROGRAM);
  for (const std::string& a : args) command += " " + quoted(a);
  command += " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
  (void)args;
#endif
  return run;
}

class Refusals : public ShellTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(imageA_, fs::perms::owner_read | fs::perms::owner_write, ignored);
    ShellTest::TearDown();
  }

  // The image both front ends are given: PROT.TXT and OTHER.TXT, damaged as the case says;
  // a host file prot.txt to copy over PROT.TXT.
  void makeDamagedImage(Damage d) {
    makeImage(imageA_, 1, {{"PROT.TXT", "protected\n", 1990, 5, 1},
                           {"OTHER.TXT", "other\n", 1991, 6, 2}});
    damage(imageA_, d);
    hostFile("prot.txt", "a replacement\n");
  }

  void kovaTries(Change change) {
    start();
    if (change == Change::kReplace) {
      con().type(keyOf('r'));  // the DOS panel (active at start) read again
      runKeys();
      int index = -1;
      for (int j = 0; j < shell::dosEntryCount(state().dosListing); ++j)
        if (std::string("prot.txt") == shell::dosSearchResult(state().dosListing, j)->hostName)
          index = j;
      ASSERT_GE(index, 0);
      con().type(kHome);
      for (int k = 0; k < index; ++k) con().type(kDown);
      con().type(fKey(5));
    } else {
      con().type({kTab, keyOf(' '), kHome});  // a damaged directory says so when read
      con().type(fKey(change == Change::kDelete ? 8 : 6));
    }
    // Closes the refusal (and, on the DOS panel, the notes of the damaged directory that
    // F5 reads before and after); a blank at the command key does nothing.
    con().type({keyOf(' '), keyOf(' '), keyOf(' ')});
    runKeys();
  }
};

TEST_P(Refusals, BothFrontEndsRefuseForTheSameReason) {
  const RefusalCase& c = GetParam();
  makeDamagedImage(c.damage);
  const std::string before = readAll(imageA_);

  kovaTries(c.change);
  EXPECT_TRUE(con().sawText(c.kovaSays)) << screenText(scr());
  const volume::FileName prot = volume::FileName::parse("PROT.TXT");
  EXPECT_TRUE(state().volume->find(prot).has_value());
  EXPECT_FALSE(state().volume->hasUnwrittenChanges());
  EXPECT_EQ(readAll(imageA_), before) << "kova changed the image";

#ifndef RT11_PROGRAM
  GTEST_SKIP() << "rt11 is not built in this configuration";
#endif
  const Rt11Run run =
      c.change == Change::kDelete    ? runRt11({"rm", imageA_.string(), "PROT.TXT"})
      : c.change == Change::kReplace ? runRt11({"put", imageA_.string(), (host_ / "prot.txt").string()})
                                     : runRt11({"mv", imageA_.string(), "PROT.TXT", "NEW.TXT"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(c.rt11Says), std::string::npos) << run.output;
  EXPECT_EQ(readAll(imageA_), before) << "rt11 changed the image";
}

std::string caseName(const ::testing::TestParamInfo<RefusalCase>& info) {
  static const char* const kDamage[] = {"ProtectedFile", "OverrunDirectory", "WriteProtectedImage"};
  static const char* const kChange[] = {"Delete", "Replace", "Rename"};
  return std::string(kDamage[int(info.param.damage)]) + kChange[int(info.param.change)];
}

INSTANTIATE_TEST_SUITE_P(Table, Refusals, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace shelltest
