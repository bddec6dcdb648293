// Rendering follows the text forms of Python's json module with ensure_ascii, because
// the desktop client and older data folders were written in that form: the real
// number digits are those of Python's float repr, non-finite reals are written as the
// bare words Infinity and NaN.
#include "json/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/utf8.h"

namespace veltrano::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// For every byte: 0 when it is written as itself, else the letter of its two-character
// escape, or 'u' for a \u escape. Bytes from 0x80 up start a UTF-8 sequence ('8').
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> table{};
  for (int b = 0; b < 0x20; ++b) table[b] = 'u';
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  table[0x7F] = 'u';
  for (int b = 0x80; b < 0x100; ++b) table[b] = '8';
  return table;
}

constexpr std::array<char, 256> kEscape = make_escape_table();

void append_u_escape(std::string& out, unsigned unit) {
  const char escape[6] = {'\\',
                          'u',
                          kHexDigits[(unit >> 12) & 0xF],
                          kHexDigits[(unit >> 8) & 0xF],
                          kHexDigits[(unit >> 4) & 0xF],
                          kHexDigits[unit & 0xF]};
  out.append(escape, sizeof escape);
}

void append_unsigned(std::string& out, unsigned long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The digits of `value` as Python's repr writes them: positional notation while the
// decimal exponent lies in [-4, 16), else d.ddde+XX with at least two exponent digits.
void append_finite_double(std::string& out, double value) {
  // The scientific form of to_chars gives the shortest round-trip digits: "-1.2345e-05".
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const char* p = buffer;
  const char* const end = result.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[20];
  int digit_count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[digit_count++] = *p;
  }
  ++p;  // 'e'
  int exponent = 0;
  std::from_chars(*p == '+' ? p + 1 : p, end, exponent);

  if (exponent < -4 || exponent >= 16) {
    out.push_back(digits[0]);
    if (digit_count > 1) {
      out.push_back('.');
      out.append(digits + 1, digit_count - 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out.push_back('0');
    append_unsigned(out, static_cast<unsigned>(magnitude));
    return;
  }
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, digit_count);
    return;
  }
  const int integer_digits = exponent + 1;
  if (digit_count <= integer_digits) {
    out.append(digits, digit_count);
    out.append(static_cast<std::size_t>(integer_digits - digit_count), '0');
    out.append(".0");
  } else {
    out.append(digits, integer_digits);
    out.push_back('.');
    out.append(digits + integer_digits, digit_count - integer_digits);
  }
}

void append_value(std::string& out, const Value& value, std::string_view newline, int depth);

// Containers share one shape; only the separators differ between the two forms. An
// empty `newline` selects the compact form.
template <typename Range, typename AppendElement>
void append_container(std::string& out, const Range& range, char open, char close,
                      std::string_view newline, int depth, AppendElement append_element) {
  out.push_back(open);
  if (range.begin() == range.end()) {
    out.push_back(close);
    return;
  }
  const bool indented = !newline.empty();
  bool first = true;
  for (const auto& element : range) {
    if (indented) {
      if (!first) out.push_back(',');
      out.append(newline);
      out.append(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    } else if (!first) {
      out.append(", ");
    }
    first = false;
    append_element(element);
  }
  if (indented) {
    out.append(newline);
    out.append(static_cast<std::size_t>(2 * depth), ' ');
  }
  out.push_back(close);
}

void append_value(std::string& out, const Value& value, std::string_view newline, int depth) {
  switch (value.type()) {
    case Value::value_t::object:
      append_container(out, value.items(), '{', '}', newline, depth, [&](const auto& member) {
        append_string(out, member.key());
        out.append(": ");
        append_value(out, member.value(), newline, depth + 1);
      });
      break;
    case Value::value_t::array:
      append_container(out, value, '[', ']', newline, depth, [&](const Value& element) {
        append_value(out, element, newline, depth + 1);
      });
      break;
    case Value::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      break;
    case Value::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      break;
    case Value::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      break;
    case Value::value_t::number_unsigned:
      append_unsigned(out, value.get<std::uint64_t>());
      break;
    case Value::value_t::number_float:
      append_double(out, value.get<double>());
      break;
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
      out.append("null");
      break;
  }
}

}  // namespace

std::string render_compact(const Value& value) {
  std::string out;
  out.reserve(64);
  append_value(out, value, {}, 0);
  return out;
}

std::string render_indented(const Value& value, std::string_view newline) {
  std::string out;
  out.reserve(256);
  append_value(out, value, newline, 0);
  return out;
}

void append_string(std::string& out, std::string_view utf8) {
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Copy the longest run of bytes that stand for themselves in one go.
    std::size_t run_end = pos;
    while (run_end < utf8.size() && kEscape[static_cast<unsigned char>(utf8[run_end])] == 0) {
      ++run_end;
    }
    out.append(utf8.data() + pos, run_end - pos);
    pos = run_end;
    if (pos == utf8.size()) break;

    const auto byte = static_cast<unsigned char>(utf8[pos]);
    const char kind = kEscape[byte];
    if (kind == 'u') {
      append_u_escape(out, byte);
      ++pos;
    } else if (kind != '8') {
      out.push_back('\\');
      out.push_back(kind);
      ++pos;
    } else {
      char32_t c = utf8::decode(utf8, pos);
      if (c == utf8::kInvalid) c = 0xFFFD;
      if (c > 0xFFFF) {
        c -= 0x10000;
        append_u_escape(out, 0xD800 + (c >> 10));
        append_u_escape(out, 0xDC00 + (c & 0x3FF));
      } else {
        append_u_escape(out, c);
      }
    }
  }
  out.push_back('"');
}

void append_double(std::string& out, double value) {
  if (std::isnan(value)) {
    out.append("NaN");
  } else if (std::isinf(value)) {
    out.append(value < 0 ? "-Infinity" : "Infinity");
  } else {
    append_finite_double(out, value);
  }
}

void append_integer(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace veltrano::json
