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

void append_cell(std::string& out, const ListCell& cell) {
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
  // `row_bound`, when known, is the most rows that can come. Once the first rows show
  // how long a row is, the text is given room for all of them at once: growing an
  // answer of many megabytes step by step would copy it and touch fresh memory
  // several times over.
  explicit ComparisonWriter(std::optional<std::int64_t> row_bound = std::nullopt)
      : row_bound_(row_bound.value_or(0)) {
    text_.append("{\"results\": [");
  }

  ComparisonRowVisitor visitor() {
    return [this](const ComparisonRow& row) {
      if (++rows_ == kSampleRows && row_bound_ > rows_) {
        const std::size_t per_row = text_.size() / kSampleRows + 1;
        text_.reserve(per_row * static_cast<std::size_t>(row_bound_) / 8 * 9);
      }
      text_.append(rows_ == 1 ? "[" : ", [");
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
  static constexpr std::int64_t kSampleRows = 1000;

  std::string text_;
  std::int64_t row_bound_;
  std::int64_t rows_ = 0;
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
  // Mode "all" is the one whose answer can hold every stored article.
  ComparisonWriter writer(mode == "all" ? std::optional(db.count_articles()) : std::nullopt);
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
