/*
 * Tests ServiceSum, which adds 64-bit integers exactly and switches to a compensated double sum
 * once a real appears or the integers overflow. value() returns the total as a SumValue holding
 * either kind. as_double gives the total as a double, which a caller can divide to get a mean.
 */
#include "text/service_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrano {
namespace {

using Value = std::variant<std::int64_t, double>;

SumValue sum_of(const std::vector<Value>& values) {
  ServiceSum sum;
  // std::visit sends each value to the add overload for its own type, so integers are not turned
  // into doubles before they are added.
  for (const Value& v : values) std::visit([&](auto x) { sum.add(x); }, v);
  return sum.value();
}

TEST(ServiceSum, IntegersAreExactAndRealsCompensated) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::vector<Value> values;
    SumValue expected;
  } cases[] = {
      {"nothing", {}, std::int64_t{0}},
      {"integers", {std::int64_t{2}, std::int64_t{-5}, std::int64_t{10}}, std::int64_t{7}},
      {"beyond doubles", {std::int64_t{1} << 53, std::int64_t{1}}, (std::int64_t{1} << 53) + 1},
      {"a whole real stays real", {std::int64_t{1}, 2.0}, 3.0},
      {"ten tenths", std::vector<Value>(10, 0.1), 1.0},  // plain addition: 0.9999999999999999
      {"cancellation", {1e100, 1.0, -1e100}, 1.0},
      // 2^53 + 1.5 exactly, rounded once at the end; plain addition loses both parts: 2^53.
      {"integers after reals", {0.5, std::int64_t{1} << 53, std::int64_t{1}}, 9007199254740994.0},
      {"overflow goes on as a double", {kMax, std::int64_t{1}}, 9223372036854775808.0},
      {"an infinite sum stays infinite", {1e308, 1e308}, inf},
  };
  // 2^53 + 1 cannot be held in a double, so its exact result proves the integer path. kMax + 1
  // yields 2^63 as a double instead of wrapping around.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, sum_of(c.values));
  }
}

TEST(ServiceSum, MeanOfThreePricesIsTheDoubleNearestToTheQuotient) {
  ServiceSum sum;
  for (const double price : {1.0, 2.0, 4.0}) sum.add(price);
  // The total 7.0 divided by 3 gives 2.3333333333333335, the double nearest to 7/3.
  EXPECT_EQ(2.3333333333333335, sum.as_double() / 3);
}

}  // namespace
}  // namespace veltrano
