// The group overview: counts per group and the articles of one group, for one year.
//
// The year is a single text compared with the first four characters of the invoice
// date; it is not split at commas, so "2023,2024" matches no date.
#include <string>
#include <vector>

#include "database/database.h"
#include "database/sql_fragments.h"

namespace veltrano {

namespace {

// Appends " AND <year condition>" on `column` when a year is given: the shared year
// filter with the one year as its only element.
void append_year_condition(std::string& sql, SqlParams& params,
                           const std::optional<std::string>& year, std::string_view column) {
  if (!year || year->empty()) return;
  sql.append(" AND ");
  append_year_filter(sql, params, std::vector<std::string>{*year}, column);
}

}  // namespace

std::vector<GroupOverviewRow> Database::get_product_groups_overview(
    const std::optional<std::string>& year) {
  // The year belongs to the join, not to a WHERE: a group whose articles all fall
  // outside the year must still give a row, with zeros.
  std::string sql = R"sql(
    SELECT g.id, g.name, COUNT(a.id), COUNT(DISTINCT a.lieferant)
    FROM produktgruppe AS g
    LEFT JOIN artikel AS a ON a.produktgruppe_id = g.id)sql";
  SqlParams params;
  append_year_condition(sql, params, year, "a.rechnungsdatum");
  // Names have no collation of their own, so ORDER BY compares them as bytes.
  sql.append(" GROUP BY g.id, g.name ORDER BY g.name");

  Session session = SessionLocal();
  Statement select = session.prepare(sql);
  select.bind_all(params);
  std::vector<GroupOverviewRow> rows;
  while (select.step()) {
    rows.push_back({select.column_int(0), std::string(select.column_text(1)), select.column_int(2),
                    select.column_int(3)});
  }
  return rows;
}

std::vector<GroupArticleRow> Database::get_group_articles(std::int64_t group_id,
                                                          const std::optional<std::string>& year) {
  std::string sql = R"sql(
    SELECT id, lieferant, rechnungsnummer, rechnungsdatum, COALESCE(artikelkodex, ''),
           beschreibung, menge, einheit, )sql";
  sql.append(kComputedNetPrice).append(" FROM artikel WHERE produktgruppe_id = ?");
  SqlParams params{group_id};
  append_year_condition(sql, params, year, "rechnungsdatum");
  // The id keeps articles of one date in a fixed order.
  sql.append(" ORDER BY rechnungsdatum, id");

  Session session = SessionLocal();
  Statement select = session.prepare(sql);
  select.bind_all(params);
  std::vector<GroupArticleRow> rows;
  while (select.step()) {
    GroupArticleRow row;
    row.id = select.column_int(0);
    row.lieferant = select.column_optional_text(1);
    row.rechnungsnummer = select.column_optional_text(2);
    row.rechnungsdatum = select.column_optional_text(3);
    row.artikelkodex = std::string(select.column_text(4));
    row.beschreibung = select.column_optional_text(5);
    row.menge = select.column_value(6);
    row.einheit = select.column_optional_text(7);
    if (!select.is_null(8)) row.nettopreis = select.column_double(8);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace veltrano
