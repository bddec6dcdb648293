// Our JSON text writer. Every JSON text the service writes (answers, the settings
// file, the marker file) comes from here, so the rendering rules live in one place:
// - texts are pure ASCII: \" \\ \b \t \n \f \r, other characters outside U+0020..U+007E
//   as \u with four lower-case hex digits, characters beyond U+FFFF as a surrogate
//   pair; the solidus is not escaped; bytes that are not valid UTF-8 are written as
//   \ufffd;
// - integers in decimal; reals in the shortest form that reads back as the same double,
//   always with a point or an exponent (9.0, 0.0001, 1e+16, 1e-05, 1.5e+300),
//   exponent form from 1e16 upwards and below 1e-4; Infinity, -Infinity and NaN for
//   non-finite reals;
// - members in the order of the value (ordered_json keeps insertion order).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace veltrano::json {

using Value = nlohmann::ordered_json;

// One line, ", " between elements and members, ": " after member names.
std::string render_compact(const Value& value);

// The file form: one member or element per line, two blanks of indentation per level,
// {} and [] for empty containers, `newline` between lines and none after the last.
std::string render_indented(const Value& value, std::string_view newline);

// Building blocks for writers that stream large answers without a Value tree; each
// appends one JSON value to `out` by the rules above (append_string with its quotation
// marks).
void append_string(std::string& out, std::string_view utf8);
void append_double(std::string& out, double value);
void append_integer(std::string& out, long long value);

}  // namespace veltrano::json
