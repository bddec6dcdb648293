// Article upkeep: deletion with the release of file names, incomplete lines and the
// two single-article lookups.
//
// Numbers of the lookups are read "through the record type": rounded to the column's
// scale (2 places for quantity and discounts, 4 for prices) with ties to even on the
// exact stored double, and 0.0 for null. Id lists reach SQLite as one bound JSON array
// (sql_fragments.h), so a list may be longer than SQLite's limit on parameters.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "database/database.h"
#include "database/sql_fragments.h"
#include "text/decimal.h"

namespace veltrano {

namespace {

// File names go in as parameters of their own (exact bytes, no JSON round trip), in
// chunks well below SQLite's limit on parameters.
constexpr std::size_t kNamesPerStatement = 500;

std::string placeholders(std::size_t count) {
  std::string list = "(";
  for (std::size_t i = 0; i < count; ++i) list.append(i == 0 ? "?" : ", ?");
  list.push_back(')');
  return list;
}

// A NUMERIC column read through its record type; 0.0 for null or a value that rounds
// to zero. A text there is not a number (SQLite converted every numeric text on
// insert) and fails the read.
double record_number(const Statement& statement, int column, int places) {
  double value = 0.0;
  switch (statement.column_type(column)) {
    case ColumnType::kNull:
      return 0.0;
    case ColumnType::kInteger:
      value = static_cast<double>(statement.column_int(column));
      break;
    case ColumnType::kReal:
      value = statement.column_double(column);
      break;
    default:
      throw std::runtime_error("Kein Zahlenwert in einer Zahlenspalte: " +
                               std::string(statement.column_text(column)));
  }
  const double rounded = round_half_even(value, places);
  return rounded == 0.0 ? 0.0 : rounded;
}

}  // namespace

DeleteResult Database::delete_articles(const std::vector<std::int64_t>& artikel_ids) {
  const std::vector<std::int64_t> ids = _clean_article_ids(artikel_ids);
  if (ids.empty()) return {};
  _validate_existing_article_ids(ids);

  const SqlValue id_list = id_list_param(ids);
  Session session = SessionLocal();
  // The write lock comes first, so that the names read, the rows deleted and the
  // remaining-rows test all see one state of the file.
  session.begin_write();

  std::vector<std::string> names;
  {
    Statement select =
        session.prepare("SELECT DISTINCT filename FROM artikel WHERE " + in_id_list() +
                        " AND filename IS NOT NULL AND filename != ''");
    select.bind(1, id_list);
    while (select.step()) names.emplace_back(select.column_text(0));
  }

  DeleteResult result;
  result.deleted = session.execute("DELETE FROM artikel WHERE " + in_id_list(), {id_list});

  // filename has no index: one scan per chunk of names, not one per name.
  std::unordered_set<std::string> remaining;
  for (std::size_t start = 0; start < names.size(); start += kNamesPerStatement) {
    const std::size_t count = std::min(kNamesPerStatement, names.size() - start);
    Statement select = session.prepare("SELECT DISTINCT filename FROM artikel WHERE filename IN " +
                                       placeholders(count));
    for (std::size_t i = 0; i < count; ++i) {
      select.bind(static_cast<int>(i + 1), names[start + i]);
    }
    while (select.step()) remaining.emplace(select.column_text(0));
  }

  std::vector<std::string> freed;
  for (auto& name : names) {
    if (!remaining.contains(name)) freed.push_back(std::move(name));
  }
  for (std::size_t start = 0; start < freed.size(); start += kNamesPerStatement) {
    const std::size_t count = std::min(kNamesPerStatement, freed.size() - start);
    const SqlParams params(freed.begin() + static_cast<std::ptrdiff_t>(start),
                           freed.begin() + static_cast<std::ptrdiff_t>(start + count));
    session.execute("DELETE FROM processed_files WHERE filename IN " + placeholders(count), params);
  }
  result.freed_filenames = static_cast<std::int64_t>(freed.size());
  session.commit();
  return result;
}

std::vector<IncompleteLine> Database::get_null_articles() {
  std::vector<IncompleteLine> lines;
  Session session = SessionLocal();
  Statement select = session.prepare(R"sql(
    SELECT id, lieferant, beschreibung, menge, nettopreis, rechnungsdatum, rechnungsnummer
    FROM artikel
    WHERE menge = 0 OR menge IS NULL OR nettopreis = 0 OR nettopreis IS NULL)sql");
  while (select.step()) {
    IncompleteLine& line = lines.emplace_back();
    line.id = select.column_int(0);
    line.lieferant = select.column_optional_text(1);
    line.beschreibung = select.column_optional_text(2);
    line.menge = record_number(select, 3, 2);
    line.nettopreis = record_number(select, 4, 4);
    line.rechnungsdatum = select.column_optional_text(5);
    line.rechnungsnummer = select.column_optional_text(6);
  }
  return lines;
}

std::optional<ArticleBasicInfo> Database::get_article_basic_info(std::int64_t artikel_id) {
  Session session = SessionLocal();
  Statement select =
      session.prepare("SELECT produktgruppe_id, beschreibung, lieferant FROM artikel WHERE id = ?");
  select.bind(1, artikel_id);
  if (!select.step()) return std::nullopt;
  ArticleBasicInfo info;
  info.produktgruppe_id = select.column_optional_int(0);
  info.beschreibung = select.column_optional_text(1);
  info.lieferant = select.column_optional_text(2).value_or("");
  return info;
}

std::optional<ArticlePrices> Database::get_article_prices(std::int64_t artikel_id) {
  Session session = SessionLocal();
  Statement select = session.prepare(
      "SELECT listenpreis, skonto1, skonto2, skonto3, nettopreis FROM artikel WHERE id = ?");
  select.bind(1, artikel_id);
  if (!select.step()) return std::nullopt;
  return ArticlePrices{record_number(select, 0, 4), record_number(select, 1, 2),
                       record_number(select, 2, 2), record_number(select, 3, 2),
                       record_number(select, 4, 4)};
}

}  // namespace veltrano
