/*
 * Checks the packing of three characters into one 16-bit word, in both directions, and the parsing
 * of typed file names built on it. Expected words come from a separate small encoder, so a mistake
 * in the tested one cannot hide in the expectations.
 */
#include <gtest/gtest.h>

#include <string>

#include "radix50.h"

namespace volume {
namespace {

// Takes only characters of the set, with letters in upper case. The largest word is 39 * 1600 + 39
// * 40 + 39 = 63999.
uint16_t r50(char a, char b, char c) {
  auto code = [](char ch) -> int {
    if (ch == ' ') return 0;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 1;
    if (ch == '$') return 27;
    if (ch == '.') return 28;
    if (ch == '*') return 29;
    return ch - '0' + 30;
  };
  return uint16_t(code(a) * 1600 + code(b) * 40 + code(c));
}

TEST(Radix50, EncodesAndFlagsCharactersNamesMayNotHold) {
  const struct {
    const char* text;
    int words;
    uint16_t w0, w1;
    int result;
  } cases[] = {
      {"SWAP", 2, r50('S', 'W', 'A'), r50('P', ' ', ' '), 0},
      {"swap", 2, r50('S', 'W', 'A'), r50('P', ' ', ' '), 0},
      {"A09", 1, r50('A', '0', '9'), 0, 0},
      {"", 2, 0, 0, 0},
      {"A$", 1, r50('A', '$', ' '), 0, 1},
      {"A.*", 1, r50('A', '.', '*'), 0, 1},
      {"A-B", 1, r50('A', ' ', 'B'), 0, 1},
      {"\xA0", 1, 0, 0, 1},  // a Cyrillic letter in code page 866
  };
  for (const auto& c : cases) {
    // The filler shows that a request for one word leaves the second untouched.
    uint16_t w[2] = {0xFFFF, 0xFFFF};
    EXPECT_EQ(encodeRadix50(c.text, w, c.words), c.result) << c.text;
    EXPECT_EQ(w[0], c.w0) << c.text;
    if (c.words > 1) EXPECT_EQ(w[1], c.w1) << c.text;
    else EXPECT_EQ(w[1], 0xFFFF);
  }
}

TEST(Radix50, DecodesEveryCodeAndWrapsLargeWords) {
  // From 64000 on the first code would be 40, and it wraps to 0. 65535 leaves 1535, which is 38 *
  // 40 + 15, or " 8O".
  const struct {
    uint16_t word;
    const char* text;
  } cases[] = {{0, "   "},           {1, "  A"},           {r50('Z', '$', '.'), "Z$."},
               {r50('*', '0', '9'), "*09"}, {63999, "999"}, {64000, "   "},
               {64001, "  A"},      {65535, " 8O"}};
  for (const auto& c : cases) {
    char text[4];
    decodeRadix50(&c.word, 1, text);
    EXPECT_STREQ(text, c.text) << c.word;
  }
}

TEST(Radix50, FileNameTextKeepsItsSpaces) {
  uint16_t w[3] = {r50('S', 'W', 'A'), r50('P', ' ', ' '), r50('S', 'Y', 'S')};
  char text[11];
  decodeFileName(w, text);
  EXPECT_STREQ(text, "SWAP  .SYS");
}

TEST(Radix50, ParseFileName) {
  // The first full stop ends the name and a later one is flagged. Overlong parts are cut without a
  // flag.
  const struct {
    const char* text;
    const char* words;  // the nine characters the words hold
    int result;
  } cases[] = {
      {"swap.sys", "SWAP  SYS", 0},
      {"LONGNAME.TEXT", "LONGNATEX", 0},
      {"A B.C", "A B   C  ", 1},
      {"A.B.C", "A     B.C", 1},
      {".SYS", "      SYS", 0},
      {"NOTYPE", "NOTYPE   ", 0},
      {"NOTYPE.", "NOTYPE   ", 0},
      {"SWAP  .SYS", "SWAP  SYS", 1},  // a name text with its spaces is not a typed name
      {"A.B C", "A     B C", 1},
      {"\xA0\xA1.TXT", "      TXT", 1},
      {"$A.SAV", "$A    SAV", 1},
  };
  for (const auto& c : cases) {
    uint16_t w[3];
    EXPECT_EQ(parseFileName(c.text, w), c.result) << c.text;
    char nine[10];
    decodeRadix50(w, 3, nine);
    EXPECT_STREQ(nine, c.words) << c.text;
  }
}

}  // namespace
}  // namespace volume
