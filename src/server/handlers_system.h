// Handlers of the service itself.
#pragma once

#include "server/http_types.h"

namespace veltrano {

// GET "/": the welcome message; does not touch the store.
Answer read_root(const Request& req, Database& db);

}  // namespace veltrano
