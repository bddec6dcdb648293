/*
 * Splits each route template once, at construction, and matches request paths against the
 * templates segment by segment. match() scans the routes in table order. A route with the right
 * method returns at once with its captures. A template match under another method only marks the
 * result as kOtherMethod, so the result stays kNoPath when no template matched at all.
 */
#include "server/router.h"

namespace veltrano {

namespace {

// "/api/groups/5" -> {"api", "groups", "5"}; "/" -> {""}. Empty segments are kept so
// that "/api//groups" does not match "/api/groups".
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  // Only one leading slash is dropped, so "//a" yields {"", "a"}.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // At the last segment slash is npos, so the length npos - start runs past the end and substr
    // takes the rest of the text.
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

bool is_capture(std::string_view segment) {
  // At least one character is needed between the braces, so "{}" is treated as a literal segment.
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

Router::Router(std::span<const Route> routes) {
  for (const auto& route : routes) routes_.push_back({&route, split_path(route.path)});
}

bool Router::match_segments(const Compiled& compiled, const std::vector<std::string_view>& path,
                            RouteMatch* match) {
  // The segment counts must agree, so "/api/groups" never matches a template like
  // "/api/groups/{group_id}".
  if (compiled.segments.size() != path.size()) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto& segment = compiled.segments[i];
    if (is_capture(segment)) {
      if (path[i].empty()) return false;
    } else if (segment != path[i]) {
      return false;
    }
  }
  // Captures are collected only after the whole template has matched, so a route that fails leaves
  // no partial captures in the result.
  if (match != nullptr) {
    for (std::size_t i = 0; i < path.size(); ++i) {
      const auto& segment = compiled.segments[i];
      if (is_capture(segment)) {
        // The capture name, without its braces, is a view into the route's path template, while
        // the matched segment is copied into a std::string.
        match->captures.emplace_back(segment.substr(1, segment.size() - 2), std::string(path[i]));
      }
    }
  }
  return true;
}

RouteMatch Router::match(Method method, std::string_view path) const {
  const auto segments = split_path(path);
  RouteMatch result;
  for (const auto& compiled : routes_) {
    if (compiled.route->method != method) {
      // Later routes are still scanned after this mark, so a full match further down overrides
      // kOtherMethod.
      if (match_segments(compiled, segments, nullptr)) result.kind = RouteMatch::Kind::kOtherMethod;
      continue;
    }
    if (match_segments(compiled, segments, &result)) {
      result.kind = RouteMatch::Kind::kFound;
      result.route = compiled.route;
      return result;
    }
  }
  return result;
}

}  // namespace veltrano
