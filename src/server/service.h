// The service: the HTTP server over the routes and the one store object, with the
// start-up hook. main() and the end-to-end tests start it the same way:
// bind, then run the start-up hook, then serve, so no request is served before
// the schema check is done.
#pragma once

#include <memory>
#include <string>

#include "database/database.h"
#include "server/http_server.h"

namespace veltrano {

class Service {
 public:
  explicit Service(std::unique_ptr<Database> db);

  Database& db() { return *db_; }

  // Binds host:port (port 0: a free one); returns the bound port.
  int bind(const std::string& host, int port) { return server_.bind(host, port); }

  // The start-up hook: the schema check and back-fill, then the start line in the log.
  void startup_event();

  void serve() { server_.serve(); }
  void stop() { server_.stop(); }

 private:
  std::unique_ptr<Database> db_;
  HttpServer server_;
};

}  // namespace veltrano
