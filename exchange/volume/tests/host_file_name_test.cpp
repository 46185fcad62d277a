#include <gtest/gtest.h>

#include "host_file_name.h"

namespace volume {
namespace {

TEST(HostFileName, Rt11NamesByTheRules) {
  const struct {
    const char* host;
    const char* rt11;  // nullptr: refused
  } cases[] = {
      {"swap.sys", "SWAP  .SYS"},
      {"README.TXT", "README.TXT"},
      {"longfilename.text", "LONGFI.TEX"},
      {"my file.txt", "MY FIL.TXT"},
      {"my-file.txt", "MY FIL.TXT"},
      {"notype", "NOTYPE.   "},
      {"archive.tar.gz", "ARCHIV.TAR"},
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "FAJL  .TXT"},            // файл.txt
      {"\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.TXT", "FAJL  .TXT"},            // ФАЙЛ.TXT
      {"\xD0\xB5\xD0\xB6\xD0\xB8\xD0\xBA", "EVIK  .   "},                 // ежик
      {"\xD1\x91\xD0\xB6", "EV    .   "},                                 // ёж
      {"\xD1\x8F\xD0\xB7\xD1\x8B\xD0\xBA.mac", "QZYK  .MAC"},            // язык.mac
      {"a\xD1\x87" "b.dat", "A B   .DAT"},                                // aчb.dat
      {"caf\xC3\xA9.txt", "CAF   .TXT"},                                  // café.txt
      {".txt", nullptr},
      {"-rf", nullptr},
      {" x", nullptr},
      {"\xD1\x88\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", nullptr},             // шапка
      {"\xFF\xFE.bin", nullptr},                                          // not UTF-8
      {"", nullptr},
      // RT-11 patterns take * and % as wildcards: a name holding them could never be named
      // alone. $ is a Radix-50 character of RT-11's names.
      {"*", nullptr},
      {"*.*", nullptr},
      {"a%b.txt", nullptr},
      {"data.*", nullptr},
      {"$sys.sav", "$SYS  .SAV"},
      {"pip$.$$$", "PIP$  .$$$"},
  };
  for (const auto& c : cases) {
    const auto name = rt11NameForHostFile(c.host);
    if (c.rt11 == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.host << " → " << name->padded();
    } else {
      ASSERT_TRUE(name.has_value()) << c.host;
      EXPECT_EQ(name->padded(), c.rt11) << c.host;
    }
  }
}

}  // namespace
}  // namespace volume
