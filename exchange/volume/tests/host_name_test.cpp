#include "host_name.h"

#include <gtest/gtest.h>

#include "radix50.h"

namespace volume {
namespace {

// Host names through the conversion and parseFileName: the RT-11 name kova enters, and
// whether it is one RT-11 can keep.
TEST(HostName, CyrillicBecomesTheLatinLettersAtItsKoi7Positions) {
  struct Case {
    const char* host;
    const char* rt11;  // the padded name text
    bool usable;
  } cases[] = {
      {"файл.txt", "FAJL  .TXT", true},
      {"ПРОГРА.МАК", "PROGRA.MAK", true},
      {"абвгдежз.иий", "ABWGDE.IIJ", true},
      {"клмнопрс.туф", "KLMNOP.TUF", true},
      {"хцыьяё", "HCYXQE.   ", true},
      {"Отчёт2.doc", "OT ET2.DOC", true},  // Ч has no letter at its position
      {"readme.txt", "README.TXT", true},
      {"щука.dat", " UKA  .DAT", false},    // a blank first character
      {"-rf", " RF   .   ", false},
      {"юэ.txt", "      .TXT", false},
      {"日本.txt", "      .TXT", false},
      {"\xFF\xFEok", "  OK  .   ", false},   // broken UTF-8: one '?' a byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    uint16_t words[3];
    parseFileName(rt11TextOfHostName(c.host).c_str(), words);
    char text[11];
    decodeFileName(words, text);
    EXPECT_STREQ(text, c.rt11);
    EXPECT_EQ(usableRt11Name(words), c.usable);
  }
}

}  // namespace
}  // namespace volume
