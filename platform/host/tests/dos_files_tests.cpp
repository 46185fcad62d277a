/*
 * Checks the DOS-style file layer against real files: date packing, handle calls, directories and
 * drives, replacement through a temporary file, and simulated disk faults. Every test but the date
 * one starts with a TempDirectory, so relative names land in a fresh folder. Calls answer 0 or a
 * DOS code and hand results back through pointers, while lastRefusal tells the reason behind a
 * refusal. The faults are shared by the whole program, so a test that sets them has to reset them
 * before its next ordinary call.
 */
#include "dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "temp_directory.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using host_test::TempDirectory;

// struct tm counts years from 1900 and months from 0, so March 1991 becomes 91 and 2. With
// tm_isdst = -1 mktime works out daylight saving itself, which keeps the wall-clock time as given
// in the time zone of the machine.
int64_t localSeconds(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d;
  t.tm_hour = h, t.tm_min = mi, t.tm_sec = s, t.tm_isdst = -1;
  return int64_t(mktime(&t));
}

TEST(DosDate, PacksLocalTimeWithTheDosLimits) {
  struct Case {
    int y, mo, d, h, mi, s;
    int ey, emo, ed;
    // Hours from bit 11, minutes from bit 5, then seconds halved: 31 seconds are stored as 15,
    // losing the odd one. Years outside 1980 to 2107 are moved to the nearest end of that range,
    // so 2150 gives the last moment that fits, 23:59:58 on 31 December 2107.
    uint16_t time;
  } cases[] = {
      {1991, 3, 5, 10, 20, 31, 1991, 3, 5, uint16_t((10 << 11) | (20 << 5) | 15)},
      {2026, 12, 23, 23, 59, 58, 2026, 12, 23, uint16_t((23 << 11) | (59 << 5) | 29)},
      {1980, 1, 1, 0, 0, 0, 1980, 1, 1, 0},
      {1975, 6, 15, 12, 0, 0, 1980, 1, 1, 0},       // before 1980: 1 January 1980
      {1979, 12, 31, 23, 59, 59, 1980, 1, 1, 0},
      {2150, 1, 1, 0, 0, 0, 2107, 12, 31, uint16_t((23 << 11) | (59 << 5) | 29)},
  };
  for (const auto& c : cases) {
    // Names the year in a failure message, as all cases share the same expectations.
    SCOPED_TRACE(c.y);
    const FileDateTime dt = packLocalTime(localSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s));
    EXPECT_EQ(dosYear(dt.date), c.ey);
    EXPECT_EQ(dosMonth(dt.date), c.emo);
    EXPECT_EQ(dosDay(dt.date), c.ed);
    EXPECT_EQ(dt.time, c.time);
  }
  // Second 0 falls in 1970, or late in 1969 west of Greenwich; both lie before 1980.
  EXPECT_EQ(packLocalTime(0).date, makeDosDate(1980, 1, 1));
  // 13:07:08 on a leap day. The seconds field 4 means 8, and an even second survives the round
  // trip exactly.
  const FileDateTime dt{uint16_t((13 << 11) | (7 << 5) | 4), makeDosDate(2004, 2, 29)};
  EXPECT_EQ(packLocalTime(unpackLocalTime(dt)), dt);
  // An undated file (date field 0) is 1 January 1980, not the last day of 1979.
  EXPECT_EQ(packLocalTime(unpackLocalTime(FileDateTime{0, 0})).date, makeDosDate(1980, 1, 1));
  // Month 0 and day 0 must count as 1 here. Left to mktime, they would slide back to 30 November
  // 1990 and change the year.
  EXPECT_EQ(packLocalTime(unpackLocalTime(FileDateTime{0, makeDosDate(1991, 0, 0)})).date,
            makeDosDate(1991, 1, 1));
}

