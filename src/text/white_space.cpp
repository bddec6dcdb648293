/*
 * Tests code points against the fixed white-space set and trims that set from both ends of UTF-8
 * text.
 */
#include "text/white_space.h"

#include "text/utf8.h"

namespace veltrano {

bool is_white_space(char32_t c) {
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_white_space(utf8::decode(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  // Stopping at begin keeps the two scans apart, so text that is all white space gives an empty
  // view.
  while (end > begin) {
    std::size_t prev = end;
    if (!is_white_space(utf8::decode_backwards(s, prev))) break;
    end = prev;
  }
  return s.substr(begin, end - begin);
}

}  // namespace veltrano
