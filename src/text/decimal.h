// Decimal number texts and decimal rounding of doubles.
//
// Amounts in invoices and in the settings file are decimal texts; prices are kept as
// doubles and rounded to a fixed number of places where a column's scale says so.
// Rounding always works on the exact binary value of the double, with exact ties
// going to the even digit (0.03125 to four places is 0.0312).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

// Reads `text` as a decimal floating-point number: optional sign, digits with at most
// one decimal point (at least one digit), optional exponent (e or E, optional sign,
// digits); white space (white_space.h) allowed around it. Returns nullopt for anything
// else: empty text, letters, a comma, two points, "inf" or "nan".
std::optional<double> parse_decimal(std::string_view text);

// Reads `text` as a whole number: optional sign and decimal digits, nothing around
// them, within 64 bits. Returns nullopt for anything else.
std::optional<std::int64_t> parse_integer(std::string_view text);

// `value` rounded to `places` decimal places (0..17): the double nearest to the decimal
// that is nearest to the exact value, ties to even. Non-finite values come back as they are.
double round_half_even(double value, int places);

// `value` in fixed notation with exactly `places` decimals, rounded as above
// ("10.00", "-9.00"). No thousands separators.
std::string format_fixed(double value, int places);

}  // namespace veltrano
