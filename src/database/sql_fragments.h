// The SQL pieces that several store operations share. Only fixed text is spliced into
// statements; every value goes in as a bound parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.h"

namespace veltrano {

// listenpreis x (1 - skonto/100.0) for the three discounts, unrounded; null when any
// operand is null. The divisor is the real 100.0 so integer columns never truncate.
inline constexpr std::string_view kNetPriceProduct =
    "listenpreis * (1 - skonto1 / 100.0) * (1 - skonto2 / 100.0) * (1 - skonto3 / 100.0)";

// The computed net price: the product above rounded by SQLite to 3 places.
inline constexpr std::string_view kComputedNetPrice =
    "ROUND(listenpreis * (1 - skonto1 / 100.0) * (1 - skonto2 / 100.0) * "
    "(1 - skonto3 / 100.0), 3)";

// Appends "substr(<column>, 1, 4) IN (?, ?, ...)" for a present, non-empty year list
// and adds one parameter per element; returns false (appending nothing) otherwise.
bool append_year_filter(std::string& sql, SqlParams& params,
                        const std::optional<std::vector<std::string>>& years,
                        std::string_view column = "rechnungsdatum");

// A list of ids as one bound value: the JSON array text that
// "SELECT value FROM json_each(?)" reads back. One parameter whatever the list's
// length, so lists beyond SQLite's limit on bound parameters work.
SqlValue id_list_param(const std::vector<std::int64_t>& ids);

// "id IN (SELECT value FROM json_each(?))" for `column`.
std::string in_id_list(std::string_view column = "id");

}  // namespace veltrano
