// White space as this system understands it: exactly 29 code points, U+0009..U+000D,
// U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000. U+200B and U+FEFF are not white space. Invoices,
// settings and group names are trimmed by this one rule.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

bool is_white_space(char32_t c);

// Returns `utf8` without leading and trailing white space; a view into the argument.
// Bytes that are not valid UTF-8 are never white space and stop the trimming.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace veltrano
