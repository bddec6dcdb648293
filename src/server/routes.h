// The route table of the service, in registration order.
#pragma once

#include <span>

#include "server/http_types.h"

namespace veltrano {

std::span<const Route> service_routes();

}  // namespace veltrano
