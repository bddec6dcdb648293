// Path forms. The lexical form is computed from the text alone, for either platform's
// rules, so that a path stored by a Windows PC reads the same everywhere; ".." is kept
// because dropping it without looking at the file system would be wrong behind a link.
#include <string>
#include <vector>

#include "config/config.h"
#include "config/path_text.h"

namespace veltrano::config {

namespace {

bool is_separator(char ch, PathRules rules) {
  return ch == '/' || (rules == PathRules::kWindows && ch == '\\');
}

bool is_ascii_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The length of a Windows drive prefix such as "C:" at the start of `path`, else 0.
std::size_t drive_length(std::string_view path, PathRules rules) {
  if (rules == PathRules::kWindows && path.size() >= 2 && is_ascii_letter(path[0]) &&
      path[1] == ':') {
    return 2;
  }
  return 0;
}

}  // namespace

std::string lexical_normal_form(std::string_view path, PathRules rules) {
  const char separator = rules == PathRules::kWindows ? '\\' : '/';
  const std::size_t drive = drive_length(path, rules);
  std::string out(path.substr(0, drive));

  std::size_t pos = drive;
  std::size_t leading = 0;
  while (pos + leading < path.size() && is_separator(path[pos + leading], rules)) ++leading;
  // Exactly two leading separators mean a network path (or, on POSIX, a name whose meaning
  // the system defines), so they stay two; any other run is one root.
  if (leading == 2 && drive == 0) {
    out.append(2, separator);
  } else if (leading > 0) {
    out.push_back(separator);
  }
  pos += leading;
  const std::size_t prefix_length = out.size();

  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !is_separator(path[end], rules)) ++end;
    const std::string_view segment = path.substr(pos, end - pos);
    if (!segment.empty() && segment != ".") {
      if (out.size() > prefix_length) out.push_back(separator);
      out.append(segment);
    }
    pos = end + 1;
  }
  if (out.empty()) return ".";
  return out;
}

std::string join_path(std::string_view base, std::string_view name, PathRules rules) {
  std::string joined(base);
  // A separator is added only where none ends the base (else "/" would become the "//"
  // of a network name) and not after a bare drive: "C:" with "x" is "C:x".
  const bool needs_separator = !joined.empty() && !is_separator(joined.back(), rules) &&
                               drive_length(joined, rules) != joined.size();
  if (needs_separator) joined.push_back(rules == PathRules::kWindows ? '\\' : '/');
  joined.append(name);
  return lexical_normal_form(joined, rules);
}

std::string _normalize_path(const std::string& path) {
  return to_text(std::filesystem::weakly_canonical(std::filesystem::absolute(to_path(path))));
}

}  // namespace veltrano::config
