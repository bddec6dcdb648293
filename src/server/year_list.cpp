/*
 * Splits the years text at every comma and keeps empty pieces.
 */
#include "server/year_list.h"

namespace veltrano {

std::optional<std::vector<std::string>> split_years(const std::optional<std::string>& years) {
  if (!years || years->empty()) return std::nullopt;
  std::vector<std::string> list;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = years->find(',', start);
    // For the last piece comma is npos, and substr clamps the length npos - start to the rest of
    // the text.
    list.push_back(years->substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

}  // namespace veltrano
