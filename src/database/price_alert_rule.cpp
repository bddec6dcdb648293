/*
 * Decides when a net unit price counts as a rise and writes the alert text. The threshold is read
 * from the settings as a percent and turned into a fraction, which the caller then passes to the
 * reason function.
 */
#include "database/price_alert_rule.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "models/messages.h"
#include "text/decimal.h"

namespace veltrano {

namespace {

constexpr double kDefaultThresholdPct = 0.2;

// A whole-valued double as a decimal integer text, beyond the 64-bit range too.
std::string whole_number_text(double whole) {
  // Below 9.2e18 the value fits std::int64_t exactly. Larger values print through %.0f, and 400
  // bytes hold the 309 digits of the largest double.
  if (std::fabs(whole) < 9.2e18) return std::to_string(static_cast<std::int64_t>(whole));
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", whole);
  return buffer;
}

}  // namespace

double price_alert_threshold_pct(const json::Value& settings) {
  const auto it = settings.find("price_alert_threshold");
  if (it == settings.end()) return kDefaultThresholdPct;
  // A setting of 15 gives 0.15.
  if (it->is_number()) return it->get<double>() / 100.0;
  if (it->is_string()) {
    const auto value = parse_decimal(it->get_ref<const std::string&>());
    return value ? *value / 100.0 : kDefaultThresholdPct;
  }
  return kDefaultThresholdPct;
}

std::optional<std::string> price_alert_reason(double old_unit_net, double new_unit_net,
                                              double threshold_pct) {
  // Written as a negated comparison so that a NaN price gives no alert.
  if (!(new_unit_net > old_unit_net * (1.0 + threshold_pct))) return std::nullopt;
  const double increase_pct = (new_unit_net / old_unit_net - 1.0) * 100;
  if (!std::isfinite(increase_pct)) {
    throw std::overflow_error(std::string(messages::kPriceRiseTooLarge));
  }
  // Adding 0.0 turns the -0.0 of a small fall under a negative threshold into 0.
  const double truncated = std::trunc(increase_pct) + 0.0;
  return messages::price_rise(format_fixed(old_unit_net, 2), format_fixed(new_unit_net, 2),
                              whole_number_text(truncated));
}

}  // namespace veltrano
