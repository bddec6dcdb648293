#include "text/service_sum.h"

#include <cmath>

namespace veltrano {

void ServiceSum::add(std::int64_t x) {
  if (integral_) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(integer_, x, &sum)) {
      integer_ = sum;
      return;
    }
    integral_ = false;
    s_ = static_cast<double>(integer_);
  }
  add_compensated(static_cast<double>(x));
}

void ServiceSum::add(double x) {
  if (integral_) {
    integral_ = false;
    s_ = static_cast<double>(integer_);
  }
  add_compensated(x);
}

void ServiceSum::add_compensated(double x) {
  const double t = s_ + x;
  if (std::fabs(s_) >= std::fabs(x)) {
    c_ += (s_ - t) + x;
  } else {
    c_ += (x - t) + s_;
  }
  s_ = t;
}

SumValue ServiceSum::value() const {
  if (integral_) return integer_;
  return as_double();
}

double ServiceSum::as_double() const {
  if (integral_) return static_cast<double>(integer_);
  return c_ != 0.0 && std::isfinite(c_) ? s_ + c_ : s_;
}

}  // namespace veltrano
