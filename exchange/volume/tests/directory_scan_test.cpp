#include <gtest/gtest.h>

#include "directory_scan.h"
#include "directory.h"
#include "volume.h"

namespace volume {
namespace {

TEST(DirectoryScan, ShowsEntriesAsStoredWhereReadingTidiesThem) {
  MemoryDevice device(800);
  ASSERT_EQ(initialiseVolume(device), IoResult::kOk);
  Volume v(device);
  ASSERT_EQ(v.read(), kDirectoryExact);
  for (const char* name : {"A.MAC", "B.MAC", "C.MAC"}) {
    Allocation a = v.allocate(FileName::parse(name), 10);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(v.enter(a, 10, makeRt11Date(1999, 3, 4)), ChangeResult::kDone);
  }
  ASSERT_EQ(v.commit(), IoResult::kOk);
  // B.MAC becomes tentative on the volume, as a program that never closed it leaves it.
  uint8_t* segment = device.block(6);
  const int status = 2 * (kHeaderWords + 7);
  ASSERT_EQ(segment[status + 1], kStatusPermanent >> 8);
  segment[status + 1] = kStatusTentative >> 8;

  const auto stored = scanStoredDirectory(device);
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->size(), 4u);  // three files and the empty rest
  const StoredEntry& b = (*stored)[1];
  EXPECT_TRUE(b.isTentative());
  EXPECT_EQ(b.entry.name.text(), "B.MAC");
  EXPECT_EQ(b.entry.start, 24u);
  EXPECT_EQ(b.entry.length, 10u);
  EXPECT_EQ(b.segment, 1);
  EXPECT_EQ((*stored)[3].entry.start, 44u);
  EXPECT_EQ((*stored)[3].entry.length, 800u - 44u);

  ASSERT_EQ(v.read(), kDirectoryExact);  // reading takes the tentative file for free space
  EXPECT_FALSE(v.list()[1].isFile());

  segment[0] = 40;  // a segment count no directory has
  EXPECT_FALSE(scanStoredDirectory(device).has_value());
}

}  // namespace
}  // namespace volume
