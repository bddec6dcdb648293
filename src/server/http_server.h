// The HTTP server: the one place that knows the HTTP library. It routes requests by
// method and path template, runs the request check, calls the handler, maps failures
// per route, and applies the cross-origin rules to every answer: any origin with
// credentials (the Origin is echoed with "Vary: Origin", never "*"), and every
// preflight answered positively with the requested method and headers.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "server/http_types.h"

namespace veltrano {

class HttpServer {
 public:
  HttpServer(std::span<const Route> routes, Database& db);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; port 0 takes a free port. Returns the bound port.
  // Throws std::runtime_error when the address cannot be taken.
  int bind(const std::string& host, int port);

  // Accepts and serves connections until stop(). Requires bind().
  void serve();

  // Makes serve() return; safe from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs a request that already passed the check through its handler and the route's
// failure mapping. Exposed for tests of the mapping.
Answer run_handler(const Route& route, const Request& request, Database& db,
                   std::string_view what_for_log);

}  // namespace veltrano
