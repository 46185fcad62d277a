#include "rt11_directory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "image_diskette.h"
#include "memory_service.h"
#include "rt11_drive.h"

namespace shell {
namespace {

Rt11Listing gListing;

uint32_t paragraphsFor(size_t bytes) {
  return uint32_t((bytes + host::MemoryService::kParagraph - 1) / host::MemoryService::kParagraph);
}

// Gives the listing's areas back: 0, or 14 when one is refused (it stays held; a later
// call may still give it back).
int releaseListing() {
  host::MemoryService& mem = host::memoryService();
  int refused = 0;
  auto giveBack = [&](auto*& area) {
    if (!area) return;
    if (mem.release(const_cast<void*>(static_cast<const void*>(area))) != 0) {
      refused = volume::kDirectoryReleaseRefused;
      return;
    }
    area = nullptr;
  };
  giveBack(gListing.lines);
  giveBack(gListing.lineLocation);
  giveBack(gListing.marks);
  gListing.count = 0;
  return refused;
}

// The lines and marks of the records just built: 0, or 15 when memory is refused.
int buildListing() {
  const volume::DirectoryState& d = directoryState();
  const size_t n = size_t(d.entryCount);
  host::MemoryService& mem = host::memoryService();
  gListing.lines = static_cast<ListingLine*>(mem.obtain(paragraphsFor(n * sizeof(ListingLine))));
  gListing.lineLocation =
      static_cast<const char**>(mem.obtain(paragraphsFor(n * sizeof(char*))));
  gListing.marks = static_cast<uint8_t*>(mem.obtain(paragraphsFor(n)));
  if (!gListing.lines || !gListing.lineLocation || !gListing.marks) {
    (void)releaseListing();  // what was granted goes back; the list stays empty
    return volume::kDirectoryNoMemory;
  }
  std::memset(gListing.marks, 0, n);
  for (size_t k = 0; k < n; ++k) {
    formatListingLine(d.records[k], gListing.lines[k].text);
    gListing.lineLocation[k] = gListing.lines[k].text;
  }
  gListing.count = int(n);
  return 0;
}

// Decimal text of v right-aligned so that it ends at position `last`, if it has at most
// `width` characters; else the positions stay blank.
void putRightAligned(char* line, int last, int width, int v) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", v);
  if (n > 0 && n <= width) std::memcpy(line + last - n + 1, text, size_t(n));
}

constexpr const char* kMonths[13] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

CalendarDate systemToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDate (*dateSource)() = systemToday;

void putWord(uint8_t* block, int index, uint16_t value) {
  block[2 * index] = uint8_t(value & 0xFF);
  block[2 * index + 1] = uint8_t(value >> 8);
}

}  // namespace

volume::DirectoryState& directoryState() { return rtVolume().state(); }

volume::Volume& rtVolume() {
  static volume::Volume volume(selectedDrive());
  return volume;
}

const Rt11Listing& rtListing() { return gListing; }

void formatListingLine(const volume::FileRecord& r, char* line) {
  std::memset(line, ' ', kListingLineLength);
  line[kListingLineLength] = '\0';
  std::memcpy(line, r.name, strnlen(r.name, 10));
  // Up to 9999 (negative as a signed word, as long as it fits the four positions).
  putRightAligned(line, 14, 4, int16_t(r.length));
  if (r.date != 0) {
    putRightAligned(line, 17, 2, volume::rt11Day(r.date));
    line[18] = '-';
    int month = volume::rt11Month(r.date);
    if (month > 12) month = 0;
    std::memcpy(line + 19, kMonths[month], 3);
    line[22] = '-';
    const int year = volume::rt11Year(r.date) % 100;
    line[23] = char('0' + year / 10);
    line[24] = char('0' + year % 10);
  }
  putRightAligned(line, 30, 5, int16_t(r.startBlock));
}

int initDirectoryState() {
  (void)releaseListing();
  return volume::initDirectoryState(directoryState());
}

int readDirectory() {
  volume::DirectoryState& d = directoryState();
  if (releaseListing() != 0) {
    d.accepted = false;
    return volume::kDirectoryReleaseRefused;
  }
  const int code = volume::readDirectory(d);
  if (code > volume::kDirectoryOverrunWrapped) return code;
  if (const int listed = buildListing(); listed != 0) {
    d.accepted = false;
    return listed;
  }
  return code;
}

int buildFileList() {
  if (releaseListing() != 0) return volume::kDirectoryReleaseRefused;
  if (const int code = volume::buildFileList(directoryState()); code != 0) return code;
  return buildListing();
}

void getFileInfo(int index, char* dosName, volume::DosDateTime* dateTime, int* startBlock,
                 int* length) {
  volume::getFileInfo(directoryState(), index, dosName, dateTime, startBlock, length);
}
int deleteEntry(int index) { return volume::deleteEntry(directoryState(), index); }
int renameRecord(int index, const char* newText) {
  return volume::renameRecord(directoryState(), index, newText);
}
int checkEntryName(const char* nameText) {
  return volume::checkEntryName(directoryState(), nameText);
}
int allocateSpace(const uint16_t* nameWords, int* startBlock, int* size) {
  return volume::allocateSpace(directoryState(), nameWords, startBlock, size);
}
int enterFile(const uint16_t* nameWords, int size, volume::DosDateTime dateTime) {
  return volume::enterFile(directoryState(), nameWords, size, dateTime);
}
int enterFileAt(const char* nameText, int start, int size) {
  const CalendarDate t = today();
  return volume::enterFileAt(directoryState(), nameText, start, size,
                             volume::makeRt11Date(t.year, t.month, t.day));
}
int writeDirectory() { return volume::writeDirectory(directoryState()); }

void setDateSource(CalendarDate (*source)()) { dateSource = source ? source : systemToday; }
CalendarDate today() { return dateSource(); }

int formatDiskette(int formatCode, int drive, volume::FormatProgress& progress) {
  selectFormat(formatCode, drive);
  return volume::formatVolume(formatCode, diskette::service(), drive,
                              diskette::imageDrives().imagePath(drive), progress);
}

int writeHomeBlock() {
  (void)prepareDrive();
  const std::array<uint8_t, volume::kBlockBytes> home = volume::standardHomeBlock();
  return writeBlocks(home.data(), 1, 1);
}

uint8_t* initDirectory(uint8_t** place) {
  // The shell writes the block straight after this, often after a change of format with
  // no read in between: the drive must take the selected medium first, or an image would
  // place block 6 by the sides of the format read last.
  (void)prepareDrive();
  uint8_t* block = blockBuffer();
  const uint16_t capacity = uint16_t(volumeCapacity());
  putWord(block, 0, 4);        // segments provided
  putWord(block, 1, 0);        // no next segment
  putWord(block, 2, 1);        // highest segment in use
  putWord(block, 3, 0);        // no extra bytes
  putWord(block, 4, 14);       // the file area starts at block 6 + 2 × 4
  putWord(block, 5, 0001000);  // one empty area ...
  putWord(block, 9, uint16_t(capacity - 14));  // ... over the rest of the volume
  putWord(block, 10, 0);
  putWord(block, 11, 0);
  putWord(block, 12, 0004000);  // end of segment
  putWord(block, 16, 0);
  putWord(block, 17, 0);
  putWord(block, 18, 0);
  if (place) *place = block;
  return block;
}

}  // namespace shell
