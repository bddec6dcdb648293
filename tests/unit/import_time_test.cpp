// The import time written to the register: local time, microseconds only when present.
#include "server/import_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace veltrano {
namespace {

// Builds a time point from local calendar fields; tm_isdst = -1 lets mktime choose daylight
// saving, so the result matches the local time that format_import_time writes.
std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute,
                                                 int second, int micros) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
         std::chrono::microseconds(micros);
}

// Whole seconds print without a fraction, and any microseconds print as six digits: 1 µs gives
// .000001 and 120000 µs gives .120000.
TEST(ImportTime, SecondsAloneOrWithSixDigitsOfMicroseconds) {
  EXPECT_EQ("2025-03-01T14:05:09", format_import_time(local_time(2025, 3, 1, 14, 5, 9, 0)));
  EXPECT_EQ("2025-03-01T14:05:09.000001", format_import_time(local_time(2025, 3, 1, 14, 5, 9, 1)));
  EXPECT_EQ("2025-12-31T23:59:59.120000",
            format_import_time(local_time(2025, 12, 31, 23, 59, 59, 120000)));
  // Below a microsecond counts as none.
  EXPECT_EQ("2025-01-02T03:04:05",
            format_import_time(local_time(2025, 1, 2, 3, 4, 5, 0) + std::chrono::nanoseconds(999)));
}

}  // namespace
}  // namespace veltrano
