// Rows of the price comparison, handed out one at a time so that an answer over
// every stored article is written without holding the rows twice.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

namespace veltrano {

// One value as SQLite returns it. A text is a view into the current row and is valid
// only while the row is being handed out.
using CellView = std::variant<std::monostate, std::int64_t, double, std::string_view>;

// lieferant, rechnungsnummer, rechnungsdatum, beschreibung, menge, einheit and the
// computed net price (null when the list price or any discount is null).
using ComparisonRow = std::array<CellView, 7>;

using ComparisonRowVisitor = std::function<void(const ComparisonRow&)>;

}  // namespace veltrano
