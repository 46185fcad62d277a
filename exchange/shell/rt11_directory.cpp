#include "rt11_directory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "dialogs.h"
#include "image_diskette.h"
#include "image_lock.h"
#include "memory_service.h"
#include "rt11_drive.h"
#include "screen_layout.h"
#include "shell_state.h"

namespace shell {
namespace {

uint32_t paragraphsFor(size_t bytes) {
  return uint32_t((bytes + host::MemoryService::kParagraph - 1) / host::MemoryService::kParagraph);
}

// Gives the listing's areas back: 0, or 14 when one is refused (it stays held; a later
// call may still give it back).
int releaseListing(Rt11Listing& listing) {
  host::MemoryService& mem = host::memoryService();
  int refused = 0;
  auto giveBack = [&](auto*& area) {
    if (!area) return;
    if (mem.release(const_cast<void*>(static_cast<const void*>(area))) != 0) {
      refused = volume::kDirectoryReleaseRefused;
      return;
    }
    area = nullptr;
  };
  giveBack(listing.lines);
  giveBack(listing.lineLocation);
  listing.count = 0;
  listing.entries.clear();
  listing.totals = {};
  return refused;
}

// The lines of the volume's entries: 0, or 15 when memory is refused.
int buildListing(const volume::Volume& v, Rt11Listing& listing) {
  std::vector<volume::Entry> entries = v.list();
  const size_t n = entries.size();
  host::MemoryService& mem = host::memoryService();
  listing.lines = static_cast<ListingLine*>(mem.obtain(paragraphsFor(n * sizeof(ListingLine))));
  listing.lineLocation = static_cast<const char**>(mem.obtain(paragraphsFor(n * sizeof(char*))));
  if (!listing.lines || !listing.lineLocation) {
    (void)releaseListing(listing);  // what was granted goes back; the list stays empty
    return volume::kDirectoryNoMemory;
  }
  for (size_t k = 0; k < n; ++k) {
    formatListingLine(entries[k], listing.lines[k].text);
    listing.lineLocation[k] = listing.lines[k].text;
  }
  listing.entries = std::move(entries);
  listing.totals = v.totals();
  listing.count = int(n);
  return 0;
}

// Decimal text of v right-aligned so that it ends at position `last`, if it has at most
// `width` characters; else the positions stay blank.
void putRightAligned(char* line, int last, int width, int v) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", v);
  if (n > 0 && n <= width) std::memcpy(line + last - n + 1, text, size_t(n));
}

constexpr const char* kMonths[13] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

CalendarDate systemToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDate (*dateSource)() = systemToday;

}  // namespace

void startRtVolume(ShellState& s) {
  (void)releaseListing(s.rtListing);
  s.volume = std::make_unique<volume::Volume>(s.drive);
}

int releaseRtListing(Rt11Listing& listing) { return releaseListing(listing); }

const volume::Entry* rtEntry(const Rt11Listing& listing, int k) {
  if (k < 0 || size_t(k) >= listing.entries.size()) return nullptr;
  return &listing.entries[size_t(k)];
}

void clearListingTotals(Rt11Listing& listing) { listing.totals = {}; }

void formatListingLine(const volume::Entry& e, char* line) {
  std::memset(line, ' ', kListingLineLength);
  line[kListingLineLength] = '\0';
  const std::string name = e.isFile() ? e.name.padded() : "<unused>  ";
  std::memcpy(line, name.data(), std::min<size_t>(name.size(), 10));
  // Up to 9999 (negative as a signed word, as long as it fits the four positions).
  putRightAligned(line, 14, 4, int16_t(e.length));
  const uint16_t date = e.isFile() ? e.date : 0;
  if (date != 0) {
    putRightAligned(line, 17, 2, volume::rt11Day(date));
    line[18] = '-';
    int month = volume::rt11Month(date);
    if (month > 12) month = 0;
    std::memcpy(line + 19, kMonths[month], 3);
    line[22] = '-';
    const int year = volume::rt11Year(date) % 100;
    line[23] = char('0' + year / 10);
    line[24] = char('0' + year % 10);
  }
  putRightAligned(line, 30, 5, int16_t(e.start));
}

