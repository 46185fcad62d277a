#include "listing.h"

#include <cstdio>

#include "directory_values.h"

namespace cli {

std::string dateText(uint16_t date) {
  if (date == 0) return {};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = volume::rt11Month(date);
  const int day = volume::rt11Day(date);
  // The month is checked before it indexes the twelve names: a month of 13 would read past them.
  if (month < 1 || month > 12 || day < 1) return "-BAD-";
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%s-%04d", day, kMonths[month - 1],
                volume::rt11Year(date));
  return text;
}

std::string isoDateText(uint16_t date) {
  const int month = volume::rt11Month(date);
  const int day = volume::rt11Day(date);
  if (date == 0 || month < 1 || month > 12 || day < 1) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", volume::rt11Year(date), month, day);
  return text;
}

std::string machineLine(const std::string& name, uint32_t length, uint16_t date, uint32_t start,
                        bool isProtected) {
  return name + '\t' + std::to_string(length) + '\t' + isoDateText(date) + '\t' +
         std::to_string(start) + '\t' + (isProtected ? "protected" : "");
}

std::string entryLine(const ListedEntry& e, bool full) {
  using Kind = ListedEntry::Kind;
  const std::string name = e.kind == Kind::kUnused ? "<unused>" : e.name;
  const std::string date = e.kind == Kind::kUnused ? "" : dateText(e.date);
  char text[96];
  if (!full) {
    std::snprintf(text, sizeof text, "%-10s %5u  %s", name.c_str(), unsigned(e.length),
                  date.c_str());
  } else {
    const char* flag = e.kind == Kind::kProtected   ? "  protected"
                       : e.kind == Kind::kTentative ? "  tentative"
                                                    : "";
    // The date takes 11 places, the width of DD-Mon-YYYY, even when it is empty, so the start
    // blocks stay in one column.
    std::snprintf(text, sizeof text, "%-10s %5u  %-11s %6u%s", name.c_str(),
                  unsigned(e.length), date.c_str(), unsigned(e.start), flag);
  }
  std::string line = text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string totalsLine(int files, long usedBlocks, long freeBlocks) {
  char text[96];
  std::snprintf(text, sizeof text, "%d %s, %ld %s used, %ld free", files,
                files == 1 ? "file" : "files", usedBlocks, usedBlocks == 1 ? "block" : "blocks",
                freeBlocks);
  return text;
}

}  // namespace cli
