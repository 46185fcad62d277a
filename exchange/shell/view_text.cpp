/*
 * Turns a file's bytes into screen rows and finds rows in both directions. Going forward,
 * layOutRow takes an offset and a shift state and returns the pair to pass in for the following
 * row. Going backward, previousRowStart returns to the start of the line and lays rows out forward
 * again until one reaches the place it came from. Bytes come through PagedReader, whose size
 * shrinks when a read fails, so a size taken earlier may be too large later.
 */
#include "view_text.h"

#include <algorithm>
#include <cstdio>

#include "cp866.h"

namespace shell {

namespace {

constexpr uint8_t kLf = 012, kCr = 015, kTab = 011, kShiftOut = 016, kShiftIn = 017;

// KOI-8 0300-0337 in order; 0340-0377 are the same letters in upper case.
constexpr char32_t kKoi8Lower[32] = {
    U'ю', U'а', U'б', U'ц', U'д', U'е', U'ф', U'г', U'х', U'и', U'й', U'к', U'л', U'м', U'н', U'о',
    U'п', U'я', U'р', U'с', U'т', U'у', U'ж', U'в', U'ь', U'ы', U'з', U'ш', U'э', U'щ', U'ч', U'ъ'};

uint8_t unicodeGlyph(char32_t cp) { return term::unicodeToCp866(cp).value_or(uint8_t('?')); }

// What one decoding step yields: cell matters for kShown alone, and bytes is how far to move on.
// It is at least 1, so the loop in layOutRow makes progress even on bad input.
struct Glyph {
  enum Kind { kShown, kNone, kEndOfLine, kTabStop, kShiftOn, kShiftOff } kind;
  uint8_t cell = ' ';
  int bytes = 1;
};

// The character at `offset`; reads never pass `limit`.
Glyph decode(PagedReader& in, uint64_t offset, uint64_t limit, Encoding e, bool shifted) {
  const int b = in.at(offset);
  // Line ends, CR, NUL and TAB are tested before the encoding because they mean the same in all
  // four; in UTF-8 no byte of a longer sequence is below 0200.
  if (b == kLf) return {Glyph::kEndOfLine};
  if (b == kCr || b == 0) return {Glyph::kNone};
  if (b == kTab) return {Glyph::kTabStop};
  switch (e) {
    case Encoding::kKoi7:
      if (b == kShiftOut) return {Glyph::kShiftOn};
      if (b == kShiftIn) return {Glyph::kShiftOff};
      // A byte with the high bit set cannot be KOI-7, so it is read as KOI-8 whatever set is
      // selected.
      return {Glyph::kShown, b < 0200 ? koi7ToCp866(uint8_t(b), shifted) : koi8ToCp866(uint8_t(b))};
    case Encoding::kKoi8:
      return {Glyph::kShown, koi8ToCp866(uint8_t(b))};
    case Encoding::kCp866:
      return {Glyph::kShown, uint8_t(b)};
    case Encoding::kUtf8: {
      if (b < 0200) return {Glyph::kShown, uint8_t(b)};
      char bytes[4];
      int n = 0;
      // Stopping at the limit keeps a forced break exact: a two-byte letter starting at 8191 is
      // cut to one byte and shows as '?', and the next row still starts at 8192.
      while (n < 4 && offset + uint64_t(n) < limit) {
        const int c = in.at(offset + uint64_t(n));
        if (c < 0) break;
        bytes[n++] = char(c);
      }
      char32_t cp = 0;
      const int len = term::decodeUtf8(std::string_view(bytes, size_t(n)), cp);
      // A bad or cut sequence uses up one byte, so decoding can pick up again at the very next
      // one.
      if (len <= 0) return {Glyph::kShown, uint8_t('?')};
      return {Glyph::kShown, unicodeGlyph(cp), len};
    }
  }
  return {Glyph::kShown, uint8_t('?')};
}

// The first multiple of kForcedBreak strictly above the offset: 8191 gives 8192, and 8192 gives
// 16384, so a row starting on a break is not empty.
uint64_t lineBoundaryAfter(uint64_t offset) { return (offset / kForcedBreak + 1) * kForcedBreak; }

}  // namespace

const char* encodingName(Encoding e) {
  static const char* const kNames[kEncodingCount] = {"KOI-7", "KOI-8", "CP866", "UTF-8"};
  return kNames[int(e)];
}

Encoding nextEncoding(Encoding e) { return Encoding((int(e) + 1) % kEncodingCount); }

uint8_t koi8ToCp866(uint8_t b) {
  if (b < 0200) return b;
  if (b >= 0300) {
    // Both cases share one table index: 0301 and 0341 both give 1, the letter а, and the second is
    // then moved to upper case.
    char32_t lower = kKoi8Lower[b & 037];
    // Unicode keeps А..Я 32 below а..я.
    return unicodeGlyph(b >= 0340 ? lower - 040 : lower);
  }
  if (b == 0243) return unicodeGlyph(U'ё');
  if (b == 0263) return unicodeGlyph(U'Ё');
  return '?';
}

uint8_t koi7ToCp866(uint8_t b, bool shifted) {
  b &= 0177;
  // Setting the high bit turns the code into its KOI-8 letter: 0101 becomes 0301, а. Codes below
  // 0100 and 0177 are the same in both sets.
  if (shifted && b >= 0100 && b <= 0176) return koi8ToCp866(uint8_t(b | 0200));
  return b;
}

PagedReader::PagedReader(ByteSource& source) : source_(source), size_(source.size()) {}

// Finds the page holding the offset, or loads it over the least recently used of the four.
int PagedReader::at(uint64_t offset) {
  if (offset >= size_) return -1;
  const uint64_t first = offset / kPage * kPage;
  Page* page = nullptr;
  for (Page& p : pages_) {
    if (p.first == first) page = &p;
  }
  if (!page) {
    // Pages not yet filled have used at 0, while clock_ hands out values from 1, so empty pages
    // are taken first.
    page = &pages_[0];
    for (Page& p : pages_) {
      if (p.used < page->used) page = &p;
    }
    page->data.resize(kPage);
    const size_t wanted = size_t(std::min<uint64_t>(kPage, size_ - first));
    page->bytes = source_.read(first, page->data.data(), wanted);
    page->first = first;
    if (page->bytes < wanted) {
      // What does not read counts as past the end; the pages kept stay valid.
      failed_ = true;
      // If the page at 4096 yields 1000 bytes, the size becomes 5096. The test at the top then
      // keeps later calls from reaching the stale part of the buffer.
      size_ = first + page->bytes;
      if (offset >= size_) return -1;
    }
  }
  page->used = ++clock_;
  return page->data[size_t(offset - first)];
}

bool PagedReader::takeFailure() {
  const bool f = failed_;
  failed_ = false;
  return f;
}

ViewRow layOutRow(PagedReader& in, uint64_t offset, Encoding e, bool shifted) {
  ViewRow row;
  const uint64_t limit = std::min(in.size(), lineBoundaryAfter(offset));
  uint64_t at = offset;
  while (at < limit) {
    // Tested before decoding, so a row never exceeds 80 cells. If the CRs and NULs looked past
    // here do not lead to an LF, they are left to the next row.
    if (int(row.cells.size()) == kViewColumns) {
      // A full row followed by its line's end: the end belongs to this row, so that a
      // line of exactly 80 characters takes one row.
      uint64_t k = at;
      while (k < limit && (in.at(k) == kCr || in.at(k) == 0)) ++k;
      if (k < limit && in.at(k) == kLf) at = k + 1;
      break;
    }
    const Glyph g = decode(in, at, limit, e, shifted);
    at += uint64_t(g.bytes);
    if (g.kind == Glyph::kEndOfLine) break;
    switch (g.kind) {
      case Glyph::kShown: row.cells.push_back(char(g.cell)); break;
      case Glyph::kTabStop:
        // At least one blank goes in, so a TAB at column 8 runs to 16 and one at 3 runs to 8. As
        // 80 is a multiple of 8, the row cannot overflow.
        do row.cells.push_back(' ');
        while (row.cells.size() % 8 != 0 && int(row.cells.size()) < kViewColumns);
        break;
      case Glyph::kShiftOn: shifted = true; break;
      case Glyph::kShiftOff: shifted = false; break;
      default: break;
    }
  }
  row.next = at;
  row.shiftedAfter = shifted;
  return row;
}

RowStart previousRowStart(PagedReader& in, RowStart here, Encoding e) {
  const uint64_t offset = std::min(here.offset, in.size());
  if (offset == 0) return {0, false};
  // The start of the line that holds the byte before `offset`.
  uint64_t line = offset - 1;
  while (line > 0 && line % kForcedBreak != 0 && in.at(line - 1) != kLf) --line;
  // The set at the line's start is the one at `offset` unless the line changes it.
  bool shifted = here.shifted;
  if (e == Encoding::kKoi7) {
    for (uint64_t k = line; k < offset; ++k) {
      const int b = in.at(k);
      if (b == kShiftOut || b == kShiftIn) {
        // The line switches sets somewhere, so the state at its end says nothing about its start;
        // it is searched for from there. Without a switch the search is saved.
        shifted = shiftedAt(in, line, e);
        break;
      }
    }
  }
  for (RowStart row{line, shifted};;) {
    const ViewRow r = layOutRow(in, row.offset, e, row.shifted);
    // For 200 plain characters at 1000 with an LF at 1200, rows start at 1000, 1080 and 1160; from
    // 1201 the answer is 1160. The second test ends the walk if a row does not advance, as when a
    // failed read cuts the size meanwhile.
    if (r.next >= offset || r.next == row.offset) return row;
    row = {r.next, r.shiftedAfter};
  }
}

bool shiftedAt(PagedReader& in, uint64_t offset, Encoding e) {
  if (e != Encoding::kKoi7) return false;
  const uint64_t from = std::min(offset, in.size());
  const uint64_t stop = from > kShiftSearchLimit ? from - kShiftSearchLimit : 0;
  for (uint64_t k = from; k > stop; --k) {
    const int b = in.at(k - 1);
    if (b == kShiftOut) return true;
    if (b == kShiftIn) return false;
  }
  return false;
}

std::string hexRow(PagedReader& in, uint64_t offset, bool octalOffset, Encoding e) {
  char text[32];
  // Both forms take ten columns up to nine octal or eight hexadecimal digits, which makes a full
  // row 77 wide and fits the screen.
  std::snprintf(text, sizeof text, octalOffset ? "%09llo " : "%08llX  ",
                static_cast<unsigned long long>(offset));
  std::string row = text;
  std::string chars;
  for (int i = 0; i < kHexBytesPerRow; ++i) {
    if (i == 8) row += ' ';
    const int b = in.at(offset + uint64_t(i));
    if (b < 0) {
      // Blanks stand in for bytes past the end, so the character column stays aligned in a short
      // last row.
      row += "   ";
      continue;
    }
    std::snprintf(text, sizeof text, " %02X", b);
    row += text;
    uint8_t shown = '.';
    if (b >= 040 && b != 0177) {
      switch (e) {
        case Encoding::kKoi7:
        // No shift state is followed in hex rows, so 7-bit KOI-7 letters show as in the Latin set.
        case Encoding::kKoi8: shown = koi8ToCp866(uint8_t(b)); break;
        case Encoding::kCp866: shown = uint8_t(b); break;
        case Encoding::kUtf8: shown = b < 0200 ? uint8_t(b) : uint8_t('.'); break;
      }
    }
    chars.push_back(char(shown));
  }
  row += "  ";
  row += chars;
  return row;
}

}  // namespace shell