int readDirectory(ShellState& s) {
  if (releaseListing(s.rtListing) != 0) return volume::kDirectoryReleaseRefused;
  const int code = s.volume->read();
  noteRtDirectory(s);
  if (code > volume::kDirectoryOverrunWrapped) return code;
  if (const int listed = buildListing(*s.volume, s.rtListing); listed != 0) return listed;
  return code;
}

namespace {

const std::string& drivePath(const DiskSelection& sel) {
  return diskette::imageDrives().imagePath(sel.drive);
}

bool sameEntries(const std::vector<volume::StoredEntry>& a,
                 const std::vector<volume::StoredEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const volume::Entry& x = a[k].entry;
    const volume::Entry& y = b[k].entry;
    if (a[k].segment != b[k].segment || x.status != y.status || !(x.name == y.name) ||
        x.start != y.start || x.length != y.length || x.date != y.date)
      return false;
  }
  return true;
}

bool sameFile(const volume::Entry& a, const volume::Entry& b) {
  return a.isFile() && b.isFile() && a.name == b.name && a.start == b.start &&
         a.length == b.length && a.date == b.date;
}

}  // namespace

void noteRtDirectory(ShellState& s) {
  RtDirectoryAsRead& r = s.rtAsRead;
  r = RtDirectoryAsRead{};
  const std::optional<std::vector<volume::StoredEntry>> stored =
      volume::scanStoredDirectory(s.drive);
  if (!stored) return;
  r.held = true;
  r.entries = *stored;
  struct stat st{};
  if (const std::string& path = drivePath(s.selection);
      !path.empty() && ::stat(path.c_str(), &st) == 0) {
    r.onFile = true;
    r.device = st.st_dev;
    r.inode = st.st_ino;
  }
}

void releaseRtDirectory(ShellState& s) {
  if (!s.rtLock.held()) return;
  noteRtDirectory(s);
  s.rtLock.release();
}

int takeCurrentRtDirectory(ShellState& s, bool* onlyDeletions) {
  if (onlyDeletions) *onlyDeletions = true;
  const std::string& path = drivePath(s.selection);
  if (!s.rtLock.held() && !path.empty() &&
      s.rtLock.acquire(path, volume::ImageLock::Mode::kExclusive) == volume::LockResult::kBusy) {
    const std::string holder = s.rtLock.holder();
    messageBox(
        s, {cp866("   дискетку занимает другая программа:"), cp866(" ") + holder.substr(0, 36)});
    return 2;
  }
  const RtDirectoryAsRead before = s.rtAsRead;
  if (!before.held) return 0;  // never read: nothing kova shows can be stale
  const std::optional<std::vector<volume::StoredEntry>> now =
      volume::scanStoredDirectory(s.drive);
  const bool sameImage =
      !before.onFile || volume::sameFile(path, before.device, before.inode);
  if (sameImage && now && sameEntries(*now, before.entries)) return 0;

  // Changed under kova: the deletions the panel showed are the files of the directory as
  // read that memory no longer holds.
  const std::vector<volume::Entry> held = s.volume->list();
  std::vector<volume::Entry> deleted;
  for (const volume::StoredEntry& e : before.entries) {
    if (!e.entry.isFile()) continue;
    bool kept = false;
    for (const volume::Entry& h : held) kept = kept || sameFile(h, e.entry);
    if (!kept) deleted.push_back(e.entry);
  }
  if (onlyDeletions) {
    for (const volume::Entry& h : held) {
      if (!h.isFile()) continue;
      bool known = false;
      for (const volume::StoredEntry& e : before.entries) known = known || sameFile(h, e.entry);
      if (!known) *onlyDeletions = false;
    }
  }
  (void)readDirectory(s);
  int made = 0, gone = 0;
  for (const volume::Entry& d : deleted) {
    bool there = false;
    for (const volume::Entry& e : s.volume->list()) there = there || sameFile(e, d);
    if (there && s.volume->removeFileAt(d.name, d.start) == volume::ChangeResult::kDone) {
      ++made;
    } else {
      ++gone;
    }
  }
  const bool written = made == 0 || s.volume->commit() == volume::IoResult::kOk;
  noteRtDirectory(s);
  (void)buildFileList(s);
  MessageList lines{cp866(" каталог дискетки изменила другая"),
                    cp866("  программа: он прочитан заново")};
  if (!deleted.empty()) {
    lines.push_back(cp866(" удалено: " + std::to_string(made) + ", уже не на месте: " +
                          std::to_string(gone)));
  }
  if (!written) lines.push_back(cp866("  (удаление не записалось!)"));
  messageBox(s, lines);
  return 1;
}

