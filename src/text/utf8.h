// Minimal UTF-8 stepping used by the text helpers that must not pull in ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point starting at `pos` and advances `pos` past it. A malformed
// or truncated sequence yields kInvalid and advances by one byte.
char32_t decode(std::string_view s, std::size_t& pos);

// Decodes the code point that ends just before `end` and moves `end` to its start.
// A malformed sequence yields kInvalid and moves back by one byte.
char32_t decode_backwards(std::string_view s, std::size_t& end);

// Appends the UTF-8 form of `c` (a valid scalar value) to `out`.
void append(std::string& out, char32_t c);

// True when every byte is below 0x80.
bool is_ascii(std::string_view s);

}  // namespace veltrano::utf8
