// rt11 run as a user runs it, on images in a private folder: what it prints, its exit
// status, and what it leaves on the image and the host, on the ways that succeed and on
// those that must fail without changing anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "peer.h"

namespace clitest {
namespace {

std::string lastLine(const std::string& out) {
  if (out.size() < 2) return out;
  return out.substr(out.rfind('\n', out.size() - 2) + 1);
}

class Rt11Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (rt11Program().empty()) GTEST_SKIP() << "rt11 is not built in this configuration";
    image_ = (dir_ / "v.dsk").string();
  }
  // A host file in the scratch folder, dated.
  std::string hostFile(const std::string& name, const std::string& bytes, int year = 1999,
                       int month = 3, int day = 4) {
    writeFile(dir_ / name, bytes);
    setFileDate(dir_ / name, year, month, day);
    return (dir_ / name).string();
  }
  ProgramRun run(const std::vector<std::string>& args) { return rt11(args, dir_.path()); }
  void expectRun(const std::vector<std::string>& args, int status) {
    ProgramRun r = run(args);
    EXPECT_EQ(r.status, status) << args[0] << ": " << r.out << r.err;
  }

  kittest::ScratchFolder dir_{"rt11_test"};
  std::string image_;
};

TEST_F(Rt11Program, UsageHelpAndVersion) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* stdoutHas;
    const char* stderrHas;
  } cases[] = {
      {{}, 2, "", "rt11: no command given\nTry 'rt11 --help'"},
      {{"--help"}, 0, "Usage: rt11 COMMAND IMAGE", ""},
      {{"--version"}, 0, "rt11 ", ""},
      {{"ls"}, 2, "", "rt11: 'ls' needs an image file"},
      {{"format", "x.dsk"}, 2, "", "rt11: unknown command 'format'"},
      {{"ls", "missing.dsk"}, 1, "", "rt11: missing.dsk: not found\n"},
  };
  for (const auto& c : cases) {
    ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.stdoutHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
  }
}

TEST_F(Rt11Program, InitMakesAVolumeOthersMountAndGuardsOneThatHoldsFiles) {
  expectRun({"init", image_, "--format", "MY"}, 0);
  EXPECT_EQ(fs::file_size(image_), 819200u);
  EXPECT_EQ(lastLine(run({"ls", image_}).out), "0 files, 0 blocks used, 1586 free\n");
  const std::string bytes = readFile(image_);
  EXPECT_EQ(uint8_t(bytes[512 + 0724]), 6);  // the home block names the directory's block
  EXPECT_EQ(bytes.substr(512 + 0760, 12), "DECRT11A    ");

  expectRun({"put", image_, hostFile("a.txt", "hello\n")}, 0);
  const std::string before = readFile(image_);
  ProgramRun again = run({"init", image_});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "rt11: " + image_ + ": holds 1 file; --force initialises it anyway\n");
  EXPECT_EQ(readFile(image_), before);
  expectRun({"init", image_, "--force"}, 0);
  EXPECT_EQ(lastLine(run({"ls", image_}).out), "0 files, 0 blocks used, 1586 free\n");

  // A plain image of any size; the size a diskette format fixes cannot be changed.
  const std::string big = (dir_ / "big.img").string();
  expectRun({"init", big}, 2);
  EXPECT_FALSE(fs::exists(big));
  expectRun({"init", big, "--blocks", "3000"}, 0);
  EXPECT_EQ(fs::file_size(big), 3000u * 512u);
  EXPECT_EQ(lastLine(run({"ls", big}).out), "0 files, 0 blocks used, 2962 free\n");
  expectRun({"init", (dir_ / "my.dsk").string(), "--format", "MY", "--blocks", "800"}, 2);

  // A file that is no RT-11 volume: all zeros it is initialised, with data only by --force.
  const std::string zeros = hostFile("zeros.img", std::string(100 * 512, '\0'));
  expectRun({"init", zeros}, 0);
  EXPECT_EQ(lastLine(run({"ls", zeros}).out), "0 files, 0 blocks used, 86 free\n");
  const std::string text = hostFile("notes.txt", std::string(40 * 512, 'n'));
  ProgramRun refused = run({"init", text, "--blocks", "20"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "rt11: " + text +
                             ": is not an RT-11 volume and holds data; --force initialises it "
                             "anyway\n");
  EXPECT_EQ(readFile(text), std::string(40 * 512, 'n'));
  expectRun({"init", text, "--blocks", "20", "--force"}, 0);
  EXPECT_EQ(fs::file_size(text), 20u * 512u);
  // A file larger than any RT-11 volume stays as it is, --force or not.
  const std::string large = (dir_ / "large.img").string();
  writeFile(large, "");
  fs::resize_file(large, uint64_t(65536) * 512);
  for (const char* force : {"", "--force"}) {
    std::vector<std::string> args{"init", large};
    if (*force) args.push_back(force);
    ProgramRun r = run(args);
    EXPECT_EQ(r.status, 1) << force;
    EXPECT_EQ(r.err, "rt11: " + large + ": too large for an RT-11 volume\n");
    EXPECT_EQ(fs::file_size(large), uint64_t(65536) * 512);
  }
}

