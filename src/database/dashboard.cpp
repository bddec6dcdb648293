// The dashboard: one read query, then every figure from the fetched rows in memory.
//
// Rows are ordered by invoice date and then by id, so that among rows of one date the
// best price, the latest price and each supplier's latest entry never depend on the
// order in which SQLite happens to return them.
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "database/database.h"
#include "database/sql_fragments.h"
#include "models/messages.h"
#include "text/service_sum.h"

namespace veltrano {

namespace {

// The computed net price with each missing discount taken as 0; null only without a
// list price.
constexpr std::string_view kDashboardPrice =
    "ROUND(listenpreis * (1 - COALESCE(skonto1, 0) / 100.0) * (1 - COALESCE(skonto2, 0) / "
    "100.0) * (1 - COALESCE(skonto3, 0) / 100.0), 3)";

// The two period expressions; nothing else is ever spliced into the query.
constexpr std::string_view kDailyPeriod = "rechnungsdatum";
constexpr std::string_view kMonthlyPeriod = "substr(rechnungsdatum, 1, 7)";

struct DashboardRow {
  std::optional<std::string> lieferant;
  std::optional<std::string> rechnungsdatum;
  SqlValue menge;
  std::optional<double> nettopreis;
  std::optional<std::string> per;
  std::optional<std::string> einheit;
};

// Keys in the order of their first appearance; null is a key of its own.
class KeyOrder {
 public:
  // The position of `key`, which is appended at its first appearance.
  std::size_t index_of(const std::optional<std::string>& key) {
    if (!key) {
      if (!null_index_) {
        null_index_ = keys_.size();
        keys_.emplace_back();
      }
      return *null_index_;
    }
    const auto [it, inserted] = index_.try_emplace(*key, keys_.size());
    if (inserted) keys_.push_back(key);
    return it->second;
  }

  std::size_t size() const { return keys_.size(); }
  const std::optional<std::string>& key(std::size_t index) const { return keys_[index]; }

 private:
  std::vector<std::optional<std::string>> keys_;
  std::unordered_map<std::string, std::size_t> index_;
  std::optional<std::size_t> null_index_;
};

std::vector<DashboardRow> fetch_rows(Session& session, const std::string& beschreibung_norm,
                                     std::optional<std::int64_t> group_id,
                                     const std::optional<std::vector<std::string>>& years,
                                     std::string_view grouping_mode) {
  std::string sql = "SELECT lieferant, rechnungsdatum, menge, ";
  sql.append(kDashboardPrice).append(" AS nettopreis, ");
  sql.append(grouping_mode == "daily" ? kDailyPeriod : kMonthlyPeriod);
  sql.append(" AS per, einheit FROM artikel WHERE ");
  SqlParams params;
  if (append_year_filter(sql, params, years)) sql.append(" AND ");
  if (group_id) {
    sql.append("produktgruppe_id = ?");
    params.emplace_back(*group_id);
  } else {
    sql.append("beschreibung_norm = ?");
    params.emplace_back(beschreibung_norm);
  }
  // The unary plus keeps SQLite from walking ix_artikel_rechnungsdatum for the order:
  // that visits the rows in date order, one random page read each, and is several
  // times slower than reading the table once and sorting what matched.
  sql.append(" ORDER BY +rechnungsdatum, id");

  Statement statement = session.prepare(sql);
  statement.bind_all(params);
  std::vector<DashboardRow> rows;
  while (statement.step()) {
    DashboardRow& row = rows.emplace_back();
    row.lieferant = statement.column_optional_text(0);
    row.rechnungsdatum = statement.column_optional_text(1);
    row.menge = statement.column_value(2);
    if (!statement.is_null(3)) row.nettopreis = statement.column_double(3);
    row.per = statement.column_optional_text(4);
    row.einheit = statement.column_optional_text(5);
  }
  return rows;
}

DashboardPrice price_of(const DashboardRow& row) {
  return {row.lieferant, *row.nettopreis, row.rechnungsdatum};
}

}  // namespace

std::optional<DashboardData> Database::get_dashboard_data(
    const std::string& beschreibung_norm, std::optional<std::int64_t> group_id,
    const std::optional<std::vector<std::string>>& years, std::string_view grouping_mode) {
  std::vector<DashboardRow> rows;
  {
    Session session = SessionLocal();
    rows = fetch_rows(session, beschreibung_norm, group_id, years, grouping_mode);
  }
  if (rows.empty()) return std::nullopt;

  DashboardData data;
  ServiceSum volume;
  KeyOrder all_suppliers;
  // Over the priced rows only: suppliers in order of first appearance, and per
  // supplier its periods (with the sum and count of their prices) and latest price.
  KeyOrder suppliers;
  struct SupplierFigures {
    KeyOrder periods;
    std::vector<std::pair<ServiceSum, std::int64_t>> sums;
    const DashboardRow* latest = nullptr;
  };
  std::vector<SupplierFigures> figures;
  const DashboardRow* best = nullptr;
  const DashboardRow* latest = nullptr;

  for (const DashboardRow& row : rows) {
    if (const auto* integer = std::get_if<std::int64_t>(&row.menge)) {
      volume.add(*integer);
    } else if (const auto* real = std::get_if<double>(&row.menge)) {
      volume.add(*real);
    } else if (const auto* text = std::get_if<std::string>(&row.menge); text && !text->empty()) {
      // An empty text counts as no quantity, like null; any other text cannot be added.
      throw std::runtime_error(messages::quantity_not_a_number(*text));
    }
    all_suppliers.index_of(row.lieferant);

    if (!row.nettopreis) continue;
    const double price = *row.nettopreis;
    if (best == nullptr || price < *best->nettopreis) best = &row;
    latest = &row;

    const std::size_t supplier = suppliers.index_of(row.lieferant);
    if (supplier == figures.size()) figures.emplace_back();
    SupplierFigures& of_supplier = figures[supplier];
    const std::size_t period = of_supplier.periods.index_of(row.per);
    if (period == of_supplier.sums.size()) of_supplier.sums.emplace_back();
    of_supplier.sums[period].first.add(price);
    ++of_supplier.sums[period].second;
    of_supplier.latest = &row;
  }
  if (latest == nullptr) return std::nullopt;

  data.total_volume = volume.value();
  data.einheit = latest->einheit.value_or("");
  data.unique_suppliers = static_cast<std::int64_t>(all_suppliers.size());
  data.best = price_of(*best);
  data.latest = price_of(*latest);
  for (std::size_t s = 0; s < figures.size(); ++s) {
    DashboardChartSeries& series = data.chart_data.emplace_back();
    series.lieferant = suppliers.key(s);
    const SupplierFigures& of_supplier = figures[s];
    for (std::size_t p = 0; p < of_supplier.sums.size(); ++p) {
      const auto& [sum, count] = of_supplier.sums[p];
      series.means.emplace_back(of_supplier.periods.key(p),
                                sum.as_double() / static_cast<double>(count));
    }
    data.ranking.push_back(price_of(*of_supplier.latest));
  }
  std::stable_sort(
      data.ranking.begin(), data.ranking.end(),
      [](const DashboardPrice& a, const DashboardPrice& b) { return a.price < b.price; });
  return data;
}

}  // namespace veltrano
