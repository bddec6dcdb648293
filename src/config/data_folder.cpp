// The data folder: its marker, its preparation and its resolution at start.
//
// A data folder may sit on a share that several PCs use, so the marker tells a folder
// of this system from an arbitrary one before anything is created in it. Preparing a
// folder only ever adds: existing subfolders, files and the database stay as they are.
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "config/config.h"
#include "config/dialogs.h"
#include "config/json_file.h"
#include "config/path_text.h"
#include "text/white_space.h"

namespace veltrano::config {

namespace {

constexpr std::string_view kAppName = "Veltrano";

// Set by tests before the resolution runs; never changed while the service runs.
ResolutionHooks& installed_hooks() {
  static ResolutionHooks hooks;
  return hooks;
}

std::string choose_base_path() {
  const auto& hook = installed_hooks().choose_base_path;
  return hook ? hook() : _choose_base_path_interactive();
}

bool confirm_reinitialize(const std::string& base_path) {
  const auto& hook = installed_hooks().confirm_reinitialize;
  return hook ? hook(base_path) : _confirm_reinitialize_base_path(base_path);
}

std::string service_base_path() {
  const auto& hook = installed_hooks().service_base_path;
  return hook ? hook() : service_default_base_path();
}

std::string local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char buffer[32];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(buffer, length);
}

// The stored base_path as trimmed text. The desktop client and older versions have
// stored "no folder" as null, false, 0, [] or {}; all of these mean empty.
std::string stored_base_path(const json::Value& settings) {
  const json::Value& stored = settings.at("base_path");
  if (stored.is_string()) {
    return std::string(trim_white_space(stored.get_ref<const std::string&>()));
  }
  const bool empty = stored.is_null() || (stored.is_boolean() && !stored.get<bool>()) ||
                     (stored.is_number() && stored.get<double>() == 0.0) ||
                     ((stored.is_array() || stored.is_object()) && stored.empty());
  if (empty) return {};
  throw std::runtime_error("The base_path in " + to_text(settings_path()) +
                           " is neither a text nor empty: " + json::render_compact(stored));
}

// A failed existence test (access denied, an unreachable share) counts as absent: the
// folder is then chosen anew rather than the start failing.
bool names_existing_entry(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(to_path(path), error) && !error;
}

json::Value record_base_path(json::Value settings, const std::string& base_path) {
  settings["base_path"] = ensure_base_folders(base_path).base;
  save_settings(settings);
  return settings;
}

}  // namespace

std::string service_default_base_path(PathRules rules) {
  return rules == PathRules::kWindows ? "C:\\Veltrano-Server\\data" : "/app/data";
}

void set_resolution_hooks(ResolutionHooks hooks) { installed_hooks() = std::move(hooks); }

std::string _marker_path(const std::string& base_path) {
  return join_path(base_path, MARKER_FILENAME);
}

std::optional<json::Value> _read_marker(const std::string& base_path) {
  std::optional<json::Value> marker = read_json_file(to_path(_marker_path(base_path)));
  if (!marker || !marker->is_object()) return std::nullopt;
  const auto app = marker->find("app");
  if (app == marker->end() || !app->is_string() || app->get_ref<const std::string&>() != kAppName) {
    return std::nullopt;
  }
  return marker;
}

void _write_marker(const std::string& base_path) {
  json::Value marker = json::Value::object();
  marker["app"] = kAppName;
  marker["created"] = local_time_now();
  write_json_file(to_path(_marker_path(base_path)), marker);
}

BaseFolders ensure_base_folders(const std::string& base_path) {
  BaseFolders folders;
  folders.base = lexical_normal_form(base_path);
  folders.invoices = join_path(folders.base, "invoices");
  folders.backup_invoices = join_path(folders.base, "backup_invoices");
  std::filesystem::create_directories(to_path(folders.invoices));
  std::filesystem::create_directories(to_path(folders.backup_invoices));
  _write_marker(folders.base);
  return folders;
}

json::Value initialize_config() {
  json::Value settings = load_settings();
  const std::string stored = stored_base_path(settings);

  if (!names_existing_entry(stored)) {
    const std::string chosen = is_service_mode() ? service_base_path() : choose_base_path();
    return record_base_path(std::move(settings), chosen);
  }
  if (_read_marker(stored) || is_service_mode() || confirm_reinitialize(stored)) {
    return record_base_path(std::move(settings), stored);
  }
  // Declined: the chosen folder is prepared as it is, without a second question.
  return record_base_path(std::move(settings), choose_base_path());
}

std::string get_base_path() {
  std::string stored = stored_base_path(load_settings());
  if (!stored.empty()) return stored;
  return initialize_config()["base_path"].get<std::string>();
}

std::string get_db_path() { return join_path(get_base_path(), "invoices.db"); }

std::string get_invoice_dir() { return join_path(get_base_path(), "invoices"); }

std::string get_backup_dir() { return join_path(get_base_path(), "backup_invoices"); }

}  // namespace veltrano::config