int buildFileList(ShellState& s) {
  if (releaseListing(s.rtListing) != 0) return volume::kDirectoryReleaseRefused;
  return buildListing(*s.volume, s.rtListing);
}

int writeRtDirectory(ShellState& s) {
  volume::Volume& v = *s.volume;
  if (!v.hasUnwrittenChanges()) return 0;
  bool onlyDeletions = true;
  const int current = takeCurrentRtDirectory(s, &onlyDeletions);
  if (current != 0) {
    s.rtLock.release();
    return current == 1 && onlyDeletions && !v.hasUnwrittenChanges() ? 0 : 1;
  }
  const bool ok = v.commit() == volume::IoResult::kOk;
  releaseRtDirectory(s);
  return ok ? 0 : 1;
}

bool rtDeletionUnwritten(const ShellState& s) { return s.volume->deletionUnwritten(); }

int renameRtFile(ShellState& s, int k, const std::string& newText) {
  const volume::Entry* e = rtEntry(s.rtListing, k);
  if (!e || !e->isFile()) return 3;
  bool proper = false;
  const volume::FileName to = volume::FileName::parse(newText, &proper);
  if (!proper || (to.words[0] == 0 && to.words[1] == 0)) return 2;
  const volume::FileName from = e->name;
  volume::Volume& v = *s.volume;
  switch (v.rename(from, to)) {
    case volume::ChangeResult::kDone: break;
    case volume::ChangeResult::kExists: return 1;
    case volume::ChangeResult::kNotFound: return 3;
    default: return 6;
  }
  if (writeRtDirectory(s) == 0) return 0;
  if (v.entryWritten(to)) return 5;  // the entry's segment is on the drive
  // Its segment did not reach the drive: the old name is what the drive holds, and what
  // the directory in memory holds again. Should the volume refuse even that (the image
  // write-protected meanwhile), the new name stays in memory, marked for the next write.
  return v.rename(to, from) == volume::ChangeResult::kDone ? 4 : 5;
}

int checkNewName(const volume::Volume& v, const std::string& text) {
  bool proper = false;
  const volume::FileName name = volume::FileName::parse(text, &proper);
  if (!proper) return 2;
  return v.find(name) ? 1 : 0;
}

int enterRtFileAt(ShellState& s, const std::string& text, int start, int size) {
  if (start < 0 || size < 0) return 2;
  const CalendarDate t = today();
  const volume::FileName name = volume::FileName::parse(text);
  if (s.volume->enterAt(name, uint32_t(start), uint32_t(size),
                        volume::makeRt11Date(t.year, t.month, t.day)) !=
      volume::ChangeResult::kDone)
    return 2;
  return writeRtDirectory(s) == 0 ? 0 : 1;
}

void setDateSource(CalendarDate (*source)()) { dateSource = source ? source : systemToday; }
CalendarDate today() { return dateSource(); }

int formatDiskette(DiskSelection& sel, int formatCode, int drive,
                   volume::FormatProgress& progress) {
  selectFormat(sel, formatCode, drive);
  return volume::formatVolume(formatCode, diskette::service(), drive,
                              diskette::imageDrives().imagePath(drive), progress);
}

int initialiseRtVolume(ShellState& s) {
  // Often straight after a change of format with no read in between: the drive must take
  // the selected medium first, or an image would place the blocks by the sides of the
  // format read last.
  (void)prepareDrive(s.selection);
  // The image is kova's alone while it is written (another program holding it: told).
  const std::string& path = drivePath(s.selection);
  if (!s.rtLock.held() && !path.empty() &&
      s.rtLock.acquire(path, volume::ImageLock::Mode::kExclusive) == volume::LockResult::kBusy) {
    messageBox(s, {cp866("   дискетку занимает другая программа:"),
                   cp866(" ") + s.rtLock.holder().substr(0, 36)});
    return 1;
  }
  const bool ok = volume::initialiseVolume(s.drive, 4) == volume::IoResult::kOk &&
                  s.drive.flush() == volume::IoResult::kOk;
  s.rtLock.release();
  return ok ? 0 : 1;
}

}  // namespace shell
