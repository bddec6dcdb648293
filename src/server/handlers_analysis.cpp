#include "server/handlers_analysis.h"

#include <exception>

#include "database/database.h"
#include "models/messages.h"
#include "server/log.h"
#include "server/year_list.h"

namespace veltrano {

namespace {

// A JSON member name must be text; a null key reads "null", as a JSON-dumping client
// would show it.
std::string member_name(const std::optional<std::string>& key) { return key.value_or("null"); }

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

json::Value dashboard_json(const std::optional<DashboardData>& data) {
  json::Value body = json::Value::object();
  if (!data) return body;
  std::visit([&](auto volume) { body["total_volume"] = volume; }, data->total_volume);
  body["einheit"] = data->einheit;
  body["unique_suppliers"] = data->unique_suppliers;
  body["best_price"] = data->best.price;
  body["best_price_supplier"] = optional_text(data->best.lieferant);
  body["best_price_date"] = optional_text(data->best.rechnungsdatum);
  body["latest_price"] = data->latest.price;
  body["latest_price_supplier"] = optional_text(data->latest.lieferant);
  body["latest_price_date"] = optional_text(data->latest.rechnungsdatum);
  json::Value chart = json::Value::object();
  for (const auto& series : data->chart_data) {
    json::Value& means = chart[member_name(series.lieferant)];
    if (means.is_null()) means = json::Value::object();
    for (const auto& [per, mean] : series.means) means[member_name(per)] = mean;
  }
  body["chart_data"] = std::move(chart);
  json::Value ranking = json::Value::array();
  for (const auto& entry : data->ranking) {
    json::Value latest = json::Value::object();
    latest["price"] = entry.price;
    latest["date"] = optional_text(entry.rechnungsdatum);
    ranking.push_back(json::Value::array({optional_text(entry.lieferant), std::move(latest)}));
  }
  body["ranking"] = std::move(ranking);
  return body;
}

void append_cell(std::string& out, const CellView& cell) {
  switch (cell.index()) {
    case 0:
      out.append("null");
      break;
    case 1:
      json::append_integer(out, std::get<std::int64_t>(cell));
      break;
    case 2:
      json::append_double(out, std::get<double>(cell));
      break;
    default:
      json::append_string(out, std::get<std::string_view>(cell));
  }
}

// Writes {"results": [...]} row by row as the store hands the rows out, so that even
// an answer over every stored article is held only once, as its text.
class ComparisonWriter {
 public:
  ComparisonWriter() { text_.append("{\"results\": ["); }

  ComparisonRowVisitor visitor() {
    return [this](const ComparisonRow& row) {
      text_.append(first_ ? "[" : ", [");
      first_ = false;
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) text_.append(", ");
        append_cell(text_, row[i]);
      }
      text_.push_back(']');
    };
  }

  std::string finish() && {
    text_.append("]}");
    return std::move(text_);
  }

 private:
  std::string text_;
  bool first_ = true;
};

}  // namespace

Answer get_dashboard(const Request& req, Database& db) {
  const std::string beschreibung_norm = req.query_text("beschreibung_norm").value_or("");
  const auto group_id = req.query_int("group_id");
  const auto years = split_years(req.query_text("years"));
  const std::string grouping_mode = req.query_text("grouping_mode").value_or("monthly");
  try {
    return Answer::json(
        dashboard_json(db.get_dashboard_data(beschreibung_norm, group_id, years, grouping_mode)));
  } catch (const std::exception& failure) {
    log::error(std::string(messages::kDashboardFailurePrefix) + failure.what());
    return Answer::detail(500, failure.what());
  }
}

Answer get_comparison(const Request& req, Database& db) {
  const std::string mode = req.query_text("mode").value_or("");
  const auto years = split_years(req.query_text("years"));
  ComparisonWriter writer;
  if (mode == "all") {
    db.query_articles_for_comparison_all(years, writer.visitor());
  } else if (mode == "beschreibung") {
    const auto beschreibung = req.query_text("beschreibung");
    if (!beschreibung || beschreibung->empty()) {
      return Answer::detail(400, messages::kBeschreibungMissing);
    }
    db.query_articles_for_comparison_by_beschreibung(*beschreibung, years, writer.visitor());
  } else if (mode == "group") {
    const auto group_id = req.query_int("group_id");
    if (!group_id) return Answer::detail(400, messages::kGroupIdMissing);
    db.query_articles_for_comparison_by_group(*group_id, years, writer.visitor());
  } else {
    return Answer::detail(400, messages::kInvalidMode);
  }
  return Answer::json_text(std::move(writer).finish());
}

Answer get_suppliers(const Request&, Database& db) { return Answer::json(db.get_suppliers()); }

Answer get_years(const Request&, Database& db) { return Answer::json(db.get_years()); }

}  // namespace veltrano
