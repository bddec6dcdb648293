// One entry of the price-alert list: an article row whose alert flag is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace veltrano {

struct PriceAlert {
  std::int64_t id = 0;
  std::optional<std::string> lieferant;
  std::optional<std::string> beschreibung;
  double nettopreis = 0.0;  // stored price rounded to 4 places; 0.0 for null or zero
  std::optional<std::string> reason;
};

}  // namespace veltrano