TEST_F(Rt11Program, PatternsPickFilesAndOneThatFitsNothingChangesNothing) {
  expectRun({"init", image_, "--format", "MZ"}, 0);
  expectRun({"put", image_, hostFile("a.mac", "a"), hostFile("bb.mac", "b"),
             hostFile("c.sav", std::string(1300, 'c'))},
            0);
  ProgramRun ls = run({"ls", image_, "*.MAC"});
  EXPECT_EQ(ls.out,
            "A.MAC          1  04-Mar-1999\n"
            "BB.MAC         1  04-Mar-1999\n"
            "2 files, 2 blocks used, 781 free\n");
  EXPECT_EQ(run({"ls", image_, "%.*"}).out.substr(0, 5), "A.MAC");
  ProgramRun none = run({"ls", image_, "*.MAC", "*.FOR"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "rt11: " + image_ + ": *.FOR: no such file\n");

  const std::string before = readFile(image_);
  EXPECT_EQ(run({"rm", image_, "*.mac", "x*"}).status, 1);
  EXPECT_EQ(readFile(image_), before);
  expectRun({"rm", image_, "*.mac"}, 0);
  EXPECT_EQ(run({"ls", image_}).out,
            "C.SAV          3  04-Mar-1999\n"
            "1 file, 3 blocks used, 783 free\n");
}

TEST_F(Rt11Program, GetKeepsDatesAndNamesAndNeverDestroysAHostFile) {
  expectRun({"init", image_, "--format", "MY"}, 0);
  expectRun({"put", image_, hostFile("a.mac", "text", 2026, 12, 24), hostFile("notype", "x"),
             hostFile("old.txt", "o", 1975, 6, 30)},
            0);
  EXPECT_NE(run({"ls", image_}).out.find("OLD.TXT        1  30-Jun-1975"), std::string::npos);
  fs::create_directory(dir_ / "out");
  expectRun({"get", image_, "*", "-o", "out", "--lower"}, 0);
  EXPECT_EQ(readFile(dir_ / "out" / "a.mac"), "text" + std::string(508, '\0'));
  EXPECT_EQ(fileDate(dir_ / "out" / "a.mac"), "2026-12-24");
  EXPECT_TRUE(fs::exists(dir_ / "out" / "notype"));
  EXPECT_EQ(fileDate(dir_ / "out" / "old.txt"), "1975-06-30");  // years before 1980 too

  ProgramRun noDir = run({"get", image_, "*", "-o", "nowhere"});
  EXPECT_EQ(noDir.status, 1);
  EXPECT_EQ(noDir.err, "rt11: " + image_ + ": nowhere: no such folder\n");

  // The image ends before the file's blocks (the file area begins at block 14): the copy
  // fails and the host file that was there keeps its bytes.
  writeFile(dir_ / "out" / "A.MAC", "precious");
  fs::resize_file(image_, 14 * 512);
  ProgramRun failed = run({"get", image_, "A.MAC", "-o", "out"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "rt11: " + image_ +
                            ": A.MAC: a block of the file cannot be read from the image\n");
  EXPECT_EQ(readFile(dir_ / "out" / "A.MAC"), "precious");
  EXPECT_EQ(folderFiles(dir_ / "out").size(), 4u);  // nothing left beside it
}

TEST_F(Rt11Program, PutByTheNameRulesReplacesAndAFailedPutEntersNothing) {
  expectRun({"init", image_, "--format", "MZ"}, 0);
  expectRun({"put", image_, hostFile("longfilename.text", "1"),
             hostFile("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "2")},
            0);
  EXPECT_EQ(run({"ls", image_}).out,
            "LONGFI.TEX     1  04-Mar-1999\n"
            "FAJL.TXT       1  04-Mar-1999\n"
            "2 files, 2 blocks used, 784 free\n");
  expectRun({"put", image_, hostFile("fajl.txt", "new", 2001, 1, 2)}, 0);
  EXPECT_EQ(lastLine(run({"ls", image_, "FAJL.TXT"}).out), "1 file, 1 block used, 784 free\n");
  EXPECT_NE(run({"ls", image_}).out.find("FAJL.TXT       1  02-Jan-2001"), std::string::npos);

  // Refused before anything is written: the second file has no room, a name comes out
  // with a blank first character, a FIFO, two files of one RT-11 name.
  const std::string before = readFile(image_);
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {{hostFile("ok.txt", "1"), hostFile("huge.bin", std::string(784 * 512, 'h'))},
       "huge.bin: no room for 784 blocks (783 free)"},  // alone it would fit
      {{hostFile("-rf", "1")}, "-rf: no RT-11 name can be made of it"},
      {{(dir_ / "fifo").string()}, "fifo: not a regular file"},
      {{(dir_ / "missing").string()}, "missing: not found"},
      {{hostFile("one.txt", "1"), hostFile("ONE.TXT", "2")}, "would both be ONE.TXT"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"put", image_};
    args.insert(args.end(), c.files.begin(), c.files.end());
    ProgramRun r = run(args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(readFile(image_), before) << c.error;
  }
}

// A write that fails half way through a put of several files: the files written before it
// are not entered either, and the file being replaced keeps its blocks. The file-size
// limit lets rt11 write the directory and the first blocks of the file area, not block 40
// on.
TEST_F(Rt11Program, APutThatFailsHalfWayEntersNoneOfItsFiles) {
  expectRun({"init", image_, "--format", "MY"}, 0);
  expectRun({"put", image_, hostFile("keep.txt", "old")}, 0);
  const std::string before = readFile(image_);
  const std::vector<std::string> files{hostFile("new.txt", "n"), hostFile("keep.txt", "replaced"),
                                       hostFile("big.bin", std::string(60 * 512, 'b'))};
  std::vector<std::string> argv{"sh", "-c", "ulimit -f 20; exec \"$0\" \"$@\"",
                                rt11Program().string(), "put", image_};
  argv.insert(argv.end(), files.begin(), files.end());
  const ProgramRun r = runProgram(argv, dir_.path().string());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("big.bin: writing to the image failed; nothing is entered"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(run({"ls", image_}).out, "KEEP.TXT       1  04-Mar-1999\n"
                                     "1 file, 1 block used, 1585 free\n");
  EXPECT_EQ(readFile(image_).substr(6 * 512, 2 * 512), before.substr(6 * 512, 2 * 512));
  fs::create_directory(dir_ / "out");
  expectRun({"get", image_, "KEEP.TXT", "-o", "out"}, 0);
  EXPECT_EQ(readFile(dir_ / "out" / "KEEP.TXT"), "old" + std::string(509, '\0'));

  // Without the limit the same put enters all three, the replaced file under its name.
  expectRun({"put", image_, files[0], files[1], files[2]}, 0);
  EXPECT_EQ(run({"ls", image_}).out, "NEW.TXT        1  04-Mar-1999\n"
                                     "KEEP.TXT       1  04-Mar-1999\n"
                                     "BIG.BIN       60  04-Mar-1999\n"
                                     "3 files, 62 blocks used, 1524 free\n");
  expectRun({"get", image_, "KEEP.TXT", "-o", "out"}, 0);
  EXPECT_EQ(readFile(dir_ / "out" / "KEEP.TXT"), "replaced" + std::string(504, '\0'));
}

TEST_F(Rt11Program, AWriteProtectedImageOrADirectoryPastTheEndIsNotChanged) {
  expectRun({"init", image_, "--blocks", "400"}, 0);
  const std::string file = hostFile("a.txt", "a");
  expectRun({"put", image_, file}, 0);
  ::chmod(image_.c_str(), 0444);
  ProgramRun put = run({"put", image_, file});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err, "rt11: " + image_ + ": write-protected (its owner may not write it)\n");
  expectRun({"ls", image_}, 0);
  ::chmod(image_.c_str(), 0644);

  // Cut to 300 blocks, the directory still describes 400: listing works with a note,
  // check finds the fault, changes are refused.
  fs::resize_file(image_, 300 * 512);
  const std::string before = readFile(image_);
  ProgramRun ls = run({"ls", image_});
  EXPECT_EQ(ls.status, 0);
  EXPECT_EQ(ls.err, "rt11: " + image_ + ": the directory describes more blocks than the volume\n");
  ProgramRun check = run({"check", image_});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("an unused area at blocks 15-399 reaches past the volume's end (300 blocks)"),
            std::string::npos)
      << check.out;
  ProgramRun rm = run({"rm", image_, "A.TXT"});
  EXPECT_EQ(rm.status, 1);
  EXPECT_NE(rm.err.find("; it is not changed"), std::string::npos);
  EXPECT_EQ(readFile(image_), before);

  // Back to 400 blocks, the empty area after A.TXT made 65530 long: the running total wraps
  // past 65535 and ends below 400, and the directory is told as one past the end, not as
  // one that describes fewer blocks, nor as one without room.
  fs::resize_file(image_, 400 * 512);
  std::string wrapped = readFile(image_);
  wrapped[6 * 512 + 2 * (5 + 7 + 4)] = char(65530 & 0377);
  wrapped[6 * 512 + 2 * (5 + 7 + 4) + 1] = char(65530 >> 8);
  writeFile(image_, wrapped);
  const std::string pastEnd =
      "the directory describes more blocks than the volume, past block 65535";
  EXPECT_EQ(run({"ls", image_}).err, "rt11: " + image_ + ": " + pastEnd + "\n");
  EXPECT_EQ(run({"check", image_}).out.substr(0, pastEnd.size()), pastEnd);
  for (const std::vector<std::string>& change :
       {std::vector<std::string>{"put", image_, hostFile("b.txt", "b")},
        std::vector<std::string>{"rm", image_, "A.TXT"}}) {
    ProgramRun r = run(change);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "rt11: " + image_ + ": " + pastEnd + "; it is not changed\n");
  }
  EXPECT_EQ(readFile(image_), wrapped);
}

TEST_F(Rt11Program, ProtectedFilesStay) {
  expectRun({"init", image_, "--format", "MZ"}, 0);
  const std::string a = hostFile("a.txt", "a"), b = hostFile("b.txt", "b");
  expectRun({"put", image_, a, b}, 0);
  // A.TXT's status word (the first entry of block 6) gets the protection bit, 0100000.
  std::string bytes = readFile(image_);
  bytes[6 * 512 + 2 * 5 + 1] = char(uint8_t(bytes[6 * 512 + 2 * 5 + 1]) | 0200);
  writeFile(image_, bytes);
  EXPECT_NE(run({"ls", image_, "--full"}).out.find("A.TXT          1  04-Mar-1999     14  protected"),
            std::string::npos);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"rm", image_, "*"}, "A.TXT: protected; nothing is removed"},
      {{"put", image_, b, a}, "a.txt: A.TXT is protected; nothing is copied"},
  };
  for (const auto& c : cases) {
    ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(readFile(image_), bytes);
  }
  expectRun({"rm", image_, "B.TXT"}, 0);
}

