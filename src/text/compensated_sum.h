// Sums of reals that the service adds itself (list totals, dashboard volumes).
//
// Values are added in the order given with Neumaier's compensated summation, so that a
// long column of prices does not drift with the rounding of each addition. The result
// rule follows the common reference form: the compensation is added back only when it
// is non-zero and finite, so an infinite or NaN running sum stays as it is.
#pragma once

#include <cstdint>
#include <optional>

namespace veltrano {

class CompensatedSum {
 public:
  void add(double x);

  // The sum of every added value; 0.0 when values were added that sum to zero.
  double value() const;

  // value(), or nullopt when nothing was added (shown as the integer 0).
  std::optional<double> value_if_any() const;

  std::int64_t count() const { return count_; }

 private:
  double sum_ = 0.0;
  double compensation_ = 0.0;
  std::int64_t count_ = 0;
};

}  // namespace veltrano
