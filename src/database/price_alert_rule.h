// The price-alert rule of the insertion: when a line's net unit price counts as a
// rise over the previous price of the same article, and the text that says so.
// All arithmetic is in doubles, in the order written here, because the boundary cases
// (10.00 to 12.00 at 20 %) depend on it.
#pragma once

#include <optional>
#include <string>

#include "json/json_writer.h"

namespace veltrano {

// The threshold as a fraction from the settings record: `price_alert_threshold` / 100.0.
// A JSON number is taken as it is; a text is read as a decimal number text (white space
// around it allowed, no comma). A text that is no number, an absent key and a value of
// any other JSON type (true, false, null, a list, an object) give 0.2: the default
// rather than a failed import, as for a text that is no number.
double price_alert_threshold_pct(const json::Value& settings);

// The alert reason when `new_unit_net` > `old_unit_net` x (1.0 + `threshold_pct`),
// else nullopt. Requires `old_unit_net` > 0. The rise in percent is
// (new / old - 1.0) x 100, truncated toward zero: "Preis stieg von 10.00 € auf
// 12.01 € (+20%)". A rise that is not a finite number (a price near the largest
// double over a tiny old one) cannot be written and throws std::overflow_error.
std::optional<std::string> price_alert_reason(double old_unit_net, double new_unit_net,
                                              double threshold_pct);

}  // namespace veltrano
