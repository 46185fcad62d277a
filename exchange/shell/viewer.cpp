#include "viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cp866.h"
#include "dialogs.h"
#include "dos_files.h"
#include "dos_side.h"
#include "keyboard.h"
#include "panels.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "screen_layout.h"
#include "shell_state.h"
#include "transfer.h"

namespace shell {

namespace {

// An RT-11 file: `length` blocks from `start` on the selected diskette.
class Rt11FileSource : public ByteSource {
 public:
  Rt11FileSource(DiskSelection& selection, int start, int length)
      : selection_(selection), start_(start), length_(length) {}
  uint64_t size() const override { return uint64_t(length_) * volume::kBlockBytes; }
  size_t read(uint64_t offset, uint8_t* out, size_t n) override {
    constexpr uint64_t kB = volume::kBlockBytes;
    size_t done = 0;
    while (done < n) {
      const uint64_t at = offset + done;
      const int block = int(at / kB);
      if (block >= length_) break;
      // Whole blocks in one request where the page allows, one at a time after a failure
      // so that every block that reads is shown.
      const int count = int(std::min<uint64_t>((n - done + at % kB + kB - 1) / kB,
                                               uint64_t(length_ - block)));
      buffer_.resize(size_t(count) * kB);
      int got = count;
      if (readBlocks(selection_, buffer_.data(), count, start_ + block) != 0) {
        got = 0;
        while (got < count && readBlocks(selection_, buffer_.data() + size_t(got) * kB, 1,
                                         start_ + block + got) == 0) {
          ++got;
        }
      }
      const size_t available = size_t(got) * kB - size_t(at % kB);
      const size_t take = std::min(available, n - done);
      if (got > 0) std::memcpy(out + done, buffer_.data() + at % kB, take);
      done += got > 0 ? take : 0;
      if (got < count) break;
    }
    return done;
  }

 private:
  DiskSelection& selection_;
  int start_, length_;
  std::vector<uint8_t> buffer_;
};

class HostFileSource : public ByteSource {
 public:
  // The size is found by seeking to the end; if that fails it stays 0 and the file shows as empty.
  // The handle is borrowed: viewFile closes it.
  explicit HostFileSource(int handle) : handle_(handle) {
    int64_t end = 0;
    if (host::seekFile(handle_, 0, 2, &end) == 0) size_ = uint64_t(end);
  }
  uint64_t size() const override { return size_; }
  size_t read(uint64_t offset, uint8_t* out, size_t n) override {
    int64_t position = 0;
    // Pages are asked for in any order, so the position is set anew for each read.
    if (host::seekFile(handle_, int64_t(offset), 0, &position) != 0) return 0;
    size_t done = 0;
    while (done < n) {
      int got = 0;
      // One call may give fewer bytes than asked, so the loop goes on until the request is filled;
      // an error or the end of the file returns what came so far.
      if (host::readFile(handle_, out + done, int(n - done), &got) != 0 || got <= 0) break;
      done += size_t(got);
    }
    return done;
  }

 private:
  int handle_;
  uint64_t size_ = 0;
};

class Viewer {
 public:
  Viewer(ShellState& s, ByteSource& source, const std::string& title, bool rt11File, Encoding first)
      : s_(s), in_(source), title_(title), octal_(rt11File), rt11_(rt11File), encoding_(first) {}

  void run();

 private:
  int rows() const { return screen(s_).rows() - 2; }
  void draw();
  void drawTitle();
  void drawKeys();
  void put(int col, int row, uint8_t ch, uint8_t attr) { screen(s_).setCell(col, row, {ch, attr}); }
  void putText(int col, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size() && col + int(i) <= term::Screen::kColumns; ++i) {
      put(col + int(i), row, uint8_t(text[i]), attr);
    }
  }

  // Text mode.
  void down();
  void up();
  RowStart lastTop();
  // The row that holds byte `offset`.
  RowStart rowHolding(uint64_t offset);
  // Hex mode.
  uint64_t lastHexTop() const {
    // The last partial row counts as a row. With 23 rows on screen, 1000 bytes make 63 rows, so
    // the last top is 40 * 16 = 640; a file that fits gives 0.
    const uint64_t rowsInFile = (in_.size() + kHexBytesPerRow - 1) / kHexBytesPerRow;
    return rowsInFile > uint64_t(rows()) ? (rowsInFile - uint64_t(rows())) * kHexBytesPerRow : 0;
  }
  void reportFailure();

