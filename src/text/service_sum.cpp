#include "text/service_sum.h"

namespace veltrano {

void ServiceSum::switch_to_reals() {
  integral_ = false;
  // Adding to an empty compensated sum is exact, so the integer sum starts it as is.
  real_.add(static_cast<double>(integer_));
}

void ServiceSum::add(std::int64_t x) {
  if (integral_) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(integer_, x, &sum)) {
      integer_ = sum;
      return;
    }
    switch_to_reals();
  }
  real_.add(static_cast<double>(x));
}

void ServiceSum::add(double x) {
  if (integral_) switch_to_reals();
  real_.add(x);
}

SumValue ServiceSum::value() const {
  if (integral_) return integer_;
  return real_.value();
}

double ServiceSum::as_double() const {
  return integral_ ? static_cast<double>(integer_) : real_.value();
}

}  // namespace veltrano
