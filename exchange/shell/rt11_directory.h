// kova's RT-11 directory: the one directory of the selected drive, held in memory, with
// the listing the RT-11 panel shows and the panel's marks. The operations are the volume
// library's (directory.h) on this state; the forms here add the listing, today's date
// and the drive.
#pragma once

#include <cstdint>

#include "directory.h"
#include "format.h"
#include "volume.h"

namespace shell {

// The program's directory, over the selected drive (rt11_drive.h).
volume::DirectoryState& directoryState();
// The same directory as a Volume (for the transfer layer); they share the state.
volume::Volume& rtVolume();

// The 31-character line of a record, and its terminator:
//   0-9 name  11-14 length  16-24 dd-Mon-yy  26-30 start block
constexpr int kListingLineLength = 31;
struct ListingLine {
  char text[kListingLineLength + 1];
};
static_assert(sizeof(ListingLine) == 32);

// The RT-11 panel's list: a line and a mark a record (memory service blocks), rebuilt
// with every file list; the marks are 0 after each build.
struct Rt11Listing {
  ListingLine* lines = nullptr;
  const char** lineLocation = nullptr;
  uint8_t* marks = nullptr;
  int count = 0;
};
const Rt11Listing& rtListing();

// Line k of the listing (31 characters and a zero), 0 <= k < entryCount.
inline const char* listingLine(int k) { return rtListing().lineLocation[k]; }
// The line of one record.
void formatListingLine(const volume::FileRecord& record, char* line);

// Clears the state and obtains segment 1's buffer: 0, or 1 when that memory is refused.
int initDirectoryState();
// Reads the directory of the selected drive and builds the list: a DirectoryResult;
// 14 or 15 also when the listing's memory is not taken back or refused.
int readDirectory();
// Tidies, recounts and rebuilds records, lines and marks: 0, 14 or 15 as above.
int buildFileList();

// The library's operations on the program's state (directory.h tells what they do).
void getFileInfo(int index, char* dosName, volume::DosDateTime* dateTime, int* startBlock,
                 int* length);
int deleteEntry(int index);
int renameRecord(int index, const char* newText);
int checkEntryName(const char* nameText);
int allocateSpace(const uint16_t* nameWords, int* startBlock, int* size);
int enterFile(const uint16_t* nameWords, int size, volume::DosDateTime dateTime);
// Dated today.
int enterFileAt(const char* nameText, int start, int size);
int writeDirectory();

// Today's date for enterFileAt; tests may replace the source (nullptr: the system's).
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
int formatDiskette(int formatCode, int drive, volume::FormatProgress& progress);
// Builds block 6 of an empty directory for the selected format's capacity in blockBuffer()
// (4 segments, no extra bytes, one empty area from block 14 to the end); words the
// layout does not set keep what the buffer held. Stores the buffer's location in *place
// (if given) and returns it. The shell writes it with writeBlocks(buffer, 1, 6); so that
// this write reaches the selected format's block 6, the drive is prepared for that format
// here (prepareDrive).
uint8_t* initDirectory(uint8_t** place);
// Writes the standard home block into block 1 of the selected drive: 0, or 1 when the
// write failed. Formatting and initialising write it before the directory.
int writeHomeBlock();

}  // namespace shell