TEST(DosFiles, WriteReadPositionAndDate) {
  TempDirectory dir;
  int h = -1;
  ASSERT_EQ(createFile("data.bin", &h), 0);
  int done = 0;
  EXPECT_EQ(writeFile(h, "hello, world", 12, &done), 0);
  EXPECT_EQ(done, 12);
  // A date long past, which the write itself could not have left, so reading it back after
  // reopening shows that it was really stored and that closing kept it.
  const FileDateTime when{0, makeDosDate(1991, 3, 12)};
  EXPECT_EQ(setFileDateTime(h, when), 0);
  EXPECT_EQ(closeFile(h), 0);

  ASSERT_EQ(openFile("data.bin", &h), 0);
  char buf[32] = {};
  int64_t pos = -1;
  // Origin 0 counts from the start: 7 bytes skip "hello, " and leave the 5 of "world".
  EXPECT_EQ(seekFile(h, 7, 0, &pos), 0);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(readFile(h, buf, 32, &done), 0);
  EXPECT_EQ(done, 5);  // the end of the file: a short count, no error
  EXPECT_EQ(std::string(buf, 5), "world");
  FileDateTime got;
  EXPECT_EQ(getFileDateTime(h, &got), 0);
  EXPECT_EQ(got, when);
  // Origin 2 counts from the end, so offset 0 yields the file size.
  EXPECT_EQ(seekFile(h, 0, 2, &pos), 0);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(closeFile(h), 0);
  // Nothing was opened since the first close, so the number cannot belong to another file by now.
  EXPECT_EQ(closeFile(h), kDosInvalidHandle);

  // Creating again empties the file.
  ASSERT_EQ(createFile("data.bin", &h), 0);
  EXPECT_EQ(closeFile(h), 0);
  EXPECT_EQ(fs::file_size("data.bin"), 0u);
}

TEST(DosFiles, RefusalsCarryDosCodes) {
  TempDirectory dir;
  fs::create_directory("sub");
  TempDirectory::write("ro.txt", "keep");
  // No write bit for anyone, though the folder around the file stays writable.
  fs::permissions("ro.txt", fs::perms::owner_read | fs::perms::group_read);
  int h = -1;
  EXPECT_EQ(openFile("missing", &h), kDosFileNotFound);
  // A missing parent directory has its own code, distinct from that of a missing file.
  EXPECT_EQ(openFile("nodir/missing", &h), kDosPathNotFound);
  EXPECT_EQ(openFile("sub", &h), kDosFileNotFound);  // a directory is not a file
  EXPECT_EQ(createFile("sub", &h), kDosAccessDenied);
  EXPECT_EQ(createFile("ro.txt", &h), kDosAccessDenied);
  EXPECT_EQ(createFile("nodir/new", &h), kDosPathNotFound);
  // createFile empties what it opens, so intact contents show that the refusal came before any
  // truncation.
  EXPECT_EQ(TempDirectory::read("ro.txt"), "keep");

  EXPECT_EQ(deleteFile("sub"), kDosAccessDenied);
  // POSIX unlink asks only for write permission on the folder and would succeed here; the refusal
  // has to come from a look at the file's own mode.
  EXPECT_EQ(deleteFile("ro.txt"), kDosAccessDenied);
  EXPECT_EQ(deleteFile("missing"), kDosFileNotFound);
  EXPECT_TRUE(fs::exists("ro.txt"));
  TempDirectory::write("rw.txt", "x");
  EXPECT_EQ(deleteFile("rw.txt"), 0);
  EXPECT_FALSE(fs::exists("rw.txt"));

  EXPECT_EQ(makeDirectory("new"), 0);
  EXPECT_TRUE(fs::is_directory("new"));
  EXPECT_EQ(makeDirectory("new"), kDosAccessDenied);
  EXPECT_EQ(makeDirectory("nodir/new"), kDosPathNotFound);
  EXPECT_EQ(makeDirectory(""), kDosPathNotFound);
}

