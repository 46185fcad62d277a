// The RT-11 directory held in memory: reading and testing it, tidying it, the file records
// and the changes a Volume makes.
//
// Volume layout (512-byte blocks): blocks 0-5 outside the directory; segment k (1..31) at
// blocks 2k + 4 and 2k + 5; the file area from block 2 × (segment count + 3) on.
//
//   segment header   word 0 segments provided   1 next segment (0: last)
//                    2 highest in use           3 extra bytes an entry   4 first block
//   entry            word 0 status   1-2 name   3 type   4 length   5 job/channel
//                    6 date          7.. extra words
//   status high byte 000400 tentative   001000 empty   002000 permanent   004000 end
//   date word        bits 0-4 year − 1972 (mod 32)   5-9 day   10-13 month
//                    14-15 age: each step adds 32 years
//
// Inside the volume library only: every operation takes the DirectoryState it works on;
// the state reads and writes its segments through its block device. A Volume (volume.h)
// owns one and is the library's one public way into a volume.
#pragma once

#include <cstdint>

#include "block_device.h"
#include "directory_values.h"
#include "radix50.h"

namespace volume {

constexpr int kSegmentWords = 512;
constexpr int kSegmentBytes = 1024;
constexpr int kHeaderWords = 5;


// One entry of the file list, in chain order.
struct FileRecord {
  char name[12];        // "NNNNNN.TTT" for a permanent file, "<unused>  " for any other
  uint16_t length;      // blocks
  uint16_t date;        // RT-11 date word of a permanent file, else 0
  uint16_t startBlock;  // first block of the entry's area
};

struct DirectoryState {
  // Where the segments are read from and written to; the capacity is its block count
  // (at most 65535), taken at each read.
  BlockDevice* device = nullptr;

  // Segment buffers of 512 words, index 1..31 (0 unused). Segment 1's buffer lives from
  // initDirectoryState on; 2..segmentCount point into one area obtained at each read.
  uint16_t* segment[kMaxSegments + 1] = {};
  uint8_t visited[kMaxSegments + 1] = {};
  int freeSlots[kMaxSegments + 1] = {};  // how many more entries fit in the segment
  bool changed[kMaxSegments + 1] = {};   // the buffer must be written
  // The segment is in the chain as the volume holds it (as last read or written): a
  // segment split off since is written before anything links to it.
  uint8_t onDisk[kMaxSegments + 1] = {};

  int segmentCount = 0;     // header word 0 of segment 1
  int highestSegment = 0;   // header word 2 of segment 1
  int entryWords = 7;       // 7 + extra bytes / 2
  int maxEntriesPerSegment = 72;  // 506 / entryWords
  int capacity = 0;         // the device's, taken at each read

  // Counters (buildFileList).
  int fileCount = 0;   // permanent files
  int usedBlocks = 0;  // their total length
  int freeBlocks = 0;  // empty and tentative areas
  int entryCount = 0;  // every entry but the end-of-segment words

  // The file list: entryCount records in chain order (a memory service block).
  FileRecord* records = nullptr;

  EntryPlace chosenPlace;    // the empty area the last allocateSpace chose
  EntryPlace replacedPlace;  // the permanent file of that name it found

  void* segmentArea = nullptr;  // buffers of segments 2 and up (memory service block)

