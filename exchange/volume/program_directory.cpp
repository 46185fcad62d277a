// The program's one directory over the selected diskette: the forms of the directory
// operations without a state, as kova's panels call them.
#include <algorithm>

#include "diskette.h"
#include "directory.h"

namespace volume {
namespace {

// Follows the selection at every call, so a change of format or drive takes effect at
// the next transfer.
class SelectedDiskette final : public BlockDevice {
 public:
  // A negative capacity is raised to 0 before the cast; turned straight into uint32_t it would
  // become a huge block count.
  uint32_t blockCount() const override { return uint32_t(std::max(0, volumeCapacity())); }
  IoResult read(uint32_t first, uint32_t count, void* data) override {
    // The argument order turns round here: the device interface takes first, count, data, while
    // readBlocks takes data, count, first. Both numbers are integers, so a swap would compile
    // without complaint. Every non-zero result becomes kFailed.
    return readBlocks(data, int(count), int(first)) == 0 ? IoResult::kOk : IoResult::kFailed;
  }
  IoResult write(uint32_t first, uint32_t count, const void* data) override {
    return writeBlocks(data, int(count), int(first)) == 0 ? IoResult::kOk : IoResult::kFailed;
  }
  void prepare() override { (void)prepareDrive(); }
};

}  // namespace

// Both statics are built at the first call, and later calls return the same state, so all the
// wrappers below work on one shared directory. The device is declared first, so it exists before
// the state points to it and is destroyed after it.
DirectoryState& directoryState() {
  static SelectedDiskette selected;
  static DirectoryState state = [] {
    DirectoryState s;
    s.device = &selected;
    return s;
  }();
  return state;
}

// Not a recursion: the argument picks the overload that takes a state. The wrappers below work the
// same way.
int initDirectoryState() { return initDirectoryState(directoryState()); }
int readDirectory() { return readDirectory(directoryState()); }
int allocateSegmentBuffers(int segmentCount) {
  return allocateSegmentBuffers(directoryState(), segmentCount);
}
void consolidateDirectory() { consolidateDirectory(directoryState()); }
void compactSegmentChain() { compactSegmentChain(directoryState()); }
void countEntries() { countEntries(directoryState()); }
int buildFileList() { return buildFileList(directoryState()); }
void buildFileRecords() { buildFileRecords(directoryState()); }
void buildListingLines() { buildListingLines(directoryState()); }
void getFileInfo(int index, char* dosName, DosDateTime* dateTime, int* startBlock,
                 int* length) {
  getFileInfo(directoryState(), index, dosName, dateTime, startBlock, length);
}
// Takes the name as Radix-50 words, three of them as parseFileName writes them, as do
// allocateSpace and enterFile; renameRecord, checkEntryName and enterFileAt take text instead.
int findEntry(const uint16_t* nameWords, EntryPlace* place) {
  return findEntry(directoryState(), nameWords, place);
}
int deleteEntry(int index) { return deleteEntry(directoryState(), index); }
int renameRecord(int index, const char* newText) {
  return renameRecord(directoryState(), index, newText);
}
int checkEntryName(const char* nameText) { return checkEntryName(directoryState(), nameText); }
int allocateSpace(const uint16_t* nameWords, int* startBlock, int* size) {
  return allocateSpace(directoryState(), nameWords, startBlock, size);
}
void splitSegment(int s) { splitSegment(directoryState(), s); }
int enterFile(const uint16_t* nameWords, int size, DosDateTime dateTime) {
  return enterFile(directoryState(), nameWords, size, dateTime);
}
int enterFileAt(const char* nameText, int start, int size) {
  return enterFileAt(directoryState(), nameText, start, size);
}
// The state's device looks up format and drive at each transfer and remembers neither. A selection
// changed after readDirectory therefore directs this write to the newly selected diskette, so keep
// the selection while changes are pending.
int writeDirectory() { return writeDirectory(directoryState()); }

}  // namespace volume
