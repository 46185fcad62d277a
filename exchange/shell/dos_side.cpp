// The DOS side: the listing of the current host directory, its lines, and the commands
// Enter, F8, F7 and the drive dialog on the DOS panel.
#include "dos_side.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cp866.h"
#include "dialogs.h"
#include "dos_files.h"
#include "keyboard.h"
#include "memory_service.h"
#include "panels.h"
#include "screen_layout.h"
#include "shell_state.h"

namespace shell {
namespace {

uint32_t paragraphsFor(size_t bytes) {
  return uint32_t((bytes + host::MemoryService::kParagraph - 1) / host::MemoryService::kParagraph);
}

void* obtainBytes(size_t bytes) { return host::memoryService().obtain(paragraphsFor(bytes)); }

// Gives a listing block back if held: false when the memory service refuses it.
template <typename T>
bool giveBack(T*& block) {
  if (!block) return true;
  if (host::memoryService().release(const_cast<void*>(static_cast<const void*>(block))) != 0) {
    return false;
  }
  // Cleared only once the release was accepted; a refused block stays recorded, and readDosListing
  // tries it again next time.
  block = nullptr;
  return true;
}

void writeText(ShellState& s, std::string_view utf8) { screen(s).putText(cp866(utf8)); }

// The entry under the DOS panel's cursor, or nullptr when the panel is empty.
const host::SearchResult* cursorEntry(const ShellState& s) {
  const Panel& p = s.panels.panel[kDosPanel];
  if (p.count == 0) return nullptr;
  return dosSearchResult(s.dosListing, p.cursor);
}

}  // namespace

ScanChunk* newScanChunk(DosListing& l) {
  void* block = obtainBytes(sizeof(ScanChunk));
  if (!block) return nullptr;
  auto* chunk = new (block) ScanChunk{};
  chunk->count = 0;
  chunk->next = nullptr;
  ++l.chunkCount;
  return chunk;
}

int initDosListing(DosListing& l) {
  // Once at start-up; a second start (the tests start the shell many times) first gives
  // back what the previous one held.
  for (ScanChunk* c = l.first; c;) {
    ScanChunk* next = c->next;
    host::memoryService().release(c);
    c = next;
  }
  giveBack(l.texts);
  giveBack(l.locations);
  giveBack(l.marks);
  l.texts = nullptr;
  l.locations = nullptr;
  l.marks = nullptr;
  l.count = 0;
  l.chunkCount = 0;
  l.first = newScanChunk(l);
  l.current = l.first;
  return l.first ? 0 : 1;
}

int appendScanEntry(DosListing& l, const host::SearchResult& result) {
  if (!l.current) return 1;
  if (l.current->count >= kScanChunkSlots) {
    if (!l.current->next) {
      ScanChunk* chunk = newScanChunk(l);
      if (!chunk) return 1;
      l.current->next = chunk;
    }
    l.current = l.current->next;
    l.current->count = 0;
  }
  l.current->results[l.current->count++] = result;
  return 0;
}

int scanDosDirectory(DosListing& l) {
  l.current = l.first;
  if (!l.current) return 15;
  l.current->count = 0;
  l.count = 0;
  host::DirectorySearch search;
  host::SearchResult result;
  // A directory that cannot be read lists as empty.
  for (int rc = search.findFirst(".", &result); rc == 0; rc = search.findNext(&result)) {
    // The panel's cursor is a signed 16-bit index: entries past 32767 could not be reached
    // without it wrapping to a negative index, so a larger directory lists its first 32767.
    if (l.count == kMaxDosEntries) break;
    if (appendScanEntry(l, result) != 0) return 15;
    ++l.count;
  }
  return 0;
}

// Writes no terminator and leaves the positions after a short name alone, so the destination has
// to hold blanks beforehand, as formatDosLine provides.
void formatDosName(const char* name, char* destination) {
  int written = 0;
  const char* p = name;
  while (*p && *p != '.' && *p != ' ' && written < 12) destination[written++] = *p++;
  // Without a dot at this point (the name ended, met a blank or filled twelve characters) there is
  // no type to align at position 8.
  if (*p != '.') return;
  while (written < 8) destination[written++] = ' ';
  while (*p && *p != ' ' && written < 12) destination[written++] = *p++;
}

void formatEntryName(const host::SearchResult& result, char* destination) {
  if (result.dosName) {
    formatDosName(result.name, destination);
    return;
  }
  for (int i = 0; i < 12 && result.name[i]; ++i) destination[i] = result.name[i];
}

void formatDosLine(const host::SearchResult& result, char* line) {
  std::memset(line, ' ', kDosLineLength);
  line[kDosLineLength] = 0;
  formatEntryName(result, line);
  char field[16];
  if (result.attribute & host::kAttrDirectory) {
    std::memcpy(line + 13, "<dir>", 5);
  } else if (result.size <= kLargestShownSize) {
    // 513 bytes give (513 + 511) / 512 = 2, one digit placed at position 17; the largest shown
    // size gives 9999 at 14 to 17.
    const int n = std::snprintf(field, sizeof field, "%u", unsigned((result.size + 511) / 512));
    std::memcpy(line + 18 - n, field, size_t(n));
  }
  const uint16_t date = result.dateTime.date;
  std::snprintf(field, sizeof field, "%02d.%02d.%02d", host::dosDay(date), host::dosMonth(date),
                host::dosYear(date) % 100);
  std::memcpy(line + 20, field, 8);
}

void formatDosLines(DosListing& l) {
  const ScanChunk* chunk = l.first;
  int slot = 0;
  int last = -1;
  for (int j = 0; j < l.count; ++j) {
    while (chunk && slot >= chunk->count) {
      chunk = chunk->next;
      slot = 0;
    }
    if (!chunk) {
      // The chain ended early: the remaining entries show the last line filled.
      l.locations[j] = last >= 0 ? l.texts[last].text : l.texts[0].text;
      if (last < 0) std::memset(l.texts[0].text, ' ', kDosLineLength);
      continue;
    }
    formatDosLine(chunk->results[slot++], l.texts[j].text);
    l.locations[j] = l.texts[j].text;
    last = j;
  }
}

int readDosListing(DosListing& l) {
  l.count = 0;
  if (!giveBack(l.texts) || !giveBack(l.locations) || !giveBack(l.marks)) {
    return 14;
  }
  if (const int rc = scanDosDirectory(l)) return rc;
  const size_t n = l.count;
  l.texts = static_cast<DosLine*>(obtainBytes(n * sizeof(DosLine)));
  l.locations = static_cast<const char**>(obtainBytes(n * sizeof(const char*)));
  l.marks = static_cast<uint8_t*>(obtainBytes(n));
  if (!l.texts || !l.locations || !l.marks) {
    l.count = 0;
    return 15;
  }
  formatDosLines(l);
  std::memset(l.marks, 0, n);
  return 0;
}

void copyWithoutBlanks(const char* source, char* destination, int n) {
  int out = 0;
  for (int i = 0; i < n && source[i]; ++i) {
    if (source[i] != ' ') destination[out++] = source[i];
  }
  destination[out] = 0;
}

const host::SearchResult* dosSearchResult(const DosListing& l, int j) {
  if (j < 0 || j >= l.count) return nullptr;
  const ScanChunk* chunk = l.first;
  while (chunk && j >= chunk->count) {
    j -= chunk->count;
    chunk = chunk->next;
  }
  return chunk ? &chunk->results[j] : nullptr;
}

void enterDirectory(ShellState& s) {
  const host::SearchResult* entry = cursorEntry(s);
  if (!entry) return;
  if (host::changeDirectory(entry->hostName) != 0) return;  // a file: nothing happens
  Panel& p = s.panels.panel[kDosPanel];
  p.cursor = 0;
  p.top = 0;
  refreshPanel(s, kDosPanel);
  drawCursorLine(s, kDosPanel, true);
  drawPanelTitle(s, kDosPanel, true);
}

void deleteDosFile(ShellState& s) {
  const host::SearchResult* entry = cursorEntry(s);
  if (!entry) return;
  // No question, and a refusal (a directory, a read-only file) shows nothing.
  host::deleteFile(entry->hostName);
  refreshPanel(s, kDosPanel);
  drawCursorLine(s, kDosPanel, true);
}

int chooseDosDrive(ShellState& s) {
  const int current = host::currentDrive();
  openWorkWindow(s, "", " Esc ");
  screen(s).gotoXY(1, 1);
  showCursor(s);
  writeText(s, "укажите драйв DOS (буква от A до Z)\r\n\n  ");
  screen(s).putChar(uint8_t('A' + current));
  writeText(s, ": >");
  const term::Key key = takeKey(s);
  uint8_t c = key.character();
  if (c == 0 || c == 0x1B) {
    hideCursor(s);
    closeWorkWindow(s);
    return 1;
  }
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  screen(s).putChar(c);
  const int drive = int(c) - 'A';
  const bool valid = host::driveExists(drive);
  if (!valid) {
    writeText(s, "\r\n\n  ФИГВАМ  (жилище Индейцев).\r\n\n\n");
    writeText(s, "нажмите что-нибудь ...");
    dropWaitingKeys(s);
    takeKey(s);
  }
  hideCursor(s);
  closeWorkWindow(s);
  if (valid) host::selectDrive(drive);
  return 0;
}

int createSubdirectoryDialog(ShellState& s) {
  openWorkWindow(s, cp866(" создать подкаталог MS-DOS "), " Enter ");
  showCursor(s);
  screen(s).gotoXY(1, 3);
  writeText(s, "имя подкаталога:");
  screen(s).gotoXY(20, 3);
  const std::string name = readLine(s, 12);
  int result = 1;
  if (!name.empty()) {
    screen(s).gotoXY(1, 5);
    if (host::makeDirectory(term::cp866ToUtf8(name)) != 0) {
      writeText(s, " так нельзя !\r\n\n");
    } else {
      writeText(s, " O.K. !\r\n\n");
      result = 0;
    }
    writeText(s, "  press any key ... ");
    dropWaitingKeys(s);
    takeKey(s);
  }
  hideCursor(s);
  closeWorkWindow(s);
  return result;
}

}  // namespace shell
