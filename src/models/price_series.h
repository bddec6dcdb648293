// One entry of the average-price series of an article.
#pragma once

#include <optional>
#include <string>

namespace veltrano {

struct PriceSeriesEntry {
  std::optional<std::string> per;  // year or year-month; null for articles without a date
  std::optional<double> preis;     // mean net price rounded to 3 places; null without a price

  bool operator==(const PriceSeriesEntry&) const = default;
};

}  // namespace veltrano
