/*
 * Puts the routing table in front of the HTTP library: every method and path goes to one dispatch
 * function. It matches the route, collects the query, body and upload into a RawRequest, checks
 * that into a Request and runs the handler, turning exceptions into answers. CORS preflights are
 * answered before routing, and every answer to a request with an Origin gets CORS headers
 * afterwards. HttpServer owns the library server through Impl, and bind must come before serve.
 */
#include "server/http_server.h"

#include <httplib.h>

#include <stdexcept>

#include "models/failures.h"
#include "models/messages.h"
#include "server/http_full_read_server.h"
#include "server/log.h"
#include "server/request_check.h"
#include "server/router.h"

namespace veltrano {

namespace {

constexpr int kWorkerThreads = 64;
constexpr int kKeepAliveSeconds = 2;
constexpr int kKeepAliveMaxRequests = 100;
constexpr std::string_view kJson = "application/json";

std::optional<Method> method_of(const std::string& name) {
  // HEAD is matched as GET; methods not listed here have no routes.
  if (name == "GET" || name == "HEAD") return Method::kGet;
  if (name == "POST") return Method::kPost;
  if (name == "DELETE") return Method::kDelete;
  return std::nullopt;
}

void set_header_if_absent(httplib::Response& res, const char* name, const std::string& value) {
  // A header that is already set is not overwritten.
  if (!res.has_header(name)) res.set_header(name, value);
}

void add_cors_headers(const httplib::Request& req, httplib::Response& res) {
  if (!req.has_header("Origin")) return;
  // The request's Origin is echoed back, and Vary tells caches that the answer depends on it.
  set_header_if_absent(res, "Access-Control-Allow-Origin", req.get_header_value("Origin"));
  set_header_if_absent(res, "Access-Control-Allow-Credentials", "true");
  set_header_if_absent(res, "Vary", "Origin");
}

bool is_preflight(const httplib::Request& req) {
  // An OPTIONS request without both headers is not a preflight and goes on to dispatch, which
  // answers 405 for a known path and 404 otherwise.
  return req.method == "OPTIONS" && req.has_header("Origin") &&
         req.has_header("Access-Control-Request-Method");
}

void answer_preflight(const httplib::Request& req, httplib::Response& res) {
  res.status = 200;
  res.set_header("Access-Control-Allow-Origin", req.get_header_value("Origin"));
  res.set_header("Access-Control-Allow-Credentials", "true");
  res.set_header("Access-Control-Allow-Methods",
                 req.get_header_value("Access-Control-Request-Method"));
  if (req.has_header("Access-Control-Request-Headers")) {
    res.set_header("Access-Control-Allow-Headers",
                   req.get_header_value("Access-Control-Request-Headers"));
  }
  res.set_header("Access-Control-Max-Age", "600");
  res.set_header("Vary", "Origin");
  res.set_content("OK", "text/plain");
}

void send(httplib::Response& res, const Answer& answer) {
  res.status = answer.status;
  // Every answer goes out as application/json, whatever its body holds.
  res.set_content(answer.body, std::string(kJson));
}

}  // namespace

Answer run_handler(const Route& route, const Request& request, Database& db,
                   std::string_view what_for_log) {
  try {
    return route.handler(request, db);
  } catch (const Refusal& failure) {
    // Refusals and store failures become 400 with their own text only on routes mapped kAllTo400;
    // elsewhere they are logged and fall through to the generic 500 like any other exception.
    if (route.failures == FailureMap::kAllTo400) return Answer::detail(400, failure.what());
    log::error(std::string("Fehler bei ") + std::string(what_for_log) + ": " + failure.what());
  } catch (const DatabaseFailure& failure) {
    if (route.failures == FailureMap::kAllTo400) return Answer::detail(400, failure.what());
    log::error(std::string("Fehler bei ") + std::string(what_for_log) + ": " + failure.what());
  } catch (const std::exception& failure) {
    log::error(std::string("Fehler bei ") + std::string(what_for_log) + ": " + failure.what());
  } catch (...) {
    log::error(std::string("Unbekannter Fehler bei ") + std::string(what_for_log));
  }
  // This is reached only after a logged failure; the client sees the fixed internal-error text,
  // never the failure's own text.
  return Answer::detail(500, messages::kInternalError);
}

struct HttpServer::Impl {
  Impl(std::span<const Route> routes, Database& db) : router(routes), db(db) {}

  void dispatch(const httplib::Request& req, httplib::Response& res) {
    const auto method = method_of(req.method);
    const RouteMatch match = method ? router.match(*method, req.path) : RouteMatch{};
    if (match.kind != RouteMatch::Kind::kFound) {
      // A known method on a path that only other methods have, or an unmapped method such as PUT,
      // PATCH or OPTIONS on any path the router knows, answers 405; everything else answers 404.
      const bool other =
          match.kind == RouteMatch::Kind::kOtherMethod ||
          (!method && router.match(Method::kGet, req.path).kind != RouteMatch::Kind::kNoPath);
      send(res, other ? Answer::detail(405, messages::kMethodNotAllowed)
                      : Answer::detail(404, messages::kNoRoute));
      return;
    }

    RawRequest raw;
    raw.path_captures = match.captures;
    for (const auto& [name, value] : req.params) raw.query.emplace(name, value);
    raw.body = req.body;
    raw.is_multipart = req.is_multipart_form_data();
    const std::string part(match.route->body.upload_part);
    // Only upload routes take the file, and only from their configured part; a missing part leaves
    // raw.upload unset.
    if (match.route->body.kind == BodyKind::kUpload && req.has_file(part)) {
      const auto file = req.get_file_value(part);
      raw.upload = UploadedFile{file.filename, file.content};
    }

    Request request;
    // check_request fills request; a returned refusal text means 422, and the handler never runs.
    if (auto refusal = check_request(*match.route, raw, request)) {
      send(res, Answer::detail(422, *refusal));
      return;
    }
    send(res, run_handler(*match.route, request, db, req.method + " " + req.path));
  }

  Router router;
  Database& db;
  // Members are destroyed in reverse order, so server goes before the router and db that its
  // handlers use.
  FullReadServer server;
};

HttpServer::HttpServer(std::span<const Route> routes, Database& db)
    : impl_(std::make_unique<Impl>(routes, db)) {
  auto& server = impl_->server;
  // Without TCP_NODELAY small answers wait for the peer's delayed ACK (~40 ms each).
  server.set_tcp_nodelay(true);
  // Each accepted connection occupies a worker for its whole keep-alive loop, so at most 64
  // connections are served at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // Idle keep-alive clients hold a worker each; keep them short.
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(kKeepAliveMaxRequests);

  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!is_preflight(req)) return httplib::Server::HandlerResponse::Unhandled;
    answer_preflight(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_post_routing_handler(
      [](const httplib::Request& req, httplib::Response& res) { add_cors_headers(req, res); });

  // This captures the raw Impl pointer, which stays valid for every handler call because Impl owns
  // the server that makes those calls.
  const auto dispatch = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->dispatch(req, res);
  };
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Delete(".*", dispatch);
  // PUT, PATCH and OPTIONS are registered too, so that dispatch, not the library, answers them
  // with 404 or 405.
  server.Put(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Options(".*", dispatch);
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
  auto& server = impl_->server;
  const int bound =
      port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    throw std::runtime_error("Adresse " + host + ":" + std::to_string(port) +
                             " kann nicht belegt werden");
  }
  return bound;
}

// Blocks accepting connections until stop is called from another thread.
void HttpServer::serve() { impl_->server.listen_after_bind(); }

void HttpServer::stop() { impl_->server.stop(); }

}  // namespace veltrano
