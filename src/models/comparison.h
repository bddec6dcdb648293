// Rows of the price comparison, handed out one at a time so that an answer over
// every stored article is written without holding the rows twice.
#pragma once

#include <array>
#include <functional>

#include "models/article_list.h"

namespace veltrano {

// lieferant, rechnungsnummer, rechnungsdatum, beschreibung, menge, einheit and the
// computed net price (null when the list price or any discount is null), each as SQLite
// hands it out (ListCell: texts are valid only while the row is handed out).
using ComparisonRow = std::array<ListCell, 7>;

using ComparisonRowVisitor = std::function<void(const ComparisonRow&)>;

}  // namespace veltrano
