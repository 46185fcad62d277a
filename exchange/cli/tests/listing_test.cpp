#include <gtest/gtest.h>

#include "directory_values.h"
#include "listing.h"
#include "selection.h"

namespace cli {
namespace {

// A zero word means no date and gives empty text. The year field counts 32 years from 1972, so
// 2003 is its last value and 2004 starts again at zero with age 1. The bad dates are packed by
// hand: month from bit 10, day from bit 5, and 15 for 1987.
TEST(Listing, DatesAsDayMonthFullYear) {
  const struct {
    uint16_t date;
    const char* text;
  } cases[] = {
      {0, ""},
      {volume::makeRt11Date(1987, 12, 2), "02-Dec-1987"},
      {volume::makeRt11Date(1972, 1, 1), "01-Jan-1972"},
      {volume::makeRt11Date(2003, 12, 31), "31-Dec-2003"},
      {volume::makeRt11Date(2004, 1, 1), "01-Jan-2004"},  // the first year of age 1
      {volume::makeRt11Date(2026, 12, 24), "24-Dec-2026"},
      {volume::makeRt11Date(2099, 6, 30), "30-Jun-2099"},
      {uint16_t(13 << 10 | 1 << 5 | 15), "-BAD-"},  // month 13
      {uint16_t(0 << 10 | 1 << 5 | 15), "-BAD-"},   // month 0
      {uint16_t(5 << 10 | 0 << 5 | 15), "-BAD-"},   // day 0
  };
  for (const auto& c : cases) EXPECT_EQ(dateText(c.date), c.text) << c.date;
}

TEST(Listing, LinesPlainAndFull) {
  using Kind = ListedEntry::Kind;
  const uint16_t d = volume::makeRt11Date(1987, 12, 2);
  const struct {
    ListedEntry entry;
    bool full;
    const char* line;
  } cases[] = {
      {{Kind::kFile, "SWAP.SYS", 26, d, 14}, false, "SWAP.SYS      26  02-Dec-1987"},
      {{Kind::kFile, "A.", 1, 0, 14}, false, "A.             1"},
      {{Kind::kFile, "MY FIL.TXT", 65535, d, 14}, false, "MY FIL.TXT 65535  02-Dec-1987"},
      {{Kind::kFile, "SWAP.SYS", 26, d, 14}, true, "SWAP.SYS      26  02-Dec-1987     14"},
      {{Kind::kProtected, "PIP.SAV", 29, d, 40}, true,
       "PIP.SAV       29  02-Dec-1987     40  protected"},
      {{Kind::kTentative, "NEW.MAC", 39, d, 680}, true,
       "NEW.MAC       39  02-Dec-1987    680  tentative"},
      {{Kind::kUnused, "", 40, 0, 719}, true, "<unused>      40                 719"},
      {{Kind::kFile, "X.DAT", 3, 0, 65000}, true, "X.DAT          3               65000"},
  };
  for (const auto& c : cases) EXPECT_EQ(entryLine(c.entry, c.full), c.line) << c.line;
  EXPECT_EQ(totalsLine(33, 707, 79), "33 files, 707 blocks used, 79 free");
  EXPECT_EQ(totalsLine(1, 1, 0), "1 file, 1 block used, 0 free");
}

// A % stands for exactly one character, so %%.SYS picks TT.SYS and not SWAP.SYS. Case is ignored,
// and A. is picked by both A and *.*, though its extension is empty.
TEST(Selection, EachFileOnceInDirectoryOrderAndEveryPatternMustFit) {
  const std::vector<std::string> names = {"SWAP.SYS", "PIP.SAV", "TT.SYS", "DUP.SAV", "A."};
  const struct {
    std::vector<std::string> patterns;
    std::vector<size_t> picked;
    std::vector<std::string> unmatched;
  } cases[] = {
      {{"*.SYS"}, {0, 2}, {}},
      {{"*.SAV", "*.SYS"}, {0, 1, 2, 3}, {}},
      {{"*", "pip.sav"}, {0, 1, 2, 3, 4}, {}},
      {{"%%.SYS", "*.MAC", "X*"}, {2}, {"*.MAC", "X*"}},
      {{"A"}, {4}, {}},
      {{"*.*"}, {0, 1, 2, 3, 4}, {}},
  };
  for (const auto& c : cases) {
    Selection s = selectByPatterns(names, c.patterns);
    EXPECT_EQ(s.picked, c.picked) << c.patterns.front();
    EXPECT_EQ(s.unmatched, c.unmatched) << c.patterns.front();
  }
  // With no names even * fits nothing and is reported as unmatched.
  EXPECT_EQ(selectByPatterns({}, {"*"}).unmatched, (std::vector<std::string>{"*"}));
}

TEST(Selection, ANameWithoutWildcardsNamesExactlyOneFile) {
  const std::vector<std::string> names = {"AXB.TXT", "A*B.TXT", "SWAP.SYS", "SWAP."};
  const struct {
    const char* pattern;
    std::vector<size_t> picked;
  } cases[] = {
      {"axb.txt", {0}},   {"A%B.TXT", {0, 1}}, {"swap", {3}},   {"SWAP.", {3}},
      {"SWAP.SY", {}},    {"SWAP.SYS ", {}},   {"SWA", {}},     {"SWAP.*", {2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectByPatterns(names, {c.pattern}).picked, c.picked) << c.pattern;
  }
}

TEST(Listing, MachineLinesAreTabSeparatedWithIsoDates) {
  EXPECT_EQ(machineLine("SWAP.SYS", 25, volume::makeRt11Date(1982, 2, 1), 38, false),
            "SWAP.SYS\t25\t1982-02-01\t38\t");
  EXPECT_EQ(machineLine("P.SAV", 3, 0, 14, true), "P.SAV\t3\t\t14\tprotected");
  // A date word RT-11 cannot read (month 0) is left empty, as an undated file.
  EXPECT_EQ(machineLine("B.DAT", 1, uint16_t(5 << 5), 20, false), "B.DAT\t1\t\t20\t");
  EXPECT_EQ(isoDateText(volume::makeRt11Date(2099, 12, 31)), "2099-12-31");
}

}  // namespace
}  // namespace cli
