// The request check: turns what arrived over HTTP into a typed Request, or refuses
// it with a text that names the parameter and the problem (answered as 422).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/http_types.h"

namespace veltrano {

struct RawRequest {
  std::vector<std::pair<std::string_view, std::string>> path_captures;
  std::multimap<std::string, std::string> query;  // decoded; the last value of a name counts
  std::string body;
  std::optional<UploadedFile> upload;  // the part named by the route, when the form had it
  bool is_multipart = false;
};

// Fills `request` from `raw` per the route's declarations. Returns the refusal text,
// or nullopt when the request passes.
std::optional<std::string> check_request(const Route& route, const RawRequest& raw,
                                         Request& request);

// Boolean text: true/false, 1/0, yes/no, on/off, in any letter case.
std::optional<bool> parse_boolean_text(std::string_view text);

}  // namespace veltrano
