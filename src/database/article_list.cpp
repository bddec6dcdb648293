// The article list: one read query over artikel and its group, stepped through once.
//
// Values are handed out as SQLite stores them (an integral quantity stays an integer),
// the empty-text substitutions and both computed prices happen in the query, and the
// prices are rounded there by SQLite's ROUND so that they match every other query of
// the store. Only whitelisted sort expressions are spliced into the statement; every
// filter value is a bound parameter.
#include <stdexcept>
#include <string>
#include <string_view>

#include "database/database.h"
#include "database/sql_fragments.h"
#include "text/compensated_sum.h"
#include "text/decimal.h"

namespace veltrano {

namespace {

// The line total: the unrounded net price times the quantity, rounded once.
const std::string kLineTotal = "ROUND(" + std::string(kNetPriceProduct) + " * menge, 3)";

std::string article_list_select() {
  std::string sql = R"sql(
SELECT artikel.id, lieferant, rechnungsnummer, rechnungsdatum,
       COALESCE(lieferscheinnummer, ''), COALESCE(lieferscheindatum, ''),
       COALESCE(artikelkodex, ''), beschreibung, COALESCE(produktgruppe.name, ''),
       menge, einheit, listenpreis, skonto1, skonto2, skonto3, )sql";
  sql.append(kComputedNetPrice).append(", ").append(kLineTotal);
  sql.append(R"sql(
FROM artikel LEFT JOIN produktgruppe ON produktgruppe.id = artikel.produktgruppe_id)sql");
  return sql;
}

struct SortKey {
  std::string_view key;
  std::string_view expression;
};

// The delivery-note columns and the article code sort as stored (a null before an empty
// text, though both show as ""); the group and the two prices sort by the listed value.
const SortKey kSortKeys[] = {
    {"lieferant", "lieferant"},
    {"rechnungsnummer", "rechnungsnummer"},
    {"rechnungsdatum", "rechnungsdatum"},
    {"lieferscheinnummer", "lieferscheinnummer"},
    {"lieferscheindatum", "lieferscheindatum"},
    {"artikelkodex", "artikelkodex"},
    {"beschreibung", "beschreibung"},
    {"produktgruppe", "COALESCE(produktgruppe.name, '')"},
    {"menge", "menge"},
    {"einheit", "einheit"},
    {"listenpreis", "listenpreis"},
    {"skonto1", "skonto1"},
    {"skonto2", "skonto2"},
    {"skonto3", "skonto3"},
    {"nettopreis", kComputedNetPrice},
    {"gesamtpreis", kLineTotal},
};

const SortKey* find_sort_key(const std::optional<std::string>& sort_by) {
  if (!sort_by) return nullptr;
  for (const auto& key : kSortKeys) {
    if (key.key == *sort_by) return &key;
  }
  return nullptr;
}

void append_condition(std::string& sql, bool& first, std::string_view condition) {
  sql.append(first ? "\nWHERE " : " AND ").append(condition);
  first = false;
}

// A listed value as a summand: null counts as 0.0. A NUMERIC column holds a text only
// when it was not a number; an empty text counts as 0.0, another non-number is a fault
// of the stored data and fails the request rather than being summed as zero.
double summand(const Statement& statement, int column) {
  switch (statement.column_type(column)) {
    case ColumnType::kNull:
      return 0.0;
    case ColumnType::kInteger:
      return static_cast<double>(statement.column_int(column));
    case ColumnType::kReal:
      return statement.column_double(column);
    default:
      break;
  }
  const std::string_view text = statement.column_text(column);
  if (text.empty()) return 0.0;
  if (const auto number = parse_decimal(text)) return *number;
  throw std::runtime_error("Artikelliste: kein Zahlenwert in Spalte " +
                           std::string(kArticleListMembers[static_cast<std::size_t>(column)]) +
                           ": " + std::string(text));
}

ListCell cell(const Statement& statement, int column) {
  switch (statement.column_type(column)) {
    case ColumnType::kNull:
      return {};
    case ColumnType::kInteger:
      return statement.column_int(column);
    case ColumnType::kReal:
      return statement.column_double(column);
    default:
      return statement.column_text(column);
  }
}

}  // namespace

ArticleListTotals Database::query_articles(
    const ArticleListQuery& query, const std::function<void(const ArticleListRowView&)>& on_row,
    std::size_t row_limit) {
  static const std::string select = article_list_select();
  std::string sql = select;
  SqlParams params;
  bool first = true;
  if (query.supplier && !query.supplier->empty()) {
    append_condition(sql, first, "lieferant = ?");
    params.emplace_back(*query.supplier);
  }
  std::string year_condition;
  if (append_year_filter(year_condition, params, query.years)) {
    append_condition(sql, first, year_condition);
  }
  if (query.search_text && !query.search_text->empty()) {
    // LIKE without an escape character: "%" and "_" in the search text stay wildcards.
    append_condition(sql, first,
                     "strip_accents(LOWER(beschreibung)) LIKE "
                     "'%' || strip_accents(LOWER(?)) || '%'");
    params.emplace_back(*query.search_text);
  }
  if (query.productgroup_id) {
    append_condition(sql, first, "artikel.produktgruppe_id = ?");
    params.emplace_back(*query.productgroup_id);
  }
  if (const SortKey* key = find_sort_key(query.sort_by)) {
    sql.append("\nORDER BY ").append(key->expression).append(query.descending ? " DESC" : "");
  }

  CompensatedSum sum_menge;
  CompensatedSum sum_gesamt;
  Session session = SessionLocal();
  Statement statement = session.prepare(sql);
  statement.bind_all(params);
  constexpr int kMenge = static_cast<int>(kMengeMember);
  constexpr int kGesamt = static_cast<int>(kGesamtpreisMember);
  ArticleListRowView row;
  while (statement.step()) {
    if (static_cast<std::size_t>(sum_menge.count()) < row_limit) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = cell(statement, static_cast<int>(i));
      on_row(row);
    }
    sum_menge.add(summand(statement, kMenge));
    sum_gesamt.add(summand(statement, kGesamt));
  }
  return {sum_menge.count(), sum_menge.value_if_any(), sum_gesamt.value_if_any()};
}

}  // namespace veltrano
