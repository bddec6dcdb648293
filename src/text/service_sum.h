// Sums of values that may be integers or reals, as the dashboard adds its quantities:
// - values are added in the order they come;
// - while every value is an integer the sum is exact and stays an integer;
// - from the first real value on, the sum is a double: the integer sum so far and every
//   later value, integers included, go through the compensated summation of
//   compensated_sum.h;
// - a sum over no values is the integer 0.
// An integer sum that would leave the 64-bit range goes on as a double instead of
// wrapping around.
#pragma once

#include <cstdint>
#include <variant>

#include "text/compensated_sum.h"

namespace veltrano {

// An exact integer or a double.
using SumValue = std::variant<std::int64_t, double>;

class ServiceSum {
 public:
  void add(std::int64_t x);
  void add(double x);

  // The sum so far by the rule above.
  SumValue value() const;
  // The same as a double.
  double as_double() const;

 private:
  void switch_to_reals();

  bool integral_ = true;
  std::int64_t integer_ = 0;
  CompensatedSum real_;
};

}  // namespace veltrano
