// The DOS side of the exchange shell: the listing of the current host directory that the
// DOS panel shows, its 28-character lines, and the commands that act on that side.
//
// DosLine, by character position (every position first a blank):
//   0-11   the name (formatDosName)
//   13-17  "<dir>" for a directory; for a file of at most 5119488 bytes (9999 blocks) its
//          size in 512-byte blocks, rounded up, right-aligned ending at 17; else nothing
//   20-27  dd.mm.yy, the year's last two digits (2026 gives 26)
//   28     terminator
//
// The listing's search results live in ScanChunks of 32 that are obtained from the memory
// service as directories grow and kept for the whole run; the line texts, their locations
// and the marks are obtained for each listing and given back before the next one.
#pragma once

#include <cstdint>

#include "dos_search.h"

namespace shell {

class ShellState;

constexpr int kDosLineLength = 28;
constexpr int kScanChunkSlots = 32;
constexpr uint64_t kLargestShownSize = 5119488;  // 9999 blocks
constexpr int kMaxDosEntries = 32767;  // the most a listing holds (the cursor is 16-bit)

struct DosLine {
  char text[kDosLineLength + 1];
};
static_assert(sizeof(DosLine) == 29);

struct ScanChunk {
  uint16_t count;  // results held, 0..32
  host::SearchResult results[kScanChunkSlots];
  ScanChunk* next;  // nullptr: none yet
};

struct DosListing {
  ScanChunk* first = nullptr;
  int chunkCount = 0;
  uint16_t count = 0;              // entries of the last listing
  DosLine* texts = nullptr;        // count lines (memory-service block)
  const char** locations = nullptr;  // count references, line j of entry j (the panel's lines)
  uint8_t* marks = nullptr;        // count bytes, all 0 (the panel's marks)
  ScanChunk* current = nullptr;    // the chunk a scan appends to
};

// Marks the listing's blocks as not held and obtains the first chunk: 0, or 1 when that
// memory is refused. Called once at start-up.
int initDosListing(DosListing& l);
// Lists the current directory: 0; 14 when a block of the previous listing is not taken
// back; 15 when memory is refused. The panel's count, lines and marks must be taken again.
int readDosListing(DosListing& l);

// The steps of readDosListing.
int scanDosDirectory(DosListing& l);                                   // 0 or 15
int appendScanEntry(DosListing& l, const host::SearchResult& result);  // 0, non-zero when no chunk
ScanChunk* newScanChunk(DosListing& l);                                // nullptr when refused
void formatDosLines(DosListing& l);
// Writes at most 12 characters of `name` laid out as a DOS name: the base, blanks up to
// 8 characters, then "." and the type ("README.TXT" gives "README  .TXT", "." gives eight
// blanks and "."). Copying stops at the end or a blank.
void formatDosName(const char* name, char* destination);
// The name columns of one result: formatDosName for a name that fits 8.3, else the
// screen name as it is.
void formatEntryName(const host::SearchResult& result, char* destination);
// The line of one result (28 characters and the terminator into `line`).
void formatDosLine(const host::SearchResult& result, char* line);
// Copies at most n characters of `source` without its blanks and terminates `destination`
// ("README  .TXT" with n = 12 gives "README.TXT").
void copyWithoutBlanks(const char* source, char* destination, int n);

// The search result of entry j (0 <= j < count), walking the chunks in listing order;
// nullptr when j is outside the listing.
const host::SearchResult* dosSearchResult(const DosListing& l, int j);
// Line j's text (28 characters) and the marks, for the DOS panel.
inline const char* dosLineText(const DosListing& l, int j) { return l.locations[j]; }
inline const char* const* dosLineLocations(const DosListing& l) { return l.locations; }
inline uint8_t* dosMarks(const DosListing& l) { return l.marks; }
inline int dosEntryCount(const DosListing& l) { return l.count; }

// The commands. They use the entry's full host name, never the text of its line.
// Enter: change into the directory under the DOS panel's cursor, then read, draw the
// panel with cursor and top 0 and the active title. A file (or a refusal) changes nothing.
void enterDirectory(ShellState& s);
// F8: delete the file under the cursor without a question, then read and draw the panel.
// Directories, ".", ".." and read-only files stay.
void deleteDosFile(ShellState& s);
// The DOS drive dialog: 0 when a letter was typed (the caller reads the DOS panel again),
// 1 when cancelled with Esc or a key without a character. Only C: is a drive; every
// other letter gets the "ФИГВАМ" lines and the current drive stays.
int chooseDosDrive(ShellState& s);
// F7 on the DOS panel: 0 when the directory was created, 1 otherwise.
int createSubdirectoryDialog(ShellState& s);

}  // namespace shell
