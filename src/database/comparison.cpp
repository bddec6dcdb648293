// The price comparisons: one query each, rows handed out as SQLite returns them so
// that an answer over every stored article is written straight from the statement.
#include "database/database.h"
#include "database/sql_fragments.h"

namespace veltrano {

namespace {

ListCell cell_view(const Statement& statement, int index) {
  switch (statement.column_type(index)) {
    case ColumnType::kNull:
      return {};
    case ColumnType::kInteger:
      return statement.column_int(index);
    case ColumnType::kReal:
      return statement.column_double(index);
    default:
      return statement.column_text(index);
  }
}

// Runs the comparison query with the year filter and `condition` (fixed text with at
// most one placeholder, bound to `value`; empty for none).
void run_comparison(Session& session, std::string_view condition, const SqlValue& value,
                    const std::optional<std::vector<std::string>>& years,
                    const ComparisonRowVisitor& each_row) {
  std::string sql =
      "SELECT lieferant, rechnungsnummer, rechnungsdatum, beschreibung, menge, einheit, ";
  sql.append(kComputedNetPrice).append(" AS nettopreis FROM artikel");
  std::string where;
  SqlParams params;
  // Parameters in the order of their placeholders: the years first.
  if (append_year_filter(where, params, years) && !condition.empty()) where.append(" AND ");
  if (!condition.empty()) {
    where.append(condition);
    params.push_back(value);
  }
  if (!where.empty()) sql.append(" WHERE ").append(where);
  // The unary plus keeps SQLite from walking ix_artikel_rechnungsdatum for the order:
  // that visits the rows in date order, one random page read each, and is several
  // times slower than reading the table once and sorting what matched.
  sql.append(" ORDER BY +rechnungsdatum, id");

  Statement statement = session.prepare(sql);
  statement.bind_all(params);
  ComparisonRow row;
  while (statement.step()) {
    for (int i = 0; i < static_cast<int>(row.size()); ++i) row[i] = cell_view(statement, i);
    each_row(row);
  }
}

}  // namespace

std::int64_t Database::count_articles() {
  Session session = SessionLocal();
  return session.query_int("SELECT COUNT(*) FROM artikel").value_or(0);
}

void Database::query_articles_for_comparison_all(
    const std::optional<std::vector<std::string>>& years, const ComparisonRowVisitor& each_row) {
  Session session = SessionLocal();
  run_comparison(session, "", {}, years, each_row);
}

void Database::query_articles_for_comparison_by_beschreibung(
    const std::string& beschreibung_norm, const std::optional<std::vector<std::string>>& years,
    const ComparisonRowVisitor& each_row) {
  Session session = SessionLocal();
  run_comparison(session, "beschreibung_norm = ?", beschreibung_norm, years, each_row);
}

void Database::query_articles_for_comparison_by_group(
    std::int64_t group_id, const std::optional<std::vector<std::string>>& years,
    const ComparisonRowVisitor& each_row) {
  Session session = SessionLocal();
  run_comparison(session, "produktgruppe_id = ?", group_id, years, each_row);
}

}  // namespace veltrano