TEST_F(Rt11Program, CheckFindsSegmentsThatOverlap) {
  expectRun({"init", image_, "--format", "MY"}, 0);
  std::vector<std::string> put{"put", image_};
  for (int k = 0; k < 80; ++k) put.push_back(hostFile("f" + std::to_string(k) + ".txt", "x"));
  expectRun(put, 0);  // 80 entries: the directory splits into a second segment
  expectRun({"check", image_}, 0);
  // The second segment (blocks 8 and 9) is made to start five blocks early.
  std::string bytes = readFile(image_);
  const int first = uint8_t(bytes[8 * 512 + 8]) | uint8_t(bytes[8 * 512 + 9]) << 8;
  bytes[8 * 512 + 8] = char(first - 5);
  writeFile(image_, bytes);
  ProgramRun check = run({"check", image_});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "a directory segment does not start where the entries before it end\n"
                       "segment 2 starts at block " + std::to_string(first - 5) +
                       ", where the entries before it end at block " + std::to_string(first) +
                       ": its entries overlap theirs\n");
  EXPECT_EQ(check.err, "rt11: " + image_ + ": 2 faults in the directory\n");
  EXPECT_EQ(run({"ls", image_}).status, 1);
}

TEST_F(Rt11Program, InfoShowsTheHomeBlockAndTheSegments) {
  expectRun({"init", image_, "--format", "RX01"}, 0);
  ProgramRun info = run({"info", image_});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out,
            "format       RX01, 494 blocks\n"
            "home block   first directory block 6, pack cluster size 1, system version V3A, "
            "checksum 0\n"
            "volume id    RT11A\n"
            "owner        \n"
            "system id    DECRT11A\n"
            "segments     4 provided, 1 in use, 72 entries each, 0 extra bytes an entry\n"
            "files        0 files, 0 blocks used, 480 free, file area from block 14\n"
            "directory    the directory describes the whole volume\n");
}