  ShellState& s_;
  PagedReader in_;
  std::string title_;
  // Both come from the same flag: octal_ selects how hex rows print offsets, rt11_ which read
  // error message is shown.
  bool octal_, rt11_;
  Encoding encoding_;
  bool hex_ = false;
  RowStart top_;
  uint64_t hexTop_ = 0;
  RowStart bottom_;  // where the row after the bottom row starts
};

void Viewer::drawTitle() {
  const uint8_t a = colours(s_).keyBarWord;
  for (int c = 1; c <= term::Screen::kColumns; ++c) put(c, 1, ' ', a);
  putText(2, 1, title_.substr(0, 48), a);
  const uint64_t size = in_.size();
  const uint64_t reached = std::min(bottom_.offset, size);
  char right[48];
  std::snprintf(right, sizeof right, "%llu %s %3d%%", static_cast<unsigned long long>(size),
                cp866("байт").c_str(), size == 0 ? 100 : int(reached * 100 / size));
  putText(term::Screen::kColumns - int(std::strlen(right)), 1, right, a);
}

void Viewer::drawKeys() {
  const int r = screen(s_).rows();
  const ColourScheme& c = colours(s_);
  for (int col = 1; col <= term::Screen::kColumns; ++col) put(col, r, ' ', c.keyBarLine);
  const std::string encoding = cp866("Кодировка ") + encodingName(encoding_);
  const struct {
    const char* digit;
    std::string word;
  } keys[] = {{"3", cp866("Выход")},
              {"4", hex_ ? cp866("Текст") : std::string("Hex")},
              {"8", encoding},
              {"10", cp866("Выход")}};
  int col = 1;
  for (const auto& k : keys) {
    putText(col, r, std::string(" ") + k.digit, c.keyBarDigit);
    col += 1 + int(std::strlen(k.digit));
    putText(col, r, k.word, c.keyBarWord);
    col += int(k.word.size());  // " 3Выход 4Hex": as the main key bar, words unpadded
  }
}

void Viewer::draw() {
  const uint8_t body = colours(s_).panelBody;
  for (int row = 2; row <= rows() + 1; ++row) {
    for (int col = 1; col <= term::Screen::kColumns; ++col) put(col, row, ' ', body);
  }
  if (hex_) {
    uint64_t at = hexTop_;
    for (int row = 2; row <= rows() + 1 && at < in_.size(); ++row, at += kHexBytesPerRow) {
      putText(1, row, hexRow(in_, at, octal_, encoding_), body);
    }
    bottom_ = {std::min(at, in_.size()), false};
  } else {
    RowStart at = top_;
    for (int row = 2; row <= rows() + 1 && at.offset < in_.size(); ++row) {
      const ViewRow r = layOutRow(in_, at.offset, encoding_, at.shifted);
      putText(1, row, r.cells, body);
      at = {r.next, r.shiftedAfter};
    }
    bottom_ = at;
  }
  drawTitle();
  drawKeys();
}

// Moves the top and the bottom by one row together, so that Page Down can call it repeatedly
// without drawing in between. It does nothing once the end of the file is on the screen.
void Viewer::down() {
  if (bottom_.offset >= in_.size()) return;
  const ViewRow first = layOutRow(in_, top_.offset, encoding_, top_.shifted);
  top_ = {first.next, first.shiftedAfter};
  // The row that comes in at the bottom.
  const ViewRow last = layOutRow(in_, bottom_.offset, encoding_, bottom_.shifted);
  bottom_ = {last.next, last.shiftedAfter};
}

// Leaves bottom_ as it was; the draw that follows in run sets it again.
void Viewer::up() { top_ = previousRowStart(in_, top_, encoding_); }

RowStart Viewer::lastTop() {
  RowStart at{in_.size(), shiftedAt(in_, in_.size(), encoding_)};
  // Steps back one screenful from the end, or stops at the start of a shorter file.
  for (int i = 0; i < rows() && at.offset > 0; ++i) at = previousRowStart(in_, at, encoding_);
  return at;
}

RowStart Viewer::rowHolding(uint64_t offset) {
  if (offset == 0) return {0, false};
  // previousRowStart gives the row before a place, so the place is taken one byte further on. With
  // rows at 0 and 80, byte 80 must give 80; without the added byte it would give 0.
  const uint64_t after = std::min(offset + 1, in_.size());
  return previousRowStart(in_, {after, shiftedAt(in_, after, encoding_)}, encoding_);
}

void Viewer::reportFailure() {
  if (!in_.takeFailure()) return;
  const MessageList& all = transferMessages();
  const int first = rt11_ ? 8 : 6;
  messageBox(s_, MessageList(all.begin() + first, all.begin() + first + 2));
  // The file now ends where it stopped reading.
  if (top_.offset > in_.size()) top_ = lastTop();
  hexTop_ = std::min(hexTop_, lastHexTop());
  draw();
}

void Viewer::run() {
  namespace sc = term::scan;
  draw();
  reportFailure();
  for (;;) {
    dropWaitingKeys(s_);
    const term::Key key = takeKey(s_);
    const uint64_t step = kHexBytesPerRow;
    switch (key.scan()) {
      case sc::kEsc:
      case sc::kF3:
      case sc::kF10:
        return;
      case sc::kF4:
        hex_ = !hex_;
        if (hex_) {
          hexTop_ = std::min(top_.offset / step * step, lastHexTop());
        } else {
          top_ = rowHolding(hexTop_);
        }
        break;
      case sc::kF8:
        encoding_ = nextEncoding(encoding_);
        if (!hex_) top_ = rowHolding(top_.offset);
        break;
      case sc::kDown:
        if (hex_) {
          hexTop_ = std::min(hexTop_ + step, lastHexTop());
        } else {
          down();
        }
        break;
      case sc::kUp:
        if (hex_) {
          hexTop_ = hexTop_ >= step ? hexTop_ - step : 0;
        } else {
          up();
        }
        break;
      case sc::kPageDown:
        if (hex_) {
          hexTop_ = std::min(hexTop_ + step * uint64_t(rows() - 1), lastHexTop());
        } else {
          for (int i = 0; i < rows() - 1 && bottom_.offset < in_.size(); ++i) down();
        }
        break;
      case sc::kPageUp:
        if (hex_) {
          const uint64_t back = step * uint64_t(rows() - 1);
          hexTop_ = hexTop_ >= back ? hexTop_ - back : 0;
        } else {
          for (int i = 0; i < rows() - 1 && top_.offset > 0; ++i) up();
        }
        break;
      case sc::kHome:
        top_ = {0, false};
        hexTop_ = 0;
        break;
      case sc::kEnd:
        if (hex_) {
          hexTop_ = lastHexTop();
        } else {
          top_ = lastTop();
        }
        break;
      default:
        continue;
    }
    draw();
    reportFailure();
  }
}

// The RT-11 entry under the cursor: false for an empty area.
bool rt11CursorFile(ShellState& s, std::string* name, int* start, int* length) {
  const Panel& p = s.panels.panel[kRtPanel];
  if (p.count == 0) return false;
  const volume::Entry* e = rtEntry(s.rtListing, p.cursor);
  if (!e || !e->isFile()) return false;
  *name = e->name.text();
  *start = int(e->start);
  *length = int(e->length);
  return true;
}

}  // namespace

