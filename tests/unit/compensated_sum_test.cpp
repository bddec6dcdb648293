/*
 * Checks CompensatedSum against sums where plain left-to-right addition of doubles loses low-order
 * bits, and against empty and infinite inputs. Values go in through add() and come out through
 * value().
 */
#include "text/compensated_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrano {
namespace {

// Feeds the values in order into a fresh sum, so each case starts from an empty accumulator and
// sees the same order of additions.
double sum_of(const std::vector<double>& values) {
  CompensatedSum sum;
  for (const double v : values) sum.add(v);
  return sum.value();
}

TEST(CompensatedSum, RecoversWhatPlainAdditionLoses) {
  EXPECT_EQ(1.0, sum_of({1e100, 1.0, -1e100}));          // plain addition gives 0.0
  EXPECT_EQ(1.0, sum_of(std::vector<double>(10, 0.1)));  // plain: 0.9999999999999999
  EXPECT_EQ(2.0000000000000004, sum_of({1.0, 1e-16, 1e-16, 1e-16, 1e-16, 1.0}));
  EXPECT_EQ(8.215 + 27.0, sum_of({8.215, 27.0}));
}

TEST(CompensatedSum, EmptyAndNonFinite) {
  CompensatedSum none;
  EXPECT_FALSE(none.value_if_any().has_value());
  EXPECT_EQ(0, none.count());

  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(inf, sum_of({1.5, inf, 2.0}));  // the NaN compensation is left out
  EXPECT_EQ(-inf, sum_of({-inf, 1.0}));
  EXPECT_TRUE(std::isnan(sum_of({inf, -inf})));
}

}  // namespace
}  // namespace veltrano
