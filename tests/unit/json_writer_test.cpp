/*
 * Checks the JSON writer's text output: the append_ helpers that add a double, an integer or an
 * escaped string to an existing std::string, and the compact and indented renderers of a Value
 * tree. Expected texts are compared whole, so any change to spacing, member order, escapes or
 * number form fails a test.
 */
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace veltrano::json {
namespace {

// Starts from an empty string so each case sees only what one append_double call adds.
std::string real(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

std::string text(std::string_view utf8) {
  std::string out;
  append_string(out, utf8);
  return out;
}

// Expected texts are Python's repr of the same doubles.
TEST(JsonWriterTest, RealsAreWrittenAsShortestRoundTripInPythonReprForm) {
  // The cases mark where the form switches: 1e15 is written out with a trailing ".0" but 1e16
  // becomes "1e+16", and 1e-4 stays "0.0001" while 1e-5 becomes "1e-05" with a two-digit exponent.
  // Non-finite values become bare words that are not JSON number syntax.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {9.0, "9.0"},
      {-9.0, "-9.0"},
      {1.174, "1.174"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.0 / 3.0, "0.6666666666666666"},
      {100.0, "100.0"},
      {4.35, "4.35"},
      {123.456, "123.456"},
      {12345678.9, "12345678.9"},
      {123456789012345.0, "123456789012345.0"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1e16, "1e+16"},
      {1e17, "1e+17"},
      {1e21, "1e+21"},
      {1e22, "1e+22"},
      {1.5e300, "1.5e+300"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.001, "0.001"},
      {1e-4, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e-5, "1e-05"},
      {1.2345e-5, "1.2345e-05"},
      {1e-7, "1e-07"},
      {-1e-7, "-1e-07"},
      {-123.456e-10, "-1.23456e-08"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(expected, real(value)) << "for " << expected;
  }
}

// Every finite double, whatever its bit pattern, must read back exactly and carry a point
// or an exponent so that readers take it as a real.
TEST(JsonWriterTest, RealsReadBackAsTheSameDouble) {
  // A fixed seed gives the same 20000 bit patterns on each run, so a failure reproduces.
  std::mt19937_64 bits(20250301);
  for (int i = 0; i < 20000; ++i) {
    // Raw 64-bit words reach subnormals, extreme exponents and both signs; patterns that decode to
    // infinity or NaN are skipped.
    const double value = std::bit_cast<double>(bits());
    if (!std::isfinite(value)) continue;
    const std::string written = real(value);
    EXPECT_EQ(value, std::strtod(written.c_str(), nullptr)) << written;
    // Without a point or an exponent, a value such as 100.0 would read back as an integer.
    EXPECT_NE(std::string::npos, written.find_first_of(".e")) << written;
  }
}

TEST(JsonWriterTest, TextsAreEscapedToPureAscii) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"plain / text ~", R"("plain / text ~")"},
      {"\"\\", R"("\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
      {"Grüße", R"("Gr\u00fc\u00dfe")"},
      {"C:\\Veltrano-Server\\data", R"("C:\\Veltrano-Server\\data")"},
      {"\u20ac\u00a0\u2028\ufeff", R"("\u20ac\u00a0\u2028\ufeff")"},
      {"\U0001F600x", R"("\ud83d\ude00x")"},
      {"\U0010FFFF", R"("\udbff\udfff")"},
      // Invalid bytes, a truncated sequence and an encoded surrogate each become U+FFFD
      // per byte that cannot start a character.
      {"a\xff"
       "b",
       R"("a\ufffdb")"},
      {"\xc3", R"("\ufffd")"},
      {"\xc3(", R"("\ufffd(")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(expected, text(input)) << "for " << expected;
  }
}

// The integer is the most negative long long, whose magnitude has no positive long long
// counterpart.
TEST(JsonWriterTest, BuildingBlocksAppendToWhatIsThere) {
  std::string out = "[";
  append_integer(out, -9223372036854775807LL - 1);
  out += ", ";
  append_double(out, 2.5);
  out += ", ";
  append_string(out, "x");
  EXPECT_EQ(R"([-9223372036854775808, 2.5, "x")", out);
}

TEST(JsonWriterTest, CompactFormKeepsMemberOrderAndSpacing) {
  // Members keep insertion order ("z" before "a"), with ", " between items and ": " after keys; 1
  // and 2.0 stay distinct and uint64 max is printed in full.
  Value value = Value::object();
  value["z"] = 1;
  value["a"] = Value::array({1, 2.0, "x", nullptr, true, false});
  value["empty_object"] = Value::object();
  value["empty_array"] = Value::array();
  value["nested"] = {{"k", {{"deep", Value::array({Value::object()})}}}};
  value["big"] = std::numeric_limits<std::uint64_t>::max();
  value["neg"] = -5;
  EXPECT_EQ(R"({"z": 1, "a": [1, 2.0, "x", null, true, false], "empty_object": {}, )"
            R"("empty_array": [], "nested": {"k": {"deep": [{}]}}, "big": 18446744073709551615, )"
            R"("neg": -5})",
            render_compact(value));
  EXPECT_EQ("{}", render_compact(Value::object()));
  EXPECT_EQ("[]", render_compact(Value::array()));
  EXPECT_EQ(R"("\u00e4")", render_compact("ä"));
  EXPECT_EQ("null", render_compact(nullptr));
}

// Each level indents two more spaces, empty containers stay as {} and [], and the given line break
// is used between lines but not after the last brace.
TEST(JsonWriterTest, IndentedFormPutsEveryMemberAndElementOnItsOwnLine) {
  Value value = Value::object();
  value["base_path"] = "C:\\data";
  value["column_widths"] = Value::object();
  value["window_size"] = Value::array({1100, 600});
  value["nested"] = {{"a", Value::array({Value::array(), {{"b", 1.5}}})}, {"c", nullptr}};
  value["last"] = false;
  const std::string expected =
      "{\n"
      "  \"base_path\": \"C:\\\\data\",\n"
      "  \"column_widths\": {},\n"
      "  \"window_size\": [\n"
      "    1100,\n"
      "    600\n"
      "  ],\n"
      "  \"nested\": {\n"
      "    \"a\": [\n"
      "      [],\n"
      "      {\n"
      "        \"b\": 1.5\n"
      "      }\n"
      "    ],\n"
      "    \"c\": null\n"
      "  },\n"
      "  \"last\": false\n"
      "}";
  EXPECT_EQ(expected, render_indented(value, "\n"));

  std::string crlf;
  // Inserts a carriage return before each newline, so the CRLF rendering must match the LF one
  // line for line.
  for (const char ch : expected) {
    if (ch == '\n') crlf.push_back('\r');
    crlf.push_back(ch);
  }
  EXPECT_EQ(crlf, render_indented(value, "\r\n"));
}

TEST(JsonWriterTest, IndentedFormOfEmptyAndScalarTopValues) {
  EXPECT_EQ("{}", render_indented(Value::object(), "\n"));
  EXPECT_EQ("[]", render_indented(Value::array(), "\n"));
  EXPECT_EQ("[\n  1\n]", render_indented(Value::array({1}), "\n"));
  EXPECT_EQ("3.0", render_indented(3.0, "\n"));
}

}  // namespace
}  // namespace veltrano::json
