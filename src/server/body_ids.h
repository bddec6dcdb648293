// Id lists of request bodies (artikel_ids, blacklist_ids).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/http_types.h"

namespace veltrano {

// The integers of a body member that the frame has checked as a list of integers, in
// the order sent, repetitions kept. An absent or null member gives the empty list.
std::vector<std::int64_t> body_id_list(const Request& req, std::string_view member);

}  // namespace veltrano
