// A real service on 127.0.0.1 and a free port, with its settings folder and data
// folder in a temporary folder, and a small HTTP client for it. Used by the
// end-to-end tests and the benchmarks.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "json/json_writer.h"
#include "server/service.h"
#include "test_support.h"

namespace veltrano::testing {

struct Reply {
  int status = 0;
  std::string body;
  std::string content_type;
  std::multimap<std::string, std::string> headers;

  json::Value json() const { return json::Value::parse(body); }
  std::string header(const std::string& name) const;
};

class ServiceHarness {
 public:
  // Starts the service over <temp>/data/invoices.db. `settings_json` (when not empty)
  // is written as settings.json into the settings folder before the start.
  explicit ServiceHarness(const std::string& settings_json = "");
  ~ServiceHarness();

  Database& db() { return service_->db(); }
  int port() const { return port_; }
  const std::filesystem::path& folder() const { return temp_.path(); }
  std::filesystem::path data_dir() const { return temp_.path() / "data"; }

  Reply get(const std::string& path_and_query,
            const std::multimap<std::string, std::string>& headers = {});
  Reply post(const std::string& path, const std::string& json_body);
  Reply post(const std::string& path, const json::Value& body) { return post(path, body.dump()); }
  Reply del(const std::string& path, const std::string& json_body = "");
  Reply options(const std::string& path, const std::multimap<std::string, std::string>& headers);
  // POST multipart/form-data with one part named `part` carrying `filename` and `content`.
  Reply upload(const std::string& path, const std::string& filename, const std::string& content,
               const std::string& part = "file");

 private:
  TempDir temp_;
  std::unique_ptr<Service> service_;
  std::thread serving_;
  int port_ = 0;
};

}  // namespace veltrano::testing