TEST_F(Rt11Program, DzImagesKeepTheirOwnOrder) {
  expectRun({"init", image_, "--format", "DZ"}, 0);
  EXPECT_EQ(fs::file_size(image_), 409600u);
  expectRun({"put", image_, "--format", "dz", hostFile("a.txt", std::string(2000, 'z'))}, 0);
  EXPECT_EQ(run({"ls", image_, "--format", "DZ"}).out,
            "A.TXT          4  04-Mar-1999\n"
            "1 file, 4 blocks used, 782 free\n");
  // By its size the file is taken for MZ, block n at n × 512, where no directory is; the
  // message names the format it reads as.
  const ProgramRun asMz = run({"ls", image_});
  EXPECT_EQ(asMz.status, 1);
  EXPECT_NE(asMz.err.find("(it reads as DZ: --format DZ)\n"), std::string::npos) << asMz.err;
  EXPECT_EQ(run({"ls", image_, "--format", "MZ"}).err.find("it reads as"), std::string::npos);
  fs::create_directory(dir_ / "out");
  expectRun({"get", image_, "--format", "DZ", "a.txt", "-o", "out"}, 0);
  EXPECT_EQ(readFile(dir_ / "out" / "A.TXT").substr(0, 2000), std::string(2000, 'z'));
}

}  // namespace
}  // namespace clitest