  // The last read accepted the directory (codes 0 to 3). Until then the buffers hold
  // whatever was read, and every change refuses to work on them.
  bool accepted = false;
  // The accepted directory describes more blocks than the volume has, or its running
  // start block wrapped past 65535: its areas may lie over each other, the directory or the
  // boot blocks. It can be listed and its files copied out; every change refuses to work.
  bool changesRefused = false;
  // A deletion made in memory and not yet written (the next directory write takes it; a
  // new read drops it). The shell writes it before the program ends.
  bool deletionUnwritten = false;
};

class Volume;
// The state a Volume owns, for the library's own code and its tests.
DirectoryState& directoryOf(Volume& volume);
const DirectoryState& directoryOf(const Volume& volume);

// The directory may be changed: accepted, and not one whose changes are refused.
inline bool changesAllowed(const DirectoryState& d) { return d.accepted && !d.changesRefused; }

// Clears the state and obtains segment 1's buffer: 0, or 1 when that memory is refused.
// Calling it again after success keeps that buffer, gives back the work areas of the last
// read and clears the rest.
int initDirectoryState(DirectoryState& d);

// Reads and tests the directory on the state's device, tidies it and builds the file
// records. Returns a DirectoryResult. Unsaved changes are lost. After a failure the list is
// empty.
int readDirectory(DirectoryState& d);
// Obtains the buffers of segments 2..count: 0, or 1 when refused.
int allocateSegmentBuffers(DirectoryState& d, int segmentCount);

// Tidying (in this order): tentative to empty, empty entries of length 0 removed,
// neighbouring empty areas merged; empty segments dropped and the chain renumbered
// 1, 2, 3, ...; counters and freeSlots recounted.
void consolidateDirectory(DirectoryState& d);
void compactSegmentChain(DirectoryState& d);
void countEntries(DirectoryState& d);

// Tidies, recounts and rebuilds the records. 0, 14 when the records' area is not taken
// back, 15 when memory for it is refused.
int buildFileList(DirectoryState& d);
void buildFileRecords(DirectoryState& d);

// Gives back every memory block the state holds (segment buffers, records).
void releaseDirectoryState(DirectoryState& d);

// The packed MS-DOS file time and date: time bits 0-4 seconds/2, 5-10 minutes, 11-15
// hours; date bits 0-4 day, 5-8 month, 9-15 year − 1980.
struct DosDateTime {
  uint16_t time = 0;
  uint16_t date = 0;
  bool operator==(const DosDateTime&) const = default;
};


// ---- Changes (all in memory; enterFile and enterFileAt end by writing the directory) ----

// The first permanent entry with these name words in chain order: 1 found (place filled),
// 0 not found (place (0, 0)).
int findEntry(const DirectoryState& d, const uint16_t* nameWords, EntryPlace* place);
// Turns the permanent file that record k names into an empty area (nothing is written;
// rebuild the list with buildFileList). Non-zero when done, 0 when none matched.
int deleteEntry(DirectoryState& d, int index);
// Gives the permanent file named `from` the name `to`, in memory: 0 renamed (the same
// name too), *place its entry; 1 a permanent file named `to` exists; 3 no file `from`, or
// no accepted directory.
int renameEntry(DirectoryState& d, const uint16_t* from, const uint16_t* to, EntryPlace* place);
// Finds room for a file of *size blocks (−1: the largest empty area), splitting a full
// segment if needed. Returns 0 room found, 1 no room, 2 room found and a permanent file of
// that name exists (it is replaced by the following enterFile). On 0 and 2 *startBlock
// and *size receive the chosen area's start and length.
int allocateSpace(DirectoryState& d, const uint16_t* nameWords, int* startBlock, int* size);
// Moves the second half of segment s's entries to a new segment at the end of the chain
// numbering (callers then tidy and recount).
void splitSegment(DirectoryState& d, int s);
// Enters the file into the area allocateSpace chose (with `size`, the file's own length),
// empties the replaced file, and writes the directory: writeDirectory's result.
int enterFile(DirectoryState& d, const uint16_t* nameWords, int size, DosDateTime dateTime);
// Enters a file dated `date` for blocks [start, start + size) that lie in one empty area.
// 0 entered and written, 1 entered but the write failed, 2 not inside one empty area or the
// directory is full.
int enterFileAt(DirectoryState& d, const char* nameText, int start, int size, uint16_t date);
// The changes without the write: the chosen area (allocateSpace) takes the file, dated with
// an RT-11 date word; 0 placed, 1 refused (as enterFile). And the same for enterFileAt's
// blocks: 0 placed, 2 refused.
int placeChosen(DirectoryState& d, const uint16_t* nameWords, int size, uint16_t date);
int placeAt(DirectoryState& d, const uint16_t* nameWords, int start, int size, uint16_t date);
// Writes every changed segment in an order that keeps the volume sound at every write:
// the file blocks are flushed to the medium first, then the segments new to the chain,
// segment 1, and the others, each round flushed before the next. The first failure's
// result (that segment and the ones not reached stay marked).
IoResult writeDirectorySegments(DirectoryState& d);
// The same: 0, or 1 when a write failed.
int writeDirectory(DirectoryState& d);

}  // namespace volume
