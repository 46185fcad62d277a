#include <gtest/gtest.h>

#include "wildcard.h"

namespace volume {
namespace {

TEST(Wildcard, MatchesRt11Patterns) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      // Literal names, either case.
      {"SWAP.SYS", "SWAP.SYS", true},
      {"swap.sys", "SWAP.SYS", true},
      {"SWAP.SYS", "swap.sys", true},
      {"SWAP.SYS", "SWAP.SAV", false},
      {"SWAP.SY", "SWAP.SYS", false},
      {"SWA.SYS", "SWAP.SYS", false},
      // `*` in one part stays in that part.
      {"*.SYS", "SWAP.SYS", true},
      {"*.SYS", "SWAP.SAV", false},
      {"*.*", "SWAP.SYS", true},
      {"*.*", "A.B", true},
      {"*.*", "NOTYPE", true},
      {"*.*", "NOTYPE.", true},
      {"S*.SYS", "SWAP.SYS", true},
      {"S*.SYS", "TT.SYS", false},
      {"*P.SYS", "SWAP.SYS", true},
      {"*A*.*", "SWAP.SYS", true},
      {"*A*.*", "TT.SYS", false},
      {"*.S*", "PIP.SAV", true},
      {"*.S*", "PIP.MAC", false},
      {"SWAP*.SYS", "SWAP.SYS", true},  // a star may stand for nothing
      // `%` is exactly one character.
      {"%%.SYS", "TT.SYS", true},
      {"%%.SYS", "DUP.SYS", false},
      {"%%.SYS", "T.SYS", false},
      {"DU%.SAV", "DUP.SAV", true},
      {"*.%%%", "PIP.SAV", true},
      {"*.%%%", "PIP.SA", false},
      {"*.%", "A.", false},
      {"%*.MAC", "A.MAC", true},
      {"%*.MAC", ".MAC", false},
      // Backtracking: the star must give characters back.
      {"*AB.*", "AAAB.X", true},
      {"*A%B.*", "AAAXB.X", true},
      {"*A%B.*", "AAXAC.X", false},
      // A pattern without a full stop is matched against the whole name.
      {"*", "SWAP.SYS", true},
      {"*", "NOTYPE", true},
      {"S*", "SWAP.SYS", true},
      {"S*", "PIP.SAV", false},
      {"NOTYPE", "NOTYPE", true},
      {"NOTYPE", "NOTYPE.", true},
      {"NOTYPE", "NOTYPE.MAC", false},
      {"SWAP%SYS", "SWAP.SYS", true},
      // An empty type in the pattern picks names without a type.
      {"NOTYPE.", "NOTYPE", true},
      {"*.", "NOTYPE.", true},
      {"*.", "SWAP.SYS", false},
      // Host names: parts split at the last full stop.
      {"*.gz", "archive.tar.gz", true},
      {"*.tar.gz", "archive.tar.gz", true},
      {"*.tar", "archive.tar.gz", false},
      {"my*.txt", "My File.TXT", true},
      {"", "", true},
      {"", "A", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(Wildcard, TellsPatternsFromNames) {
  EXPECT_TRUE(isWildcardPattern("*.MAC"));
  EXPECT_TRUE(isWildcardPattern("A%.SAV"));
  EXPECT_FALSE(isWildcardPattern("SWAP.SYS"));
  EXPECT_FALSE(isWildcardPattern(""));
}

}  // namespace
}  // namespace volume
