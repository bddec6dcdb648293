// Matching of request paths against the route table's templates. A template segment
// in braces matches any one non-empty path segment; everything else matches exactly.
// The first route whose method and template match wins.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http_types.h"

namespace veltrano {

struct RouteMatch {
  enum class Kind { kFound, kNoPath, kOtherMethod } kind = Kind::kNoPath;
  const Route* route = nullptr;
  std::vector<std::pair<std::string_view, std::string>> captures;  // name -> segment
};

class Router {
 public:
  explicit Router(std::span<const Route> routes);

  RouteMatch match(Method method, std::string_view path) const;

 private:
  struct Compiled {
    const Route* route;
    std::vector<std::string_view> segments;  // "{name}" for a capture
  };
  static bool match_segments(const Compiled& compiled, const std::vector<std::string_view>& path,
                             RouteMatch* match);

  std::vector<Compiled> routes_;
};

}  // namespace veltrano
