#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "radix50.h"

namespace volume {
namespace {

// The words are RT-11's own, as its directories and DEC's listings show them.
TEST(Radix50, EncodesAndFlagsCharactersNamesMayNotHold) {
  const struct {
    const char* text;
    int words;
    uint16_t w0, w1;
    int result;
  } cases[] = {
      {"SWAP", 2, 075131, 062000, 0},
      {"swap", 2, 075131, 062000, 0},
      {"A09", 1, 05427, 0, 0},
      {"", 2, 0, 0, 0},
      {"A$", 1, 05170, 0, 0},  // $ is a character of RT-11 names
      {"A.*", 1, 05275, 0, 1},
      {"A-B", 1, 03102, 0, 1},
      {"\xA0", 1, 0, 0, 1},  // a Cyrillic letter in code page 866
  };
  for (const auto& c : cases) {
    uint16_t w[2] = {0xFFFF, 0xFFFF};
    EXPECT_EQ(encodeRadix50(c.text, w, c.words), c.result) << c.text;
    EXPECT_EQ(w[0], c.w0) << c.text;
    if (c.words > 1) EXPECT_EQ(w[1], c.w1) << c.text;
    else EXPECT_EQ(w[1], 0xFFFF);
  }
}

TEST(Radix50, OneWordOfThreeCharacters) {
  const struct {
    const char* text;
    std::optional<uint16_t> word;
  } cases[] = {
      {"SWA", 075131}, {"swa", 075131}, {"EMP", 020530}, {"TY", 0100350}, {"FIL", 023364},
      {"V3A", 0107251}, {"$.*", 0126475}, {"Z9", 0124230}, {"", 0},
      {"A-B", std::nullopt}, {"A%", std::nullopt}, {"ABCD", std::nullopt},
      {"\xD0\x90", std::nullopt},  // a Cyrillic letter in UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(radix50Word(c.text), c.word) << c.text;
  EXPECT_EQ(radix50Text(075131), "SWA");
  EXPECT_EQ(radix50Text(0100350), "TY ");
}

TEST(Radix50, DecodesEveryCodeAndWrapsLargeWords) {
  const struct {
    uint16_t word;
    const char* text;
  } cases[] = {{0, "   "},      {1, "  A"},      {0123324, "Z$."}, {0135027, "*09"},
               {63999, "999"}, {64000, "   "}, {64001, "  A"},   {65535, " 8O"}};
  for (const auto& c : cases) {
    char text[4];
    decodeRadix50(&c.word, 1, text);
    EXPECT_STREQ(text, c.text) << c.word;
  }
}

TEST(Radix50, FileNameTextKeepsItsSpaces) {
  uint16_t w[3] = {075131, 062000, 075273};
  char text[11];
  decodeFileName(w, text);
  EXPECT_STREQ(text, "SWAP  .SYS");
}

TEST(Radix50, ParseFileName) {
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
      {"$A.SAV", "$A    SAV", 0},  // RT-11 names hold $ ($SYS, PIP$)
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
