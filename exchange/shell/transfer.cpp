// The file transfer between the RT-11 diskette and the host directory (F5), and entering a
// file for blocks already on the diskette (F7 on the RT-11 panel).
#include "transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cp866.h"
#include "dos_files.h"
#include "dos_side.h"
#include "file_transfer.h"
#include "host_file_name.h"
#include "key_codes.h"
#include "keyboard.h"
#include "panels.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "screen_layout.h"
#include "shell_program.h"
#include "shell_state.h"

namespace shell {
namespace {

void show(ShellState& s, int first, int count) {
  const MessageList& all = transferMessages();
  messageBox(s, MessageList(all.begin() + first, all.begin() + first + count));
}

constexpr const char* kDirectoryReason = "      (это каталог, а не файл)";

// Why the host refused a file, as the second line of a message; empty when it gave no
// reason.
std::string refusalLine() {
  switch (host::lastRefusal()) {
    case host::Refusal::kDirectory: return kDirectoryReason;
    case host::Refusal::kNotRegular: return " (это не файл, а канал или устройство)";
    case host::Refusal::kReadOnly: return "      (файл только для чтения)";
    case host::Refusal::kInUse: return "  (файл занят: это образ дискетки)";
    case host::Refusal::kNone: break;
  }
  return "";
}

// The first line of a message with the host's reason under it, or the given second line
// (none: -1).
void showWithReason(ShellState& s, int line, int otherwise) {
  const std::string reason = refusalLine();
  if (reason.empty() && otherwise < 0) return show(s, line, 1);
  const MessageList& all = transferMessages();
  messageBox(s, {all[size_t(line)], reason.empty() ? all[size_t(otherwise)] : cp866(reason)});
}

CopyResult report(ShellState& s, CopyResult result) {
  switch (result) {
    case kCopyCannotCreate: showWithReason(s, 0, 1); break;
    case kCopyCannotOpen: showWithReason(s, 2, -1); break;
    case kCopyNoRoom: show(s, 3, 1); break;
    case kCopyHostWriteError: show(s, 4, 2); break;
    case kCopyHostReadError: show(s, 6, 2); break;
    case kCopyRt11ReadError: show(s, 8, 2); break;
    case kCopyRt11WriteError: show(s, 10, 2); break;
    case kCopyDirectoryError: show(s, 12, 1); break;
    case kCopyCloseError: show(s, 13, 2); break;
    case kCopyNoMemory: messageBox(s, messages::noMemory()); break;
    case kCopyDone:
    case kCopyDeclined:
    case kCopyStopped: break;
  }
  return result;
}

// The host disk is full, or the file passed the file-size limit (the disk has room then).
CopyResult reportHostFull(ShellState& s) {
  if (!host::lastWritePassedSizeLimit()) return report(s, kCopyNoRoom);
  messageBox(s, {cp866(" файл MS-DOS вырос больше дозволенного"),
                 cp866("   (предел размера файла, ulimit -f)")});
  return kCopyNoRoom;
}

// The diskette has too few free blocks, or the blocks but no room for the file: say which
// room is missing.
CopyResult reportNoRoomOnRt11(ShellState& s, uint64_t blocks) {
  const volume::Totals totals = s.volume->totals();
  if (blocks > uint64_t(std::max(totals.freeBlocks, 0))) return report(s, kCopyNoRoom);
  uint64_t largest = 0;
  for (const volume::Entry& e : s.volume->list())
    if (e.isEmpty()) largest = std::max<uint64_t>(largest, e.length);
  if (largest >= blocks) {
    messageBox(s, {cp866("     каталог дискетки переполнен!"),
                   cp866(" (блоки свободны, а записать их некуда)")});
  } else {
    messageBox(s, {cp866("  на дискетке нет столько места подряд"),
                   cp866("   (свободное место кусками: сожмите)")});
  }
  return kCopyNoRoom;
}

// A name DOS would accept for a file it creates: RT-11 names hold only A-Z, 0-9, $, . and
// * (and an empty area's "<unused>"); DOS refuses *, <, > and the like, and a name with an
// empty base (an all-blank RT-11 name gives ".TXT", which here would be a hidden file).
bool acceptableDosName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("<>\"/\\|?*:", c)) return false;
  }
  return true;
}


std::string decimal(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  return text;
}

void writeText(ShellState& s, std::string_view utf8) { screen(s).putText(cp866(utf8)); }

// Reads a number at column 20 of `row` and writes the number understood in its place.
uint16_t readNumberAt(ShellState& s, int row) {
  screen(s).gotoXY(20, row);
  const uint16_t value = readNumber(s);
  screen(s).gotoXY(20, row);
  screen(s).clearToEndOfRow();
  screen(s).gotoXY(20, row);
  screen(s).putText(decimal(value));
  return value;
}

}  // namespace

CopyResult showCopyMessage(ShellState& s, CopyResult result) { return report(s, result); }

