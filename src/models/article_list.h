// The records of the article list: its filter, one listed row and the totals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrano {

// A listed value as SQLite hands it out: null, integer, real or text. The list shows
// values exactly as stored, so a quantity stored as 3 stays the integer 3 and 2.5 a
// real. A text views SQLite's own buffer and is valid only while its row is visited.
using ListCell = std::variant<std::monostate, std::int64_t, double, std::string_view>;

// The members of an article list row, in answer order.
inline constexpr std::array<std::string_view, 17> kArticleListMembers = {"id",
                                                                         "lieferant",
                                                                         "rechnungsnummer",
                                                                         "rechnungsdatum",
                                                                         "lieferscheinnummer",
                                                                         "lieferscheindatum",
                                                                         "artikelkodex",
                                                                         "beschreibung",
                                                                         "produktgruppe",
                                                                         "menge",
                                                                         "einheit",
                                                                         "listenpreis",
                                                                         "skonto1",
                                                                         "skonto2",
                                                                         "skonto3",
                                                                         "nettopreis",
                                                                         "gesamtpreis"};

inline constexpr std::size_t kMengeMember = 9;
inline constexpr std::size_t kGesamtpreisMember = 16;

// At most this many rows are sent; count and sums still cover every matching row.
inline constexpr std::size_t kArticleListRowLimit = 5000;

// The filter and order of one list request. Empty texts and an empty year list mean
// "no condition"; a group id of 0 is a condition like any other.
struct ArticleListQuery {
  std::optional<std::string> search_text = {};
  std::optional<std::string> supplier = {};
  std::optional<std::vector<std::string>> years = {};
  std::optional<std::int64_t> productgroup_id = {};
  std::optional<std::string> sort_by = {};
  bool descending = false;
};

// One row of the list while the query steps through it, members in answer order.
using ArticleListRowView = std::array<ListCell, kArticleListMembers.size()>;

// The figures over every matching row, also those beyond the row limit.
struct ArticleListTotals {
  std::int64_t total_count = 0;
  // Compensated sums of "menge" and "gesamtpreis" in query order (null counts as 0.0);
  // nullopt when no row matched, which the answer shows as the integer 0.
  std::optional<double> sum_menge;
  std::optional<double> sum_gesamt;
};

}  // namespace veltrano
