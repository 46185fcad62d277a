// Packed DOS dates and times from and to host time, in local time.
#include <ctime>

#include "dos_files.h"

namespace host {

FileDateTime packLocalTime(int64_t seconds) {
  const time_t t = time_t(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local) || local.tm_year + 1900 < 1980) {
    return FileDateTime{0, makeDosDate(1980, 1, 1)};
  }
  if (local.tm_year + 1900 > 2107) {
    return FileDateTime{uint16_t((23 << 11) | (59 << 5) | 29), makeDosDate(2107, 12, 31)};
  }
  FileDateTime dt;
  dt.date = makeDosDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  dt.time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return dt;
}

int64_t unpackLocalTime(FileDateTime dt) {
  struct tm local {};
  local.tm_year = dosYear(dt.date) - 1900;
  // A date without month or day (an undated RT-11 file gives one) is 1 January of its year.
  local.tm_mon = dosMonth(dt.date) == 0 ? 0 : dosMonth(dt.date) - 1;
  local.tm_mday = dosDay(dt.date) == 0 ? 1 : dosDay(dt.date);
  local.tm_hour = dt.time >> 11;
  local.tm_min = (dt.time >> 5) & 077;
  local.tm_sec = (dt.time & 037) * 2;
  local.tm_isdst = -1;  // the C library decides whether summer time was in force
  return int64_t(mktime(&local));
}

}  // namespace host