const MessageList& transferMessages() {
  static const MessageList lines = [] {
    const char* utf8[15] = {
        "    невозможно создать файл MS-DOS.",
        "      (дурацкое имя файла)",
        "     MS-DOS не хочет найти файл.",
        "         мало места на диске!",
        "    ошибка при записи файла MS-DOS",
        "         (сдох винчестер?!)",
        "    ошибка при чтении файла MS-DOS",
        "         (сдох винчестер?!)",
        "    ошибка при чтении в RT-11",
        "     (дискетка не читается)",
        "    ошибка при записи в RT-11",
        "     (дискетка не пишется)",
        "не пишется каталог на дискетке RT-11.",
        "  файл MS-DOS почему-то не закрывается",
        "      (не пишется директория?!)",
    };
    MessageList out;
    for (const char* line : utf8) out.push_back(cp866(line));
    return out;
  }();
  return lines;
}

CopyResult copyToDos(ShellState& s, int index) {
  if (s.transfer.blocks <= 0) return report(s, kCopyNoMemory);
  // The entry as listed: the copy reads the listing, never the directory again.
  const volume::Entry* entry = rtEntry(s.rtListing, index);
  if (!entry) return report(s, kCopyRt11ReadError);
  // An empty area's line reads "<unused>": no name a host file may have.
  std::string name = entry->isFile() ? entry->name.text() : "<unused>";
  // A name without type keeps its full stop in the RT-11 text; DOS drops it.
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  if (!acceptableDosName(name)) return report(s, kCopyCannotCreate);

  // The copy rules (a host file is replaced only by a complete copy) are the transfer
  // layer's.
  const TransferBuffer& tb = s.transfer;
  const volume::CopyOutcome outcome =
      volume::copyToHost(*s.volume, *entry, name, volume::CopyBuffer{tb.data, uint32_t(tb.blocks)});
  CopyResult result = kCopyDone;
  switch (outcome.result) {
    case volume::CopyResult::kDone: break;
    case volume::CopyResult::kHostCannotCreate: return report(s, kCopyCannotCreate);
    case volume::CopyResult::kVolumeReadError: result = report(s, kCopyRt11ReadError); break;
    case volume::CopyResult::kNoRoom:
    case volume::CopyResult::kHostFileSizeLimit: result = reportHostFull(s); break;
    default: result = report(s, kCopyHostWriteError); break;
  }
  if (outcome.closeFailed) {
    const CopyResult closing = report(s, kCopyCloseError);
    if (result == kCopyDone) result = closing;
  }
  return result;
}

namespace {

// The overwrite question of a group copy: Y or Enter yes, N no, A yes for this file and
// every later one, S no for this one and every later one, Esc stops the group.
CopyResult askOverwriteInGroup(ShellState& s, const std::string& shownName, GroupOverwrite* group) {
  if (*group == GroupOverwrite::kAll) return kCopyDone;
  if (*group == GroupOverwrite::kNone) return kCopyDeclined;
  static const HotKey kKeys[] = {makeHotKey(keycode::kY), makeHotKey(keycode::kEnter),
                                 makeHotKey(keycode::kN), makeHotKey(keycode::kA),
                                 makeHotKey(keycode::kS), 0};
  const std::string text = cp866(" файл  ") + shownName + cp866(" перезаписать?") + "\r\n\r\n" +
                           cp866(" A - да, и все следующие тоже;") + "\r\n" +
                           cp866(" S - нет, и ни один из следующих;") + "\r\n" +
                           cp866(" Esc - прекратить копирование.");
  switch (askBox(s, "", text, 5, " Y=Enter=YES; N=NO ", kKeys)) {
    case 1:
    case 2: return kCopyDone;
    case 3: return kCopyDeclined;
    case 4: *group = GroupOverwrite::kAll; return kCopyDone;
    case 5: *group = GroupOverwrite::kNone; return kCopyDeclined;
    default: return kCopyStopped;
  }
}

}  // namespace

