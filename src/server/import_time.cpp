/*
 * Formats a time point as local time to the second with strftime, and appends a six-digit
 * microsecond fraction only when that fraction is not zero.
 */
#include "server/import_time.h"

#include <cstdio>
#include <ctime>

namespace veltrano {

std::string format_import_time(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(when);
  // floor rounds toward negative infinity, so the remainder stays in 0..999999 even before the
  // epoch; for example, 14:05:09.12 gives 120000 and the suffix ".120000".
  const auto micros = duration_cast<microseconds>(when - seconds).count();
  const std::time_t t = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[48];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::string result(text, n);
  if (micros != 0) {
    char fraction[24];
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
    result += fraction;
  }
  return result;
}

}  // namespace veltrano
