// How the viewer turns a file's bytes into screen rows of code page 866 cells, in four
// encodings, without holding the file: a row is laid out from its first byte, and the row
// before a place is found by going back to the start of its line.
//
//   KOI-7   7-bit, SO (016) selects the Cyrillic set, SI (017) the Latin one; under SO
//           0100-0137 are ю..ъ and 0140-0176 Ю..Ч (files of DVK and UKNC machines)
//   KOI-8   the Cyrillic letters in the upper half, 0300-0377
//   CP866   the host's DOS code page, as the screen itself
//   UTF-8   the host's usual text
//
// Rows: a line ends after LF; a line wider than the screen goes on in the next row; CR and
// NUL take no room (RT-11 pads the last block of a text with NULs), TAB goes to the next
// multiple of 8 columns, other control codes show as their PC glyphs. A line longer than
// kForcedBreak bytes is also broken at every multiple of kForcedBreak in the file, so
// that going back one row never reads more than that much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

enum class Encoding : uint8_t { kKoi7, kKoi8, kCp866, kUtf8 };
constexpr int kEncodingCount = 4;

// "KOI-7", "KOI-8", "CP866", "UTF-8".
const char* encodingName(Encoding e);
Encoding nextEncoding(Encoding e);

// The code page 866 byte of a KOI-8 byte: ASCII below 0200, the Cyrillic letters at
// 0300-0377, '?' for the rest of the upper half.
uint8_t koi8ToCp866(uint8_t b);
// The code page 866 byte of a 7-bit KOI-7 byte in the set that SO (shifted) or SI selects.
uint8_t koi7ToCp866(uint8_t b, bool shifted);

// Random access to a file's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads up to n bytes at `offset` into `out`; fewer only at the end or on a failure.
  virtual size_t read(uint64_t offset, uint8_t* out, size_t n) = 0;
};

// A few pages of a source kept in memory, so that rows near each other cost no reads.
// After a read failure the file counts as ending where the failed page begins.
class PagedReader {
 public:
  static constexpr size_t kPage = 4096;
  explicit PagedReader(ByteSource& source);
  uint64_t size() const { return size_; }
  // The byte at `offset`, or -1 at or past the end.
  int at(uint64_t offset);
  // A read failed since the last call (the size has been cut to what reads).
  bool takeFailure();

 private:
  struct Page {
    uint64_t first = UINT64_MAX;
    size_t bytes = 0;
    uint64_t used = 0;
    std::vector<uint8_t> data;
  };
  ByteSource& source_;
  uint64_t size_;
  Page pages_[4];
  uint64_t clock_ = 0;
  bool failed_ = false;
};

constexpr int kViewColumns = 80;
constexpr uint64_t kForcedBreak = 8192;

struct ViewRow {
  std::string cells;      // code page 866, at most kViewColumns
  uint64_t next = 0;      // the first byte of the next row
  bool shiftedAfter = false;  // KOI-7: the set selected at the end of the row
};

// The row starting at `offset` (the set selected there is `shifted`).
ViewRow layOutRow(PagedReader& in, uint64_t offset, Encoding e, bool shifted);
// Where a row starts, with the KOI-7 set selected there.
struct RowStart {
  uint64_t offset = 0;
  bool shifted = false;
  bool operator==(const RowStart&) const = default;
};
// The row before the row starting at `here` (the start of the file stays where it is).
RowStart previousRowStart(PagedReader& in, RowStart here, Encoding e);
// KOI-7: whether SO is in force at `offset` (the last SO or SI before it decides). The
// search goes back at most kShiftSearchLimit bytes (more than any RT-11 file holds);
// further back the Latin set is taken.
constexpr uint64_t kShiftSearchLimit = uint64_t(64) << 20;
bool shiftedAt(PagedReader& in, uint64_t offset, Encoding e);

// Hex rows: 16 bytes each, the offset in octal (RT-11 files) or hexadecimal (host files),
// the bytes in hexadecimal and the characters in the encoding's single-byte reading.
constexpr int kHexBytesPerRow = 16;
std::string hexRow(PagedReader& in, uint64_t offset, bool octalOffset, Encoding e);

}  // namespace shell
