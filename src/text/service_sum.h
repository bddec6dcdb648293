// Sums that the service forms itself (the volume and the chart means of the dashboard,
// the totals of the article list), so that every such sum follows one rule:
// - values are added in the order they come;
// - while every value is an integer the sum is exact and stays an integer;
// - from the first real value on, the sum is a double formed by Neumaier's compensated
//   summation (the integer sum so far is its starting value, and later integers are
//   added as doubles): for each x, t = s + x; the lost low part, (s - t) + x when
//   |s| >= |x| and (x - t) + s otherwise, is collected in c; then s = t. The result
//   is s + c when c is non-zero and finite, else s (so an infinite sum stays infinite
//   rather than turning into NaN);
// - a sum over no values is the integer 0.
// An integer sum that would leave the 64-bit range goes on as a double instead of
// wrapping around.
#pragma once

#include <cstdint>
#include <variant>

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
  void add_compensated(double x);

  bool integral_ = true;
  std::int64_t integer_ = 0;
  double s_ = 0.0;
  double c_ = 0.0;
};

}  // namespace veltrano