CopyResult copyToRt11(ShellState& s, int index, GroupOverwrite* group) {
  const host::SearchResult* entry = dosSearchResult(s.dosListing, index);
  if (!entry) return kCopyDone;
  if (s.transfer.blocks <= 0) return report(s, kCopyNoMemory);
  // A directory ("." and ".." too) is refused as one, before its name is looked at.
  if (entry->attribute & host::kAttrDirectory) {
    messageBox(s, {transferMessages()[2], cp866(kDirectoryReason)});
    return kCopyCannotOpen;
  }
  // The RT-11 name by the RT-11 rules (Cyrillic letters as the Latin letters of their
  // KOI-7 places). A name that comes out blank, or with a blank first character, could
  // never be copied back: it is refused.
  const std::optional<volume::FileName> name = volume::rt11NameForHostFile(entry->hostName);
  if (!name) {
    messageBox(
        s, {cp866(" из этого имени не выйдет имя RT-11:"), cp866("      (дурацкое имя файла)")});
    return kCopyCannotOpen;
  }
  if (rtChangesRefused(s)) return kCopyCannotOpen;
  // The diskette is kova's alone from here to the directory write, and its directory must
  // still be the one the panel shows (else it is read again and told: the copy stops).
  if (const int current = takeCurrentRtDirectory(s); current != 0) {
    releaseRtDirectory(s);
    return current == 1 ? kCopyStopped : kCopyCannotCreate;
  }
  struct Release {
    ShellState& s;
    ~Release() { releaseRtDirectory(s); }
  } release{s};

  // Room in full width, then the question, then the copy: the transfer layer enters the
  // file only when every block is on the diskette.
  const volume::Allocation plan = volume::planCopyToVolume(*s.volume, *name, entry->size);
  if (plan.result == volume::AllocationResult::kRoomReplacing) {
    if (group) {
      const CopyResult answer = askOverwriteInGroup(s, entry->name, group);
      if (answer != kCopyDone) return answer;
    } else {
      const std::string question = cp866(" файл  ") + entry->name + cp866(" перезаписать?");
      if (!confirmBox(s, "", question, 1)) return kCopyDeclined;
    }
  } else if (plan.result == volume::AllocationResult::kProtected) {
    messageBox(s, messages::fileProtected(name->text(), messages::ProtectedChange::kReplace));
    return kCopyCannotCreate;
  } else if (plan.result == volume::AllocationResult::kWriteProtected) {
    messageBox(s, messages::writeProtected());
    return kCopyCannotCreate;
  } else if (plan.result == volume::AllocationResult::kRefused) {
    messageBox(s, messages::changesRefused());
    return kCopyCannotCreate;
  } else if (!plan.ok()) {
    return reportNoRoomOnRt11(s, (entry->size + 511) / 512);
  }
  const TransferBuffer& tb = s.transfer;
  switch (volume::copyToVolume(*s.volume, plan, entry->hostName, entry->size,
                               volume::CopyBuffer{tb.data, uint32_t(tb.blocks)})) {
    case volume::CopyResult::kDone: return kCopyDone;
    case volume::CopyResult::kHostCannotOpen: return report(s, kCopyCannotOpen);
    case volume::CopyResult::kHostReadError: return report(s, kCopyHostReadError);
    case volume::CopyResult::kVolumeWriteError: return report(s, kCopyRt11WriteError);
    case volume::CopyResult::kNoRoom: return report(s, kCopyNoRoom);
    case volume::CopyResult::kNoBuffer: return report(s, kCopyNoMemory);
    default: return report(s, kCopyDirectoryError);
  }
}

bool rtDirectoryReadForCopies(ShellState& s) {
  PanelState& ps = s.panels;
  if (ps.activePanel == kDosPanel && (ps.rtNeedsRead || s.panels.panel[kRtPanel].count == 0)) {
    if (refreshPanel(s, kRtPanel) != 0) return false;
    ps.rtNeedsRead = false;
  }
  return true;
}

void showCopies(ShellState& s) {
  PanelState& ps = s.panels;
  if (ps.activePanel == kRtPanel) {
    refreshPanel(s, kDosPanel);
  } else {
    ps.rtNeedsRead = true;
    if (refreshPanel(s, kRtPanel) == 0) ps.rtNeedsRead = false;
  }
  redrawPanels(s);
}

void copyFile(ShellState& s) {
  const int active = s.panels.activePanel;
  if (s.panels.panel[active].count == 0) return;
  if (!rtDirectoryReadForCopies(s)) return;
  if (allocTransferBuffer(s.transfer) != 0) {
    report(s, kCopyNoMemory);
    return;
  }
  if (active == kRtPanel) {
    copyToDos(s, s.panels.panel[kRtPanel].cursor);
  } else {
    copyToRt11(s, s.panels.panel[kDosPanel].cursor);
  }
  if (freeTransferBuffer(s.transfer) != 0) fatalExit(s, messages::notWorking(), kExitNotWorking);
  showCopies(s);
}

int enterFileDialog(ShellState& s) {
  if (rtChangesRefused(s)) return 1;
  openWorkWindow(s, cp866(" занесение файла в каталог RT11 "), " Enter ");
  showCursor(s);
  term::Screen& scr = screen(s);
  scr.gotoXY(1, 3);
  writeText(s, "имя файла");
  scr.gotoXY(1, 4);
  writeText(s, "No блока начала");
  scr.gotoXY(1, 5);
  writeText(s, "размер (в блоках)");
  scr.gotoXY(20, 3);
  const std::string name = readLine(s, 12);
  int result = 1;
  uint16_t start = 0, size = 0;
  if (!name.empty() && checkNewName(*s.volume, name) == 0) {
    start = readNumberAt(s, 4);
    size = readNumberAt(s, 5);
    result = 0;
  }
  hideCursor(s);
  closeWorkWindow(s);
  if (result == 1) return 1;

  const std::string text = cp866("имя файла          ") + name + "\r\n" +
                           cp866("No блока начала    ") + decimal(int16_t(start)) + "\r\n" +
                           cp866("размер (в блоках)  ") + decimal(int16_t(size)) + "\r\n" +
                           cp866("     Вы согласны ?(Y/N)");
  if (!confirmBox(s, cp866(" проверьте себя: "), text, 4)) return 1;
  return enterRtFileAt(s, name, start, size) == 0 ? 0 : 1;
}

}  // namespace shell
