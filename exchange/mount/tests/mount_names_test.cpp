// Host names of a mounted volume against RT-11's rules: taken only as they stand.
#include <gtest/gtest.h>

#include "mount_names.h"

namespace mount {
namespace {

TEST(MountNames, HostNamesTakenOnlyAsRt11NamesAsTheyStand) {
  const struct {
    const char* host;
    const char* rt11;  // nullptr: refused
  } cases[] = {
      {"notes.txt", "NOTES.TXT"}, {"SWAP.SYS", "SWAP.SYS"}, {"a.b", "A.B"},
      {"NOTES", "NOTES."},        {"A.", "A."},             {"Z00001.X1", "Z00001.X1"},
      {"PIP.SAV", "PIP.SAV"},     {"x9", "X9."},
      {"longname.txt", nullptr},  // more than six: refused, not cut
      {"a.text", nullptr},        {".txt", nullptr},        {"", nullptr},
      {"a b.txt", nullptr},       {"a*.txt", nullptr},      {"a%.txt", nullptr},
      {"*", nullptr},             {"a.b.c", nullptr},       {"a-b.txt", nullptr},
      {"a_b", nullptr},           {"файл.txt", nullptr},    {"a/b", nullptr},
      {".", nullptr},           {"$$0001.$$$", "$$0001.$$$"},             {"..", nullptr},          {".fuse_hidden0001", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<volume::FileName> n = rt11NameOf(c.host);
    if (c.rt11 == nullptr) {
      EXPECT_FALSE(n.has_value()) << c.host;
    } else {
      ASSERT_TRUE(n.has_value()) << c.host;
      EXPECT_EQ(n->text(), c.rt11) << c.host;
    }
  }
}

TEST(MountNames, HostNameOfAFileWithoutTypeHasNoFullStop) {
  EXPECT_EQ(hostNameOf(volume::FileName::parse("NOTES.")), "NOTES");
  EXPECT_EQ(hostNameOf(volume::FileName::parse("SWAP.SYS")), "SWAP.SYS");
  // What the listing shows is found again.
  for (const char* name : {"NOTES.", "A.B", "X.Y1", "$SYS.$"}) {
    const volume::FileName n = volume::FileName::parse(name);
    EXPECT_EQ(rt11NameOf(hostNameOf(n)), n) << name;
  }
}

}  // namespace
}  // namespace mount
