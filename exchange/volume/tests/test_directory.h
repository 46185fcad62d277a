// The tests' own directory: a DirectoryState over the scripted (or image) diskette in the
// format the test selects, and the forms of the directory operations on it, so that a test
// reads like the program that uses the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "diskette_device.h"
#include "directory.h"
#include "formats.h"

namespace volume::testing {

// The format and drive the test works on, as a device over the installed diskette service
// (each call takes the selection as it is then).
struct TestSelection {
  int code = 1;
  int drive = 0;
};
inline TestSelection& selection() {
  static TestSelection s;
  return s;
}
inline DisketteDevice selectedDevice() { return DisketteDevice(selection().code, selection().drive); }

class SelectedTestDevice final : public BlockDevice {
 public:
  uint32_t blockCount() const override { return selectedDevice().blockCount(); }
  IoResult read(uint32_t first, uint32_t count, void* data) override {
    return selectedDevice().read(first, count, data);
  }
  IoResult write(uint32_t first, uint32_t count, const void* data) override {
    return selectedDevice().write(first, count, data);
  }
  void prepare() override { (void)selectedDevice().prepareDrive(); }
};

// The tests' directory over the selected format (the state forms of directory.h on it).
inline DirectoryState& directoryState() {
  static SelectedTestDevice device;
  static DirectoryState state = [] {
    DirectoryState s;
    s.device = &device;
    return s;
  }();
  return state;
}

inline int selectFormat(int code, int drive) {
  selection() = TestSelection{code, drive};
  return 0;
}
inline int volumeCapacity() { return int(selectedDevice().blockCount()); }
inline int prepareDrive() { return selectedDevice().prepareDrive() ? 0 : 1; }
inline int transferBlocks(uint8_t* in, const uint8_t* out, int count, int first) {
  if (!isDisketteFormat(selection().code)) return 1;
  if (count <= 0) return 0;
  DisketteDevice device = selectedDevice();
  const IoResult r = in ? device.read(uint32_t(first), uint32_t(count), in)
                        : device.write(uint32_t(first), uint32_t(count), out);
  return r == IoResult::kOk ? 0 : 1;
}
inline int readBlocks(void* buffer, int count, int first) {
  return transferBlocks(static_cast<uint8_t*>(buffer), nullptr, count, first);
}
inline int writeBlocks(const void* buffer, int count, int first) {
  return transferBlocks(nullptr, static_cast<const uint8_t*>(buffer), count, first);
}

inline int initDirectoryState() { return volume::initDirectoryState(directoryState()); }
inline int readDirectory() { return volume::readDirectory(directoryState()); }
inline int buildFileList() { return volume::buildFileList(directoryState()); }
inline void consolidateDirectory() { volume::consolidateDirectory(directoryState()); }
inline void compactSegmentChain() { volume::compactSegmentChain(directoryState()); }
inline void countEntries() { volume::countEntries(directoryState()); }
inline int findEntry(const uint16_t* nameWords, EntryPlace* place) {
  return volume::findEntry(directoryState(), nameWords, place);
}
inline int deleteEntry(int index) { return volume::deleteEntry(directoryState(), index); }
inline int allocateSpace(const uint16_t* nameWords, int* startBlock, int* size) {
  return volume::allocateSpace(directoryState(), nameWords, startBlock, size);
}
inline void splitSegment(int s) { volume::splitSegment(directoryState(), s); }
inline int enterFile(const uint16_t* nameWords, int size, DosDateTime dateTime) {
  return volume::enterFile(directoryState(), nameWords, size, dateTime);
}
inline int writeDirectory() { return volume::writeDirectory(directoryState()); }

// The date enterFileAt gives a file in the tests.
struct CalendarDate {
  int year, month, day;
};
inline CalendarDate& testToday() {
  static CalendarDate today{2026, 1, 1};
  return today;
}
inline void setDateSource(CalendarDate (*source)()) {
  testToday() = source ? source() : CalendarDate{2026, 1, 1};
}
inline int enterFileAt(const char* text, int start, int size) {
  const CalendarDate t = testToday();
  return volume::enterFileAt(directoryState(), text, start, size,
                             makeRt11Date(t.year, t.month, t.day));
}

// A record as a line of text, to compare listings by (the panel's columns): name,
// length, dd-Mon-yy, start block.
inline std::string recordLine(const FileRecord& r) {
  static const char* const months[13] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[16] = "         ";
  if (r.date != 0) {
    const int m = rt11Month(r.date);
    std::snprintf(date, sizeof date, "%2d-%s-%02d", rt11Day(r.date), months[m > 12 ? 0 : m],
                  rt11Year(r.date) % 100);
  }
  auto field = [](int v, int width) {
    char t[16];
    const int n = std::snprintf(t, sizeof t, "%d", v);
    return n <= width ? std::string(size_t(width - n), ' ') + t : std::string(size_t(width), ' ');
  };
  std::string name(r.name, strnlen(r.name, 10));
  name.resize(10, ' ');
  return name + " " + field(int16_t(r.length), 4) + " " + date + " " +
         field(int16_t(r.startBlock), 5);
}
inline const char* listingLine(int k) {
  static std::string line;
  line = recordLine(directoryState().records[k]);
  return line.c_str();
}

}  // namespace volume::testing
