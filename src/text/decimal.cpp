#include "text/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/white_space.h"

namespace veltrano {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when `s` is exactly: [sign] digits [. digits] | [sign] . digits, then an
// optional exponent.
bool matches_decimal_grammar(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (!matches_decimal_grammar(s)) return std::nullopt;
  // from_chars takes no leading plus sign.
  if (s.front() == '+') s.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Overflow gives an infinity and underflow zero, as every decimal reader does.
    return std::strtod(std::string(s).c_str(), nullptr);
  }
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string format_fixed(double value, int places) {
  // glibc prints the exact binary value rounded to nearest, ties to even.
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

double round_half_even(double value, int places) {
  if (!std::isfinite(value)) return value;
  return std::strtod(format_fixed(value, places).c_str(), nullptr);
}

}  // namespace veltrano
