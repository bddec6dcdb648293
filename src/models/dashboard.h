// The dashboard of one article or one product group: the figures that
// Database::get_dashboard_data computes from the matching articles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace veltrano {

// A priced article as the dashboard shows it: supplier, computed price, invoice date.
struct DashboardPrice {
  std::optional<std::string> lieferant;
  double price = 0.0;
  std::optional<std::string> rechnungsdatum;
};

// The mean prices of one supplier, one entry per period in order of first appearance
// (ascending, since rows come in date order). A null supplier or period is a key of
// its own.
struct DashboardChartSeries {
  std::optional<std::string> lieferant;
  std::vector<std::pair<std::optional<std::string>, double>> means;
};

struct DashboardData {
  std::variant<std::int64_t, double> total_volume = std::int64_t{0};
  std::string einheit;  // of the latest priced row; empty when that unit is null
  std::int64_t unique_suppliers = 0;
  DashboardPrice best;
  DashboardPrice latest;
  std::vector<DashboardChartSeries> chart_data;  // suppliers in order of first priced row
  std::vector<DashboardPrice> ranking;           // latest price per supplier, cheapest first
};

}  // namespace veltrano
