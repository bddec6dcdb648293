// The settings file. The service itself reads only base_path and price_alert_threshold;
// the other keys belong to the desktop client and are carried through unchanged,
// whatever their JSON type, so that a rewrite by the service loses nothing.
#include "config/config.h"
#include "config/json_file.h"

namespace veltrano::config {

json::Value default_settings() {
  json::Value settings = json::Value::object();
  settings["base_path"] = "";
  settings["column_widths"] = json::Value::object();
  settings["window_size"] = json::Value::array({1100, 600});
  settings["watchdog_enabled"] = false;
  settings["language"] = "de";
  settings["backend_mode"] = "local";
  settings["api_url"] = "http://127.0.0.1:8000";
  settings["price_alert_threshold"] = 20;
  return settings;
}

json::Value load_settings() {
  json::Value settings = default_settings();
  std::optional<json::Value> stored = read_json_file(settings_path());
  if (!stored || !stored->is_object()) return settings;
  // Assigning to an existing key of an ordered object keeps its place; new keys append.
  for (auto& member : stored->items()) settings[member.key()] = std::move(member.value());
  return settings;
}

void save_settings(const json::Value& settings) { write_json_file(settings_path(), settings); }

}  // namespace veltrano::config
