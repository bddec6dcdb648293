// The "years" query parameter of the list and analysis routes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veltrano {

// Splits at every comma, trimming nothing ("2023,,2024" gives three elements, ","
// gives two empty ones). Absent or empty text gives no list.
std::optional<std::vector<std::string>> split_years(const std::optional<std::string>& years);

}  // namespace veltrano
