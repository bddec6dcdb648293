/*
 * Copies the integers of one request body member into a vector, in the order sent and keeping
 * repeats.
 */
#include "server/body_ids.h"

namespace veltrano {

std::vector<std::int64_t> body_id_list(const Request& req, std::string_view member) {
  std::vector<std::int64_t> ids;
  const auto it = req.body().find(member);
  // A missing member, or one that is not an array such as null, gives the empty list.
  if (it == req.body().end() || !it->is_array()) return ids;
  ids.reserve(it->size());
  for (const auto& element : *it) ids.push_back(element.get<std::int64_t>());
  return ids;
}

}  // namespace veltrano
