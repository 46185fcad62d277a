#include "group_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "command_keys.h"
#include "cp866.h"
#include "dialogs.h"
#include "dos_files.h"
#include "dos_side.h"
#include "keyboard.h"
#include "marks.h"
#include "panels.h"
#include "rt11_directory.h"
#include "rt11_drive.h"
#include "screen_layout.h"
#include "shell_program.h"
#include "shell_state.h"
#include "transfer.h"

namespace shell {

namespace {

// Takes the keys typed while the group runs: true when Esc is among them.
bool escTyped(ShellState& s) {
  bool esc = false;
  while (console(s).keyWaiting()) {
    if (console(s).readKey().scan() == term::scan::kEsc) esc = true;
  }
  return esc;
}

std::string shownName(ShellState& s, int p, int index) {
  const std::string name =
      p == kRtPanel ? entryName(s, p, index) : term::utf8ToCp866(entryName(s, p, index));
  return name.size() > 36 ? name.substr(0, 35) + "~" : name;
}

std::string countText(const char* utf8, size_t n) {
  char text[80];
  std::snprintf(text, sizeof text, cp866(utf8).c_str(), int(n));
  return text;
}

}  // namespace

void copyCommand(ShellState& s) {
  const int active = s.panels.activePanel;
  const std::vector<int> group = markedEntries(s, active);
  if (group.empty()) {
    copyFile(s);
    return;
  }
  if (!confirmBox(s, "", countText(" копировать помеченные файлы (%d)?", group.size()), 1)) return;
  if (!rtDirectoryReadForCopies(s)) return;
  if (allocTransferBuffer(s.transfer) != 0) {
    messageBox(s, messages::noMemory());
    return;
  }
  dropWaitingKeys(s);
  {
    ProgressBox box(s, cp866(" копирование "), 3);
    GroupOverwrite overwrite = GroupOverwrite::kAsk;
    for (size_t i = 0; i < group.size(); ++i) {
      if (escTyped(s)) break;
      char counter[64];
      std::snprintf(counter, sizeof counter, cp866("  файл %d из %d").c_str(), int(i + 1),
                    int(group.size()));
      box.show({"  " + shownName(s, active, group[i]), "", counter});
      const CopyResult r =
          active == kRtPanel ? copyToDos(s, group[i]) : copyToRt11(s, group[i], &overwrite);
      // A failure has shown its message; Esc to the overwrite question stops the group too.
      if (r != kCopyDone && r != kCopyDeclined) break;
    }
  }
  if (freeTransferBuffer(s.transfer) != 0) fatalExit(s, messages::notWorking(), kExitNotWorking);
  clearMarks(s, active);
  showCopies(s);
}

void deleteCommand(ShellState& s) {
  const int active = s.panels.activePanel;
  const std::vector<int> group = markedEntries(s, active);
  if (group.empty()) {
    if (active == kRtPanel) {
      deleteRtFile(s);
    } else {
      deleteDosFile(s);
    }
    return;
  }
  if (!confirmBox(s, "", countText(" удалить помеченные файлы (%d)?", group.size()), 1)) return;
  if (active == kRtPanel) {
    if (rtChangesRefused(s)) return;
    // In memory, as a single deletion: the next directory write takes them to the
    // diskette. A protected file among them keeps every one of them.
    std::vector<volume::FileName> names;
    for (int k : group)
      if (const volume::Entry* e = rtEntry(s.rtListing, k); e && e->isFile())
        names.push_back(e->name);
    size_t failed = 0;
    if (s.volume->removeAll(names, &failed) == volume::ChangeResult::kProtected) {
      messageBox(s,
                 messages::fileProtected(names[failed].text(), messages::ProtectedChange::kDelete));
      return;
    }
    s.panels.rebuildOnly = true;
    refreshPanel(s, kRtPanel);
    drawCursorLine(s, kRtPanel, true);
    return;
  }
  for (int k : group) {
    const host::SearchResult* entry = dosSearchResult(s.dosListing, k);
    if (!entry) continue;
    if (host::deleteFile(entry->hostName) != 0) {
      messageBox(s, {cp866("   не удаляется файл"), "   " + shownName(s, kDosPanel, k)});
      break;
    }
  }
  refreshPanel(s, kDosPanel);
  drawCursorLine(s, kDosPanel, true);
}

}  // namespace shell
