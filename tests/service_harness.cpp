/*
 * Runs the service for tests and talks to it over HTTP. The constructor points the config at a
 * temporary folder, writes the optional settings there, opens the store at data/invoices.db, binds
 * a free loopback port, runs the startup event and then serves on a background thread; the
 * destructor stops serving and joins the thread. Each request method opens a new httplib client to
 * that port and turns the result into a Reply through to_reply, with request headers copied from a
 * multimap.
 */
#include "service_harness.h"

#include <httplib.h>

#include "config/config.h"

namespace veltrano::testing {

namespace {

Reply to_reply(const httplib::Result& result) {
  Reply reply;
  if (!result) return reply;  // status 0: no answer
  reply.status = result->status;
  reply.body = result->body;
  reply.content_type = result->get_header_value("Content-Type");
  // Every header is copied, and repeated names stay separate entries in the multimap.
  for (const auto& [name, value] : result->headers) reply.headers.emplace(name, value);
  return reply;
}

httplib::Headers to_headers(const std::multimap<std::string, std::string>& headers) {
  return httplib::Headers(headers.begin(), headers.end());
}

}  // namespace

// Returns the first value stored under the name, or "" when absent; the lookup is case-sensitive,
// so the name must be spelled as the server sent it.
std::string Reply::header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

ServiceHarness::ServiceHarness(const std::string& settings_json) {
  // The app folder is set before settings.json is written and before the Service is built, so the
  // service finds its settings in the temporary folder.
  config::set_app_dir(temp_.path());
  if (!settings_json.empty()) write_file(temp_.path() / "settings.json", settings_json);
  service_ = std::make_unique<Service>(
      std::make_unique<Database>((temp_.path() / "data" / "invoices.db").string()));
  // Port 0 lets the system choose a free port; startup_event runs before the serving thread
  // starts, so no request can arrive before it.
  port_ = service_->bind("127.0.0.1", 0);
  service_->startup_event();
  serving_ = std::thread([this] { service_->serve(); });
}

ServiceHarness::~ServiceHarness() {
  // stop comes first, otherwise join would wait on a serve call that never returns.
  service_->stop();
  serving_.join();
}

Reply ServiceHarness::get(const std::string& path_and_query,
                          const std::multimap<std::string, std::string>& headers) {
  httplib::Client client("127.0.0.1", port_);
  return to_reply(client.Get(path_and_query, to_headers(headers)));
}

Reply ServiceHarness::post(const std::string& path, const std::string& json_body) {
  httplib::Client client("127.0.0.1", port_);
  return to_reply(client.Post(path, json_body, "application/json"));
}

Reply ServiceHarness::del(const std::string& path, const std::string& json_body) {
  httplib::Client client("127.0.0.1", port_);
  return to_reply(client.Delete(path, json_body, "application/json"));
}

Reply ServiceHarness::options(const std::string& path,
                              const std::multimap<std::string, std::string>& headers) {
  httplib::Client client("127.0.0.1", port_);
  return to_reply(client.Options(path, to_headers(headers)));
}

Reply ServiceHarness::upload(const std::string& path, const std::string& filename,
                             const std::string& content, const std::string& part) {
  httplib::Client client("127.0.0.1", port_);
  httplib::MultipartFormDataItems items = {{part, content, filename, "text/xml"}};
  return to_reply(client.Post(path, items));
}

}  // namespace veltrano::testing
