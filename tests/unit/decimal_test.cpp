/*
 * Tests the text helpers. parse_decimal accepts signed decimals with an optional fraction, an
 * optional exponent and surrounding Unicode white space, and refuses all other text.
 * round_half_even rounds the stored binary value, format_fixed writes a fixed number of decimals,
 * and trim_white_space trims only white-space characters and stops at invalid bytes.
 */
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "text/white_space.h"

namespace veltrano {
namespace {

TEST(ParseDecimal, AcceptsTheDecimalGrammar) {
  // Each accepted text is paired with the exact double expected; EXPECT_EQ compares exactly, so
  // the parse must land on the same double as the literal.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.50", 12.5}, {"  7 ", 7.0}, {"+3", 3.0},     {"-0.5", -0.5},  {".5", 0.5},
      {"5.", 5.0},     {"1e3", 1000}, {"1.5E-2", 0.015}, {"\u00a012\u3000", 12.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_decimal(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(c.value, *parsed);
  }
}

TEST(ParseDecimal, RefusesEverythingElse) {
  // Comma decimals, digit grouping, hex, inf and nan, a lone sign or dot, a dangling exponent and
  // inner spaces all give nullopt rather than a partial parse.
  for (const char* text : {"", " ", "12,50", "1.234.56", "EUR 5", "1e", "e5", ".", "+", "inf",
                           "nan", "1_000", "0x10", "5 5", "--1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(std::nullopt, parse_decimal(text));
  }
}

TEST(RoundHalfEven, RoundsTheExactBinaryValue) {
  EXPECT_EQ(0.0312, round_half_even(0.03125, 4));  // an exact tie goes to the even digit
  EXPECT_EQ(3.3333, round_half_even(10.0 / 3.0, 4));
  EXPECT_EQ(2.67, round_half_even(2.675, 2));  // 2.675 is stored as 2.67499999...
  EXPECT_TRUE(std::isinf(round_half_even(INFINITY, 4)));
}

TEST(FormatFixed, WritesTwoDecimals) {
  EXPECT_EQ("10.00", format_fixed(10.0, 2));
  EXPECT_EQ("12.01", format_fixed(12.01, 2));
  EXPECT_EQ("-9.00", format_fixed(-9.0, 2));
  // 0.125 is an exact binary tie, and the expected 0.12 keeps the even digit.
  EXPECT_EQ("0.12", format_fixed(0.125, 2));
}

TEST(TrimWhiteSpace, UsesTheTwentyNineCharacters) {
  EXPECT_EQ("a b", trim_white_space("\t\n a b\u00a0\u2028\u3000\x1c"));
  EXPECT_EQ("\u200bx\ufeff", trim_white_space(" \u200bx\ufeff "));  // not white space
  // U+0085 counts as white space, so text of white space only trims to the empty string.
  EXPECT_EQ("", trim_white_space(" \u0085 "));
  EXPECT_EQ("\xff", trim_white_space(" \xff "));  // invalid bytes stop the trimming
}

}  // namespace
}  // namespace veltrano
