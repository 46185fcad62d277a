// DOS-like file, directory and drive services over POSIX, the way the exchange shell uses
// them. Every operation returns 0 or a DOS error code (below); nothing throws.
//
//   code  meaning                      typical errno
//     2   file not found               ENOENT (last component)
//     3   path not found               ENOENT (a directory on the way), ENOTDIR
//     4   too many open files          EMFILE, ENFILE
//     5   access denied                EACCES, EPERM, EISDIR, EEXIST, EROFS, ENOTEMPTY
//     6   invalid handle               EBADF
//    15   invalid drive                a drive other than C:
//    29   write fault                  EIO and anything unlisted on a write
//    30   read fault                   EIO and anything unlisted on a read
//    39   disk full                    ENOSPC, EDQUOT, EFBIG
//
// Names are host names (UTF-8, any length, blanks allowed), relative to the current
// directory unless absolute. Handles are small non-negative integers.
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosDiskFull = 39,
};

// The packed DOS file time and date:
//   time  bits 0-4 seconds / 2   5-10 minutes   11-15 hours
//   date  bits 0-4 day           5-8 month      9-15 year − 1980
struct FileDateTime {
  uint16_t time = 0;
  uint16_t date = 0;
  bool operator==(const FileDateTime&) const = default;
};

// Packs a host time (seconds since the epoch) in local time. Times before 1980 give
// 1 January 1980 00:00:00, times after 2107 give 31 December 2107 23:59:58.
FileDateTime packLocalTime(int64_t seconds);
// The host time (local time) of a packed date and time. A month or day of 0 counts as 1;
// other fields out of range are taken as the C library normalises them.
int64_t unpackLocalTime(FileDateTime dt);
// Parts of a packed date.
inline int dosYear(uint16_t date) { return 1980 + (date >> 9); }
inline int dosMonth(uint16_t date) { return (date >> 5) & 017; }
inline int dosDay(uint16_t date) { return date & 037; }
inline uint16_t makeDosDate(int year, int month, int day) {
  return uint16_t(((year - 1980) << 9) | (month << 5) | day);
}

// ---- Files ----

// Creates (or empties) a regular file for writing. An existing directory or a file
// without write permission is refused with 5, as DOS refuses a read-only file.
int createFile(const std::string& name, int* handle);
// Opens an existing regular file for reading; a directory is refused with 2 (DOS does
// not open directories as files), and so is a FIFO or a device, at once (it is opened
// without waiting for a writer).
int openFile(const std::string& name, int* handle);
// Reads / writes up to `count` bytes; *done receives how many were moved. A short count
// with result 0 is the end of the file (read) or a full disk that took part (write).
int readFile(int handle, void* buffer, int count, int* done);
int writeFile(int handle, const void* buffer, int count, int* done);
// Moves the file position: whence 0 from the start, 1 from here, 2 from the end.
int seekFile(int handle, int64_t offset, int whence, int64_t* position);
int closeFile(int handle);
// The date and time of last change of an open file, and setting them.
int getFileDateTime(int handle, FileDateTime* dt);
int setFileDateTime(int handle, FileDateTime dt);

// A new file beside `target` (same directory, a hidden name of its own) for writing, so
// that `target` can be replaced by renaming only when the new contents are complete.
// If `target` exists it must be a regular file with write permission (else 5), and the
// new file takes its permission bits. *tempName receives the new file's name and
// *replaceName the name to rename it to: `target`, or the file a link `target` points to.
int createReplacement(const std::string& target, int* handle, std::string* tempName,
                      std::string* replaceName);
// Why the last createFile, openFile or createReplacement refused a file (kNone when it
// did not, or failed for another reason: see its code).
enum class Refusal {
  kNone,
  kDirectory,   // a directory
  kNotRegular,  // a FIFO, a device, a socket
  kReadOnly,    // no write permission (for root too)
  kInUse,       // a file the program uses: one given to neverReplace, or one it has open
};
Refusal lastRefusal();
// The last writeFile stopped at the file-size limit (EFBIG, reported as a full disk).
bool lastWritePassedSizeLimit();
// Marks a file (it need not exist yet) that createFile and createReplacement must refuse
// to replace, as they refuse every file the program has open: a drive's image, say.
void neverReplace(const std::string& name);

// Renames `from` to `to`, replacing `to` if it exists.
int renameFile(const std::string& from, const std::string& to);
// Renames `from` (a file or a directory) to `to` only when no entry `to` exists: 5 when
// one does (or the rename is refused), 2 when `from` is gone.
int renameWithoutReplacing(const std::string& from, const std::string& to);
// Removes a replacement file that is not to replace its target after all.
void abandonReplacement(const std::string& tempName);
// Removes every replacement file not yet renamed or abandoned. Async-signal-safe: it runs
// when a signal ends the program with the terminal open (createReplacement registers it),
// so a program ended in the middle of a copy leaves no hidden file behind.
void removeUnfinishedReplacements();

// Deletes a regular file. Directories and files without write permission (DOS's
// read-only attribute) are refused with 5.
int deleteFile(const std::string& name);
// True when `name` names an existing entry (of any kind, links not followed).
bool entryExists(const std::string& name);

// ---- Directories and drives ----

int makeDirectory(const std::string& name);
int changeDirectory(const std::string& name);
// The absolute path of the current directory as Linux writes it.
int currentDirectory(std::string* path);

// The host is one drive, C: (number 2, A: being 0).
constexpr int kHostDrive = 2;
inline int currentDrive() { return kHostDrive; }
inline bool driveExists(int drive) { return drive == kHostDrive; }
// Selects a drive: 0 for C:, 15 for any other (the current drive stays).
inline int selectDrive(int drive) { return driveExists(drive) ? kDosOk : kDosInvalidDrive; }

// ---- Test controls ----

// Makes file operations fail as a broken disk would. Counts are bytes moved from the
// moment the control is set; the fault stays until reset.
struct FileFaults {
  // >= 0: writes move this many bytes more; the write that passes the limit moves what
  // fits and reports writeError (with kDosDiskFull and some bytes moved it reports 0 and
  // the short count, as a disk that filled up).
  int64_t failWritesAfter = -1;
  int writeError = kDosWriteFault;
  // >= 0: reads that stay within this many more bytes work; the one that would pass the
  // limit fails with readError and moves nothing.
  int64_t failReadsAfter = -1;
  int readError = kDosReadFault;
  bool failClose = false;        // closeFile closes the file and then reports 6
  bool failSetDate = false;      // setFileDateTime reports 5
};
FileFaults& fileFaults();
void resetFileFaults();

}  // namespace host
