/*
 * Stores the typed values that the request check puts into a Request and reads them back, and
 * builds Answers whose body is compact JSON text. Every accessor goes through param(), which
 * treats an absent name and a stored JSON null the same way.
 */
#include "server/http_types.h"

#include "models/messages.h"

namespace veltrano {

// insert_or_assign means a later call with the same name replaces the earlier value instead of
// being ignored.
void Request::set_param(std::string_view name, json::Value value) {
  params_.insert_or_assign(std::string(name), std::move(value));
}

const json::Value* Request::param(std::string_view name) const {
  const auto it = params_.find(name);
  // A stored JSON null counts as absent, so the query accessors give nullopt or the caller's
  // default for it.
  return it == params_.end() || it->second.is_null() ? nullptr : &it->second;
}

std::int64_t Request::path_int(std::string_view name) const {
  // param() is dereferenced without a check; this relies on the router having captured the path
  // parameter and the check having stored it as an integer.
  return param(name)->get<std::int64_t>();
}

std::optional<std::string> Request::query_text(std::string_view name) const {
  const auto* value = param(name);
  if (value == nullptr) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> Request::query_int(std::string_view name) const {
  const auto* value = param(name);
  if (value == nullptr) return std::nullopt;
  return value->get<std::int64_t>();
}

bool Request::query_bool(std::string_view name, bool absent_value) const {
  const auto* value = param(name);
  return value == nullptr ? absent_value : value->get<bool>();
}

Answer Answer::json(const json::Value& value, int status) {
  return Answer{status, json::render_compact(value)};
}

Answer Answer::json_text(std::string text, int status) { return Answer{status, std::move(text)}; }

// For example, detail(422, "x") gives status 422 and the body {"detail":"x"}.
Answer Answer::detail(int status, std::string_view message) {
  json::Value body = json::Value::object();
  body["detail"] = std::string(message);
  return json(body, status);
}

}  // namespace veltrano