// Plain ASCII and an empty sample also pass; one bad sequence is enough to fail.
bool looksLikeUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t cp = 0;
    const int n = term::decodeUtf8(bytes, cp);
    if (n == 0) return true;  // cut by the end of the sample
    if (n < 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

void runViewer(ShellState& s, ByteSource& source, const std::string& title, bool rt11File,
               Encoding first) {
  SavedTextState saved(s);
  term::Screen& scr = screen(s);
  const term::Rect whole{1, 1, term::Screen::kColumns, scr.rows()};
  std::vector<term::Cell> cells;
  scr.copyOut(whole, cells);
  const bool cursorShown = scr.cursorVisible();
  scr.setCursorVisible(false);
  Viewer(s, source, title, rt11File, first).run();
  scr.copyIn(whole, cells);
  scr.setCursorVisible(cursorShown);
}

void viewFile(ShellState& s) {
  const int active = s.panels.activePanel;
  if (active == kRtPanel) {
    std::string name;
    int start = 0, length = 0;
    if (!rt11CursorFile(s, &name, &start, &length)) return;
    Rt11FileSource source(s.selection, start, length);
    runViewer(s, source, name, true, Encoding::kKoi7);
    return;
  }
  const Panel& p = s.panels.panel[kDosPanel];
  if (p.count == 0) return;
  const host::SearchResult* entry = dosSearchResult(s.dosListing, p.cursor);
  if (!entry || (entry->attribute & host::kAttrDirectory)) return;
  int handle = -1;
  if (host::openFile(entry->hostName, &handle) != 0) {
    showCopyMessage(s, kCopyCannotOpen);  // with the reason: a FIFO, a device
    return;
  }
  HostFileSource source(handle);
  uint8_t sample[PagedReader::kPage];
  const size_t n = source.read(0, sample, sizeof sample);
  const Encoding first =
      looksLikeUtf8(std::string_view(reinterpret_cast<const char*>(sample), n)) ? Encoding::kUtf8
                                                                                : Encoding::kCp866;
  runViewer(s, source, term::utf8ToCp866(entry->hostName), false, first);
  host::closeFile(handle);
}

}  // namespace shell
