// kova's RT-11 directory: the volume of a shell's selected drive (ShellState's `volume`,
// a volume::Volume over its `drive`), with the listing the RT-11 panel shows. Every change goes
// through the Volume, so the RT-11 rules (protected files, directories that must not change, write-
// protected images) are the volume library's; writeRtDirectory() is the one place kova
// writes its directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

#include "directory_scan.h"
#include "format.h"
#include "volume.h"

namespace shell {

class ShellState;
struct DiskSelection;
struct Rt11Listing;

// A fresh volume over the state's drive (nothing read, nothing changed) and an empty
// listing, as at start-up.
void startRtVolume(ShellState& s);
// Gives the listing's memory back: 0, or 14 when the memory service refused it.
int releaseRtListing(Rt11Listing& listing);

// The 31-character line of an entry, and its terminator:
//   0-9 name  11-14 length  16-24 dd-Mon-yy  26-30 start block
constexpr int kListingLineLength = 31;
struct ListingLine {
  char text[kListingLineLength + 1];
};
static_assert(sizeof(ListingLine) == 32);

// The RT-11 panel's list: the volume's entries as last listed, a line for each (memory
// service blocks) and the totals the status line shows, rebuilt with every read and
// after every change.
struct Rt11Listing {
  std::vector<volume::Entry> entries;
  ListingLine* lines = nullptr;
  const char** lineLocation = nullptr;
  volume::Totals totals;
  int count = 0;
};
// Entry k of the listing, or nullptr past its end.
const volume::Entry* rtEntry(const Rt11Listing& listing, int k);
// Line k of the listing (31 characters and a zero), 0 <= k < count.
inline const char* listingLine(const Rt11Listing& listing, int k) {
  return listing.lineLocation[k];
}
// The line of one entry.
void formatListingLine(const volume::Entry& entry, char* line);
// Empties the listing's totals (the status line of a panel being formatted or read).
void clearListingTotals(Rt11Listing& listing);

// Reads the directory of the selected drive and builds the listing: a DirectoryResult;
// 14 or 15 also when the listing's memory is not taken back or refused (then nothing is
// listed).
int readDirectory(ShellState& s);
// Builds the listing again from the volume in memory (after a change): 0, 14 or 15.
int buildFileList(ShellState& s);

// The one place kova writes its directory: the volume's changes, if any, to the drive.
// 0 written (or nothing to write), 1 a segment did not reach the drive. The directory on
// the drive must still be the one kova read (takeCurrentRtDirectory): when another
// program changed it, only the deletions are written again (0 when they were all the
// changes), and what else was changed in memory is not written (1).
int writeRtDirectory(ShellState& s);

// The directory as kova last read or wrote it, and the image file it came from.
struct RtDirectoryAsRead {
  bool held = false;
  bool onFile = false;  // the drive is an image file of this identity
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<volume::StoredEntry> entries;
};
// Notes the directory as the drive holds it now (after a read or a write of kova's own).
void noteRtDirectory(ShellState& s);
// Before a change: locks the drive's image for kova alone and checks that the directory on
// it (and the file itself) is still the one kova read. 0 it is (the lock is held until
// releaseRtDirectory); 1 another program changed it: the directory is read again, each
// deletion the panel showed is made again where the same file is still there, and a
// window says so (the change asked for is not made); 2 another program holds the image
// (told). *onlyDeletions (if given) tells, after 1, whether memory held nothing else.
int takeCurrentRtDirectory(ShellState& s, bool* onlyDeletions = nullptr);
// Notes the directory as written and lets the image go.
void releaseRtDirectory(ShellState& s);
// A deletion the panel shows is not on the drive yet (the next write takes it there).
bool rtDeletionUnwritten(const ShellState& s);

// F6 on the RT-11 panel: renames entry k's file to a typed name by the RT-11 rules and
// writes the directory at once. 0 renamed and written; 1 a file of that name exists; 2 not
// a proper RT-11 name (or no name); 3 the line names no file; 4 the write failed before
// the entry's segment (the old name stays on the drive and in memory); 5 the entry's
// segment written, a later one not; 6 the volume refused (protected, changes refused).
int renameRtFile(ShellState& s, int k, const std::string& newText);
// F7: whether a typed name may be entered: 0 yes, 1 a file of that name exists, 2 not a
// proper RT-11 name.
int checkNewName(const volume::Volume& v, const std::string& text);
// F7: enters a file for blocks [start, start + size) inside one empty area, dated
// today, and writes the directory. 0 done, 1 the write failed, 2 refused (no such empty
// area, a bad name, or the volume refuses changes).
int enterRtFileAt(ShellState& s, const std::string& text, int start, int size);

// Today's date for enterRtFileAt; tests may replace the source (nullptr: the system's).
struct CalendarDate {
  int year;
  int month;
  int day;
};
void setDateSource(CalendarDate (*source)());
CalendarDate today();

// ---- Formatting and initialising the selected drive ----

// Selects the format and drive (they stay selected) and formats the drive
// (volume::formatVolume): 0 done, 1 stopped, 2 the image could not be made.
int formatDiskette(DiskSelection& sel, int formatCode, int drive, volume::FormatProgress& progress);
// Writes the standard home block and an empty directory of four segments over the whole
// of the selected drive (volume::initialiseVolume), the drive prepared for the selected
// format first: 0, or 1 when a write failed.
int initialiseRtVolume(ShellState& s);

}  // namespace shell
