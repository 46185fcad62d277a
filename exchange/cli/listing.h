// The text of rt11 ls: one line a file, then the totals.
//
//   plain   NAME.EXT   LENGTH  DD-Mon-YYYY                   name in columns 1-10
//   --full  NAME.EXT   LENGTH  DD-Mon-YYYY  START  [protected | tentative]
//           <unused>   LENGTH               START
//   totals  N files, B blocks used, F free
//   --machine  NAME.EXT<tab>LENGTH<tab>YYYY-MM-DD<tab>START<tab>FLAGS      no totals
//              the date empty when there is none or RT-11 cannot read it; FLAGS
//              "protected" or empty
//
// A file without a date has a blank date; a date word RT-11 cannot read (month or day 0,
// month above 12) shows as -BAD-, as RT-11's own listing shows it.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

struct ListedEntry {
  enum class Kind { kFile, kProtected, kTentative, kUnused };
  Kind kind = Kind::kFile;
  std::string name;  // NAME.EXT without blanks
  uint32_t length = 0;
  uint16_t date = 0;
  uint32_t start = 0;
};

std::string dateText(uint16_t date);
std::string entryLine(const ListedEntry& entry, bool full);
std::string isoDateText(uint16_t date);
std::string machineLine(const std::string& name, uint32_t length, uint16_t date, uint32_t start,
                        bool isProtected);
std::string totalsLine(int files, long usedBlocks, long freeBlocks);

}  // namespace cli