TEST(DosFiles, CurrentDirectoryAndDrives) {
  TempDirectory dir;
  fs::create_directory("sub dir");
  TempDirectory::write("file", "");
  std::string cwd;
  ASSERT_EQ(currentDirectory(&cwd), 0);
  // The temporary folder may itself be reached through a link, so the expected path is resolved
  // before comparing.
  EXPECT_EQ(fs::path(cwd), fs::canonical(dir.path()));
  EXPECT_EQ(changeDirectory("sub dir"), 0);
  ASSERT_EQ(currentDirectory(&cwd), 0);
  EXPECT_EQ(fs::path(cwd), fs::canonical(dir.path()) / "sub dir");
  EXPECT_EQ(changeDirectory(".."), 0);
  EXPECT_EQ(changeDirectory("file"), kDosPathNotFound);
  EXPECT_EQ(changeDirectory("missing"), kDosPathNotFound);
  // The two failed changes must have left the current directory where it was.
  ASSERT_EQ(currentDirectory(&cwd), 0);
  EXPECT_EQ(fs::path(cwd), fs::canonical(dir.path()));

  // Drives count from 0 for A, so 2 is C; A, B, D and Z are refused below.
  EXPECT_EQ(currentDrive(), 2);
  EXPECT_EQ(selectDrive(2), 0);
  for (int d : {0, 1, 3, 25}) EXPECT_EQ(selectDrive(d), kDosInvalidDrive) << d;
}

