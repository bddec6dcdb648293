// The records of the article list: its filter, one listed row and the answer page.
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

// A value as SQLite handed it out: null, integer, real or text. The list shows values
// exactly as stored, so a quantity stored as 3 stays the integer 3 and 2.5 a real.
using ListValue = std::variant<std::monostate, std::int64_t, double, std::string>;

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

using ArticleListRow = std::array<ListValue, kArticleListMembers.size()>;

// One answer: the first rows in query order and the figures over all matching rows.
struct ArticleListPage {
  std::int64_t total_count = 0;
  // Compensated sums of "menge" and "gesamtpreis" (null counts as 0.0); nullopt when no
  // row matched, which the answer shows as the integer 0.
  std::optional<double> sum_menge;
  std::optional<double> sum_gesamt;
  std::vector<ArticleListRow> rows;
};

}  // namespace veltrano
