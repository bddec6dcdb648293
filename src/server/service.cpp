/*
 * Builds the HTTP server over the route table and the owned store, and runs the start-up hook.
 */
#include "server/service.h"

#include "models/messages.h"
#include "server/log.h"
#include "server/routes.h"

namespace veltrano {

// db_ is declared before server_, so it is already set when *db_ reaches the server.
Service::Service(std::unique_ptr<Database> db)
    : db_(std::move(db)), server_(service_routes(), *db_) {}

void Service::startup_event() {
  db_->_ensure_schema();
  log::info(messages::kServerStarted);
}

}  // namespace veltrano