TEST(DosFiles, ReplacementIsHiddenUntilRenamedAndKeepsTheMode) {
  TempDirectory dir;
  TempDirectory::write("T.TXT", "old");
  // An uncommon mode, readable by others but not by the group, so that the later check cannot pass
  // by way of a default mode.
  fs::permissions("T.TXT", fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::others_read);
  int h = -1;
  std::string temp, final;
  ASSERT_EQ(createReplacement("T.TXT", &h, &temp, &final), 0);
  EXPECT_EQ(final, "T.TXT");
  // The leading dot keeps the unfinished file out of directory searches, which skip such names.
  EXPECT_EQ(temp[0], '.');
  int done = 0;
  EXPECT_EQ(writeFile(h, "new", 3, &done), 0);
  EXPECT_EQ(closeFile(h), 0);
  // Even written and closed, the new text stays apart from the target until the rename, so an
  // interruption before that leaves the old file whole.
  EXPECT_EQ(TempDirectory::read("T.TXT"), "old");
  EXPECT_EQ(renameFile(temp, final), 0);
  EXPECT_EQ(TempDirectory::read("T.TXT"), "new");
  EXPECT_EQ(fs::status("T.TXT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_FALSE(fs::exists(temp));

  // Through a link: the file it points to is replaced, the link stays.
  fs::create_directory("real");
  TempDirectory::write("real/F", "old");
  fs::create_symlink("real/F", "L");
  // The final name must lead to real/F and not to L, because a rename onto L would put a plain
  // file in place of the link.
  ASSERT_EQ(createReplacement("L", &h, &temp, &final), 0);
  EXPECT_EQ(writeFile(h, "linked", 6, &done), 0);
  EXPECT_EQ(closeFile(h), 0);
  EXPECT_EQ(renameFile(temp, final), 0);
  EXPECT_TRUE(fs::is_symlink("L"));
  EXPECT_EQ(TempDirectory::read("real/F"), "linked");

  // A read-only target or a directory is refused as DOS refuses them.
  fs::permissions("T.TXT", fs::perms::owner_read);
  EXPECT_EQ(createReplacement("T.TXT", &h, &temp, &final), kDosAccessDenied);
  EXPECT_EQ(createReplacement("real", &h, &temp, &final), kDosAccessDenied);
}

TEST(DosFiles, RenameWithoutReplacingNeverTakesAnExistingName) {
  TempDirectory dir;
  TempDirectory::write("A.TXT", "a");
  TempDirectory::write("B.TXT", "b");
  fs::create_directory("D");
  // A plain POSIX rename would silently replace B.TXT, so the function must refuse a name already
  // taken. The unchanged contents below confirm that neither file was touched.
  EXPECT_EQ(renameWithoutReplacing("A.TXT", "B.TXT"), kDosAccessDenied);
  EXPECT_EQ(renameWithoutReplacing("A.TXT", "D"), kDosAccessDenied);
  EXPECT_EQ(renameWithoutReplacing("D", "B.TXT"), kDosAccessDenied);
  EXPECT_EQ(TempDirectory::read("A.TXT"), "a");
  EXPECT_EQ(TempDirectory::read("B.TXT"), "b");
  EXPECT_EQ(renameWithoutReplacing("NONE", "C.TXT"), kDosFileNotFound);
  EXPECT_EQ(renameWithoutReplacing("A.TXT", "C.TXT"), 0);
  EXPECT_FALSE(fs::exists("A.TXT"));
  EXPECT_EQ(TempDirectory::read("C.TXT"), "a");
  EXPECT_EQ(renameWithoutReplacing("D", "E"), 0);
  EXPECT_TRUE(fs::is_directory("E"));
}

// What a signal that ends the program removes: the replacement still being written, not one
// already in place, nor one abandoned (whose name may be taken again).
TEST(DosFiles, UnfinishedReplacementsAreRemovedAtAFatalEnd) {
  TempDirectory dir;
  int h = -1;
  std::string done, doneFinal, open, openFinal, dropped, droppedFinal;
  // The target does not exist yet: a replacement also serves to create a new file.
  ASSERT_EQ(createReplacement("DONE.TXT", &h, &done, &doneFinal), 0);
  EXPECT_EQ(closeFile(h), 0);
  // Once renamed, the file is finished and must no longer count among those to remove.
  ASSERT_EQ(renameFile(done, doneFinal), 0);
  ASSERT_EQ(createReplacement("DROP.TXT", &h, &dropped, &droppedFinal), 0);
  EXPECT_EQ(closeFile(h), 0);
  abandonReplacement(dropped);
  EXPECT_FALSE(fs::exists(dropped));
  ASSERT_EQ(createReplacement("OPEN.TXT", &h, &open, &openFinal), 0);
  // An unrelated file takes the abandoned name. If abandonReplacement deleted its file but still
  // remembered the name, the cleanup below would remove this one too.
  TempDirectory::write(dropped, "another file of that name");

  removeUnfinishedReplacements();
  EXPECT_FALSE(fs::exists(open));
  EXPECT_TRUE(fs::exists("DONE.TXT"));
  EXPECT_TRUE(fs::exists(dropped));
  // The file has lost its name, but POSIX keeps an open file usable, so its handle still closes
  // normally.
  EXPECT_EQ(closeFile(h), 0);
}

// A FIFO (or a device) never blocks the program and is never replaced; a read-only file is
// refused even for root; a file the program uses (marked, or held open) is never replaced.
// Each refusal says why.
TEST(DosFiles, FilesThatMustNotBeOpenedOrReplacedAreRefusedAtOnceWithTheReason) {
  TempDirectory dir;
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  int h = -1;
  EXPECT_EQ(openFile("PIPE", &h), kDosFileNotFound);  // no writer: would block for ever
  EXPECT_EQ(lastRefusal(), Refusal::kNotRegular);
  // A device that would open without blocking, so the refusal has to rest on the file type and not
  // on a failed open.
  EXPECT_EQ(openFile("/dev/null", &h), kDosFileNotFound);
  EXPECT_EQ(lastRefusal(), Refusal::kNotRegular);
  fs::create_directory("SUB");
  EXPECT_EQ(openFile("SUB", &h), kDosFileNotFound);
  EXPECT_EQ(lastRefusal(), Refusal::kDirectory);

  TempDirectory::write("RO.TXT", "kept");
  fs::permissions("RO.TXT", fs::perms::owner_read | fs::perms::group_read);
  TempDirectory::write("IMAGE.DSK", "image");
  TempDirectory::write("OPEN.TXT", "open");
  neverReplace("IMAGE.DSK");
  // Marked by absolute path while no such file exists, then tried below by its relative name: the
  // protection must depend neither on the spelling nor on the file being there.
  neverReplace(fs::absolute("MISSING.DSK").string());  // a drive without its image yet
  int held = -1;
  // Kept open throughout the loop, which is what makes OPEN.TXT count as in use.
  ASSERT_EQ(openFile("OPEN.TXT", &held), 0);
  fs::create_symlink("IMAGE.DSK", "LINK");
  // The return code is kDosAccessDenied for each target, so only the reason tells the cases apart.
  struct Case {
    const char* target;
    Refusal why;
  } cases[] = {
      {"PIPE", Refusal::kNotRegular},  {"SUB", Refusal::kDirectory},
      {"RO.TXT", Refusal::kReadOnly},  {"IMAGE.DSK", Refusal::kInUse},
      {"LINK", Refusal::kInUse},       {"SUB/../IMAGE.DSK", Refusal::kInUse},
      {"MISSING.DSK", Refusal::kInUse}, {"OPEN.TXT", Refusal::kInUse},
  };
  // Tries both ways to lose the old contents: replacing the file through a rename and emptying it
  // in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string temp, final;
    EXPECT_EQ(createReplacement(c.target, &h, &temp, &final), kDosAccessDenied);
    EXPECT_EQ(lastRefusal(), c.why);
    EXPECT_EQ(createFile(c.target, &h), kDosAccessDenied);
    EXPECT_EQ(lastRefusal(), c.why);
  }
  EXPECT_EQ(TempDirectory::read("IMAGE.DSK"), "image");
  EXPECT_EQ(TempDirectory::read("OPEN.TXT"), "open");
  // The refused createFile must not have left an empty file behind.
  EXPECT_FALSE(fs::exists("MISSING.DSK"));
  EXPECT_EQ(closeFile(held), 0);

  // Closed again, the file may be replaced; an ordinary new file is no refusal.
  std::string temp, final;
  // The loop ended with a refusal, so kNone also shows that a successful call clears the earlier
  // reason.
  ASSERT_EQ(createReplacement("OPEN.TXT", &h, &temp, &final), 0);
  EXPECT_EQ(lastRefusal(), Refusal::kNone);
  EXPECT_EQ(closeFile(h), 0);
  abandonReplacement(temp);
}

TEST(DosFiles, FaultsActLikeABrokenDisk) {
  TempDirectory dir;
  int h = -1, done = -1;
  ASSERT_EQ(createFile("w", &h), 0);
  const std::string block(512, 'x');

  // The limit runs across calls: the first block takes 512 of the 700 bytes, and the second gets
  // the remaining 188. That short write still returns 0; the error comes only when nothing more
  // fits.
  fileFaults().failWritesAfter = 700;  // the second block fills the disk
  fileFaults().writeError = kDosDiskFull;
  EXPECT_EQ(writeFile(h, block.data(), 512, &done), 0);
  EXPECT_EQ(done, 512);
  EXPECT_EQ(writeFile(h, block.data(), 512, &done), 0);
  EXPECT_EQ(done, 188);
  EXPECT_EQ(writeFile(h, block.data(), 512, &done), kDosDiskFull);
  EXPECT_EQ(done, 0);

  // Also drops the chosen writeError, so the next fault answers with the default kDosWriteFault.
  resetFileFaults();
  fileFaults().failWritesAfter = 0;  // a failing disk
  EXPECT_EQ(writeFile(h, block.data(), 512, &done), kDosWriteFault);
  EXPECT_EQ(done, 0);
  resetFileFaults();
  fileFaults().failClose = true;
  EXPECT_EQ(closeFile(h), kDosInvalidHandle);
  resetFileFaults();
  // 512 + 188 bytes arrived, and the failed writes added nothing.
  EXPECT_EQ(fs::file_size("w"), 700u);

  TempDirectory::write("r", std::string(2000, 'y'));
  ASSERT_EQ(openFile("r", &h), 0);
  char buf[512];
  // Two reads of 512 use up the allowance, so the third fails although 976 of the 2000 bytes
  // remain.
  fileFaults().failReadsAfter = 1024;
  EXPECT_EQ(readFile(h, buf, 512, &done), 0);
  EXPECT_EQ(readFile(h, buf, 512, &done), 0);
  EXPECT_EQ(readFile(h, buf, 512, &done), kDosReadFault);
  EXPECT_EQ(done, 0);
  resetFileFaults();
  // A full block shows that the failed read left the position at 1024; had it moved on to 1536,
  // only 464 bytes would be left.
  EXPECT_EQ(readFile(h, buf, 512, &done), 0);
  EXPECT_EQ(done, 512);
  EXPECT_EQ(closeFile(h), 0);
}

}  // namespace
}  // namespace host
