#include "rename.h"

#include <string>

#include "cp866.h"
#include "dialogs.h"
#include "dos_files.h"
#include "dos_side.h"
#include "marks.h"
#include "panels.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "screen_layout.h"
#include "shell_state.h"

namespace shell {

namespace {

const std::string& renameTitle() {
  static const std::string t = cp866(" переименовать ");
  return t;
}

void say(ShellState& s, std::initializer_list<const char*> utf8) {
  MessageList lines;
  for (const char* l : utf8) lines.push_back(cp866(l));
  messageBox(s, lines);
}

// Puts the DOS cursor on the entry of that host name after the panel was read again.
void cursorToHostName(ShellState& s, const std::string& hostName) {
  Panel& p = s.panels.panel[kDosPanel];
  for (int k = 0; k < p.count; ++k) {
    const host::SearchResult* r = dosSearchResult(s.dosListing, k);
    if (r && hostName == r->hostName) {
      p.cursor = int16_t(k);
      clampCursor(s, kDosPanel);
      drawPanel(s, kDosPanel);
      return;
    }
  }
}

bool acceptableHostName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;  // "." "..", and hidden names vanish
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/') return false;
  }
  return true;
}

void renameHostEntry(ShellState& s) {
  const Panel& p = s.panels.panel[kDosPanel];
  if (p.count == 0) return;
  const host::SearchResult* entry = dosSearchResult(s.dosListing, p.cursor);
  if (!entry) return;
  const std::string oldName = entry->hostName;
  if (oldName == "." || oldName == "..") return;
  // The line editor types code page 866 in a field of kField characters; a name that code
  // page cannot hold, or longer than the field, is typed anew (a name cut to the field
  // would become the new name at Enter).
  constexpr int kField = 38;
  std::string text = term::utf8ToCp866(oldName);
  if (term::cp866ToUtf8(text) != oldName || text.size() > size_t(kField)) text.clear();
  if (!inputBox(s, renameTitle(), cp866("новое имя:"), text, kField)) return;
  const std::string newName = term::cp866ToUtf8(text);
  if (newName.empty() || newName == oldName) return;
  if (!acceptableHostName(newName)) {
    say(s, {"    так переименовать нельзя:", "      (дурацкое имя файла)"});
    return;
  }
  if (host::entryExists(newName)) {
    say(s, {"   файл с таким именем уже есть!"});
    return;
  }
  if (host::renameWithoutReplacing(oldName, newName) != 0) {
    say(s, {"  MS-DOS не хочет переименовать файл."});
    return;
  }
  refreshPanel(s, kDosPanel);
  cursorToHostName(s, newName);
  drawCursorLine(s, kDosPanel, true);
}

// Six characters of name and three of type at most: a longer name is refused rather
// than cut to another name.
bool fitsRt11Lengths(const std::string& text) {
  const size_t stop = text.find('.');
  if (stop == std::string::npos) return !text.empty() && text.size() <= 6;
  if (text.find('.', stop + 1) != std::string::npos) return false;
  return stop >= 1 && stop <= 6 && text.size() - stop - 1 <= 3;
}

// The name the dialog starts with: "SWAP.SYS", "NOTYPE", and "A B.TXT" with the blank
// inside that a host name's hyphen leaves, so that Enter on it is no new name.
std::string currentRt11Name(ShellState& s, int index) {
  const volume::Entry* e = rtEntry(s.rtListing, index);
  const std::string record = e ? e->name.padded() : std::string(10, ' ');  // NNNNNN.TTT
  std::string name(record.substr(0, 6)), type(record.substr(7, 3));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!type.empty() && type.back() == ' ') type.pop_back();
  return type.empty() ? name : name + "." + type;
}

void renameRtEntry(ShellState& s) {
  const Panel& p = s.panels.panel[kRtPanel];
  if (!markable(s, kRtPanel, p.cursor)) return;  // an empty panel or an empty area
  if (rtChangesRefused(s)) return;
  const std::string current = currentRt11Name(s, p.cursor);
  if (const volume::FileName name = volume::FileName::parse(current);
      s.volume->mayRemove(name) == volume::ChangeResult::kProtected) {
    messageBox(s, messages::fileProtected(name.text(), messages::ProtectedChange::kRename));
    return;
  }
  std::string text = current;
  if (!inputBox(s, renameTitle(), cp866("новое имя (RT-11):"), text, 10)) return;
  // Enter on the name as it was is no rename.
  if (text.empty() || text == current) return;
  const int code = fitsRt11Lengths(text) ? renameRtFile(s, p.cursor, text) : 2;
  switch (code) {
    case 0: break;
    case 1: say(s, {"   файл с таким именем уже есть!"}); return;
    case 2: say(s, {"     это не имя файла RT-11", "  (до 6 букв и цифр, точка, до 3-х)"}); return;
    case 4:
      say(s, {"не пишется каталог на дискетке RT-11.", "   на дискетке осталось старое имя."});
      break;
    case 5: say(s, {"не пишется каталог на дискетке RT-11."}); break;
    default: return;
  }
  // The list again from the directory in memory, which holds what the diskette holds
  // (and any deletion not yet written).
  s.panels.rebuildOnly = true;
  refreshPanel(s, kRtPanel);
  drawCursorLine(s, kRtPanel, true);
}

}  // namespace

void renameCommand(ShellState& s) {
  if (s.panels.activePanel == kDosPanel) {
    renameHostEntry(s);
  } else {
    renameRtEntry(s);
  }
}

}  // namespace shell
