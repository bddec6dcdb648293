#include "text/compensated_sum.h"

#include <cmath>

namespace veltrano {

void CompensatedSum::add(double x) {
  const double t = sum_ + x;
  // The smaller addend is the one whose low-order digits the addition lost.
  if (std::fabs(sum_) >= std::fabs(x)) {
    compensation_ += (sum_ - t) + x;
  } else {
    compensation_ += (x - t) + sum_;
  }
  sum_ = t;
  ++count_;
}

double CompensatedSum::value() const {
  if (compensation_ != 0.0 && std::isfinite(compensation_)) return sum_ + compensation_;
  return sum_;
}

std::optional<double> CompensatedSum::value_if_any() const {
  if (count_ == 0) return std::nullopt;
  return value();
}

}  // namespace veltrano
