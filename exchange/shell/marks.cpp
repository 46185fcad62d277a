#include "marks.h"
#include "rt11_directory.h"
#include "shell_state.h"
#include "rt11_drive.h"

#include <cstdio>

#include "cp866.h"
#include "dialogs.h"
#include "dos_side.h"
#include "panels.h"
#include "screen_layout.h"
#include "wildcard.h"

namespace shell {

namespace {

uint8_t& markOf(ShellState& s, int p, int index) { return s.marks[p][size_t(index)]; }

bool inList(const ShellState& s, int p, int index) {
  return index >= 0 && index < int(s.marks[p].size()) && index < s.panels.panel[p].count;
}

uint64_t entryBlocks(ShellState& s, int p, int index) {
  if (p == kRtPanel) {
    const volume::Entry* e = rtEntry(s.rtListing, index);
    return e ? e->length : 0;
  }
  const host::SearchResult* r = dosSearchResult(s.dosListing, index);
  return r ? (r->size + 511) / 512 : 0;
}

void redrawAfterChange(ShellState& s, int p) {
  drawPanel(s, p);
  drawCursorLine(s, p, s.panels.activePanel == p);
}

// What a pattern and a name are compared as: code page 866, one byte a character as the
// pattern is typed, Cyrillic letters in upper case (the matcher folds the Latin ones), so
// that "ф*.*" picks "Файл.txt" and "%%%%.txt" a name of four Cyrillic letters.
std::string matchForm(std::string cp866Text) {
  for (char& ch : cp866Text) {
    const uint8_t c = uint8_t(ch);
    if (c >= 0xA0 && c <= 0xAF) ch = char(c - 0x20);  // а..п
    if (c >= 0xE0 && c <= 0xEF) ch = char(c - 0x50);  // р..я
    if (c == 0xF1) ch = char(0xF0);                    // ё
  }
  return cp866Text;
}

}  // namespace

const uint8_t* freshMarks(ShellState& s, int p, int count) {
  s.marks[p].assign(size_t(count > 0 ? count : 0), 0);
  return s.marks[p].data();
}

bool markable(ShellState& s, int p, int index) {
  if (!inList(s, p, index)) return false;
  if (p == kRtPanel) {
    const volume::Entry* e = rtEntry(s.rtListing, index);
    return e && e->isFile();
  }
  const host::SearchResult* r = dosSearchResult(s.dosListing, index);
  return r && (r->attribute & host::kAttrDirectory) == 0;
}

std::string entryName(ShellState& s, int p, int index) {
  if (p == kRtPanel) {
    const volume::Entry* e = rtEntry(s.rtListing, index);
    return e && e->isFile() ? e->name.text() : "<unused>";
  }
  const host::SearchResult* r = dosSearchResult(s.dosListing, index);
  return r ? r->hostName : "";
}

MarkTotals markTotals(ShellState& s, int p) {
  MarkTotals t;
  for (int k : markedEntries(s, p)) {
    ++t.files;
    t.blocks += entryBlocks(s, p, k);
  }
  return t;
}

std::vector<int> markedEntries(ShellState& s, int p) {
  std::vector<int> out;
  for (int k = 0; k < int(s.marks[p].size()) && k < s.panels.panel[p].count; ++k) {
    if (s.marks[p][size_t(k)] != 0) out.push_back(k);
  }
  return out;
}

bool anyMarked(ShellState& s, int p) { return !markedEntries(s, p).empty(); }

void toggleMark(ShellState& s, int p) {
  Panel& pan = s.panels.panel[p];
  if (pan.count == 0) return;
  if (markable(s, p, pan.cursor)) {
    uint8_t& m = markOf(s, p, pan.cursor);
    m = m != 0 ? 0 : kMarkGlyph;
    drawMark(s, p, pan.cursor);
    if (p == kRtPanel) {
      drawRtStatusLine(s);  // the counts come back when the last mark goes
    } else {
      drawMarkSummary(s, p);
    }
  }
  cursorDown(s, p);
}

int markByPattern(ShellState& s, int p, const std::string& pattern, bool mark) {
  int fitting = 0;
  const std::string wanted = matchForm(pattern);
  for (int k = 0; k < s.panels.panel[p].count; ++k) {
    if (!markable(s, p, k)) continue;
    const std::string name =
        p == kRtPanel ? entryName(s, p, k) : term::utf8ToCp866(entryName(s, p, k));
    if (!volume::matchesPattern(wanted, matchForm(name))) continue;
    markOf(s, p, k) = mark ? kMarkGlyph : 0;
    ++fitting;
  }
  return fitting;
}

void markByPatternDialog(ShellState& s, int p, bool mark) {
  if (s.panels.panel[p].count == 0) return;
  std::string pattern = "*.*";
  const std::string title = cp866(mark ? " пометить файлы " : " снять пометку ");
  if (!inputBox(s, title, cp866("шаблон имени (* и %):"), pattern, 38, EditStart::kProposal))
    return;
  if (pattern.empty()) return;
  if (markByPattern(s, p, pattern, mark) == 0) {
    // The pattern as typed, cut to the window (the dialog takes up to 38 characters).
    messageBox(s, {cp866("   ни один файл не подходит под шаблон"), "   " + pattern.substr(0, 36)});
    return;
  }
  redrawAfterChange(s, p);
}

void clearMarks(ShellState& s, int p) {
  if (!anyMarked(s, p)) return;
  std::fill(s.marks[p].begin(), s.marks[p].end(), 0);
  redrawAfterChange(s, p);
}

bool drawMarkSummary(ShellState& s, int p) {
  SavedTextState saved(s);
  const ScreenLayout& l = screenLayout(s);
  const MarkTotals t = markTotals(s, p);
  char text[64];
  std::snprintf(text, sizeof text, "%s %d, %s %llu", cp866(" помечено: файлов").c_str(), t.files,
                cp866("блоков").c_str(), static_cast<unsigned long long>(t.blocks));
  if (p == kRtPanel) {
    if (t.files == 0) return false;
    selectWindow(s, l.rtStatus);
    screen(s).setAttribute(colours(s).markGutter);
    screen(s).clearWindow();
    writeLine(s, 1, text);
    return true;
  }
  // The DOS panel's bottom border, columns 42..79 of row R-1.
  const int row = l.rows - 1;
  for (int c = 42; c <= 79; ++c) screen(s).setCell(c, row, {0xCD, colours(s).panelBody});
  if (t.files == 0) return false;
  // Between the corners, with a rule on each side; a total too wide for that (terabytes
  // of host files) loses the word "помечено:" and, past all reason, its last digits.
  std::string shown = std::string(text) + " ";
  if (shown.size() > 36) shown = shown.substr(cp866(" помечено:").size());
  if (shown.size() > 36) shown.resize(36);
  const int first = 42 + (38 - int(shown.size())) / 2;
  for (size_t i = 0; i < shown.size(); ++i) {
    screen(s).setCell(first + int(i), row, {uint8_t(shown[i]), colours(s).markGutter});
  }
  return true;
}

}  // namespace shell
