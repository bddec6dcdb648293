// The price series of one article (by its description as imported) and the date of
// its first invoice. The caller names the period by one of two fixed expressions;
// only our own copies of those two texts are ever spliced into the query.
#include "database/database.h"
#include "database/sql_fragments.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

constexpr std::string_view kYearly = "substr(rechnungsdatum,1,4)";
constexpr std::string_view kMonthly = "substr(rechnungsdatum,1,7)";

}  // namespace

std::optional<std::string> Database::get_min_rechnungsdatum_for_beschreibung(
    const std::string& beschreibung) {
  Session session = SessionLocal();
  Statement statement =
      session.prepare("SELECT MIN(rechnungsdatum) FROM artikel WHERE beschreibung = ?");
  statement.bind(1, beschreibung);
  if (!statement.step()) return std::nullopt;
  return statement.column_optional_text(0);
}

std::vector<PriceSeriesEntry> Database::get_avg_price_series_for_beschreibung(
    const std::string& beschreibung, std::string_view per_expr,
    const std::optional<std::vector<std::string>>& years) {
  const std::string_view period = trim_white_space(per_expr) == kMonthly ? kMonthly : kYearly;
  std::string sql = "SELECT ";
  sql.append(period).append(" AS per, ROUND(AVG(").append(kNetPriceProduct);
  sql.append("), 3) AS preis FROM artikel WHERE beschreibung = ?");
  SqlParams params{beschreibung};
  std::string year_filter;
  if (append_year_filter(year_filter, params, years)) sql.append(" AND ").append(year_filter);
  sql.append(" GROUP BY per ORDER BY per");

  Session session = SessionLocal();
  Statement statement = session.prepare(sql);
  statement.bind_all(params);
  std::vector<PriceSeriesEntry> series;
  while (statement.step()) {
    PriceSeriesEntry& entry = series.emplace_back();
    entry.per = statement.column_optional_text(0);
    if (!statement.is_null(1)) entry.preis = statement.column_double(1);
  }
  return series;
}

}  // namespace veltrano
