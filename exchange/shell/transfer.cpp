// The file transfer between the RT-11 diskette and the host directory (F5), and entering a
// file for blocks already on the diskette (F7 on the RT-11 panel).
#include "transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cp866.h"
#include "directory.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "dos_files.h"
#include "dos_side.h"
#include "keyboard.h"
#include "panels.h"
#include "radix50.h"
#include "screen_layout.h"
#include "shell_program.h"

namespace shell {
namespace {

constexpr int kBlock = volume::kBlockBytes;
constexpr uint64_t kLargestRt11File = 65535;  // blocks: a length word

void show(int first, int count) {
  const MessageList& all = transferMessages();
  messageBox(MessageList(all.begin() + first, all.begin() + first + count));
}

CopyResult report(CopyResult result) {
  switch (result) {
    case kCopyCannotCreate: show(0, 2); break;
    case kCopyCannotOpen: show(2, 1); break;
    case kCopyNoRoom: show(3, 1); break;
    case kCopyHostWriteError: show(4, 2); break;
    case kCopyHostReadError: show(6, 2); break;
    case kCopyRt11ReadError: show(8, 2); break;
    case kCopyRt11WriteError: show(10, 2); break;
    case kCopyDirectoryError: show(12, 1); break;
    case kCopyCloseError: show(13, 2); break;
    case kCopyNoMemory: messageBox(messages::noMemory()); break;
    case kCopyDone:
    case kCopyDeclined: break;
  }
  return result;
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

host::FileDateTime toHost(volume::DosDateTime dt) { return {dt.time, dt.date}; }
volume::DosDateTime toVolume(host::FileDateTime dt) { return {dt.time, dt.date}; }

std::string decimal(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  return text;
}

void writeText(std::string_view utf8) { screen().putText(cp866(utf8)); }

// Reads a number at column 20 of `row` and writes the number understood in its place.
uint16_t readNumberAt(int row) {
  screen().gotoXY(20, row);
  const uint16_t value = readNumber();
  screen().gotoXY(20, row);
  screen().clearToEndOfRow();
  screen().gotoXY(20, row);
  screen().putText(decimal(value));
  return value;
}

}  // namespace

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

CopyResult copyToDos(int index) {
  if (transferBuffer().blocks <= 0) return report(kCopyNoMemory);
  char rtName[11] = {};
  volume::DosDateTime date;
  int start = 0, length = 0;
  getFileInfo(index, rtName, &date, &start, &length);
  std::string name = rtName;
  // A name without type keeps its full stop in the RT-11 text; DOS drops it.
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  if (!acceptableDosName(name)) return report(kCopyCannotCreate);

  // The blocks go into a new file beside the target, which replaces the target only when
  // every block is written: a failure never destroys a host file that was there before.
  const bool existed = host::entryExists(name);
  int handle = -1;
  std::string tempName, finalName;
  if (host::createReplacement(name, &handle, &tempName, &finalName) != 0) {
    return report(kCopyCannotCreate);
  }

  const TransferBuffer& tb = transferBuffer();
  uint8_t* block = blockBuffer();
  CopyResult result = kCopyDone;
  for (int n = length, s = start; n > 0 && result == kCopyDone;) {
    const int k = std::min(n, tb.blocks);
    if (readBlocks(tb.data, k, s) != 0) {
      result = report(kCopyRt11ReadError);
      break;
    }
    for (int b = 0; b < k; ++b) {
      std::memcpy(block, tb.data + size_t(b) * kBlock, kBlock);
      int done = 0;
      const int rc = host::writeFile(handle, block, kBlock, &done);
      if (done < kBlock) {
        // Part of the block, or a disk that reports itself full: no room; else a failure.
        const bool full = done > 0 || rc == host::kDosDiskFull;
        result = report(full ? kCopyNoRoom : kCopyHostWriteError);
        break;
      }
    }
    n -= k;
    s += k;
  }

  host::setFileDateTime(handle, toHost(date));
  const bool closed = host::closeFile(handle) == 0;
  bool keep = existed ? (result == kCopyDone && closed) : true;
  if (keep && host::renameFile(tempName, finalName) != 0) keep = false;
  if (!keep) host::abandonReplacement(tempName);
  if (!closed || (result == kCopyDone && !keep)) {
    const CopyResult closing = report(kCopyCloseError);
    if (result == kCopyDone) result = closing;
  }
  return result;
}

CopyResult copyToRt11(int index) {
  const host::SearchResult* entry = dosSearchResult(index);
  if (!entry) return kCopyDone;
  if (transferBuffer().blocks <= 0) return report(kCopyNoMemory);
  // The block count in full width: a host file never wraps to a small RT-11 file.
  const uint64_t blocks64 = (entry->size + 511) / 512;

  // The RT-11 name from the name as the screen shows its characters (code page 866, one
  // byte a character); what Radix-50 cannot hold becomes a blank.
  const std::string nameText = term::utf8ToCp866(entry->hostName);
  uint16_t words[3];
  volume::parseFileName(nameText.c_str(), words);

  const volume::DirectoryState& dir = directoryState();
  if (blocks64 > kLargestRt11File || blocks64 > uint64_t(std::max(dir.freeBlocks, 0))) {
    return report(kCopyNoRoom);
  }
  const int blocks = int(blocks64);
  int start = 0;
  int size = blocks;
  const int room = allocateSpace(words, &start, &size);
  if (room == 2) {
    const std::string question = cp866(" файл  ") + entry->name + cp866(" перезаписать?");
    if (!confirmBox("", question, 1)) return kCopyDeclined;
  } else if (room != 0) {
    return report(kCopyNoRoom);
  }

  int handle = -1;
  if (host::openFile(entry->hostName, &handle) != 0) return report(kCopyCannotOpen);

  const TransferBuffer& tb = transferBuffer();
  uint8_t* block = blockBuffer();
  bool more = true;
  for (int n = blocks; n > 0;) {
    const int k = std::min(n, tb.blocks);
    for (int b = 0; b < k; ++b) {
      if (more) {
        int done = 0;
        if (host::readFile(handle, block, kBlock, &done) != 0) {
          host::closeFile(handle);
          return report(kCopyHostReadError);
        }
        if (done < kBlock) {
          more = false;
          std::memset(block + done, 0, size_t(kBlock - done));
        }
      } else {
        std::memset(block, 0, kBlock);
      }
      std::memcpy(tb.data + size_t(b) * kBlock, block, kBlock);
    }
    if (writeBlocks(tb.data, k, start) != 0) {
      // Blocks that did not reach the diskette are never entered: an RT-11 file of the
      // same name stays as it was.
      host::closeFile(handle);
      return report(kCopyRt11WriteError);
    }
    n -= k;
    start += k;
  }

  host::FileDateTime date;
  if (host::getFileDateTime(handle, &date) != 0) date = host::FileDateTime{0, host::makeDosDate(1980, 1, 1)};
  CopyResult result = kCopyDone;
  if (enterFile(words, blocks, toVolume(date)) != 0) result = report(kCopyDirectoryError);
  host::closeFile(handle);
  return result;
}

void copyFile() {
  PanelState& ps = panelState();
  const int active = ps.activePanel;
  if (panel(active).count == 0) return;
  if (active == kDosPanel) {
    // The copy goes into the directory held in memory, so it must have been read.
    if (ps.rtNeedsRead || panel(kRtPanel).count == 0) {
      if (refreshPanel(kRtPanel) != 0) return;
      ps.rtNeedsRead = false;
    }
  }
  if (allocTransferBuffer() != 0) {
    report(kCopyNoMemory);
    return;
  }
  if (active == kRtPanel) {
    copyToDos(panel(kRtPanel).cursor);
  } else {
    copyToRt11(panel(kDosPanel).cursor);
  }
  if (freeTransferBuffer() != 0) fatalExit(messages::notWorking(), kExitNotWorking);
  if (active == kRtPanel) {
    refreshPanel(kDosPanel);
  } else {
    ps.rtNeedsRead = true;
    if (refreshPanel(kRtPanel) == 0) ps.rtNeedsRead = false;
  }
  redrawPanels();
}

int enterFileDialog() {
  openWorkWindow(cp866(" занесение файла в каталог RT11 "), " Enter ");
  showCursor();
  term::Screen& s = screen();
  s.gotoXY(1, 3);
  writeText("имя файла");
  s.gotoXY(1, 4);
  writeText("No блока начала");
  s.gotoXY(1, 5);
  writeText("размер (в блоках)");
  s.gotoXY(20, 3);
  const std::string name = readLine(12);
  int result = 1;
  uint16_t start = 0, size = 0;
  if (!name.empty() && checkEntryName(name.c_str()) == 0) {
    start = readNumberAt(4);
    size = readNumberAt(5);
    result = 0;
  }
  hideCursor();
  closeWorkWindow();
  if (result == 1) return 1;

  const std::string text = cp866("имя файла          ") + name + "\r\n" +
                           cp866("No блока начала    ") + decimal(int16_t(start)) + "\r\n" +
                           cp866("размер (в блоках)  ") + decimal(int16_t(size)) + "\r\n" +
                           cp866("     Вы согласны ?(Y/N)");
  if (!confirmBox(cp866(" проверьте себя: "), text, 4)) return 1;
  return enterFileAt(name.c_str(), start, size) == 0 ? 0 : 1;
}

}  // namespace shell
