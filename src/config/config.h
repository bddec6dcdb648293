// The settings file and the data folder.
//
// The settings folder (APP_DIR) is fixed once at start: on Windows "Veltrano" under
// %APPDATA% when that is set (created then), otherwise the folder of the running
// executable. The settings file is read afresh whenever a value is needed and is
// written only when the data folder is initialised. The data folder holds
// invoices.db, the folders "invoices" and "backup_invoices" and the marker file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_writer.h"

namespace veltrano::config {

inline constexpr std::string_view MARKER_FILENAME = ".veltrano_root.json";

// The rules of a platform's paths; passed in so that both sets are testable anywhere.
enum class PathRules { kPosix, kWindows };
#ifdef _WIN32
inline constexpr PathRules kNativeRules = PathRules::kWindows;
#else
inline constexpr PathRules kNativeRules = PathRules::kPosix;
#endif

// --- Start-up facts -------------------------------------------------------------

// Fixes APP_DIR from the running executable's path (and APPDATA on Windows, creating
// that folder). Throws std::runtime_error when the settings folder cannot be created.
// `program_name` is argv[0] as invoked; both feed the service-mode test.
void init_app_dir(const std::filesystem::path& executable_path, std::string program_name);

// Sets APP_DIR and the process identity directly (tests, tools).
void set_app_dir(const std::filesystem::path& app_dir, std::string executable_path = {},
                 std::string program_name = {});

std::filesystem::path app_dir();
std::filesystem::path settings_path();  // APP_DIR / "settings.json"

// True when the executable path contains "Veltrano-Server" or the program name
// contains "veltrano-server". Evaluated afresh at each call.
bool is_service_mode();

// --- Settings file --------------------------------------------------------------

// The eight default keys in their fixed order.
json::Value default_settings();

// The settings: the defaults in table order overlaid with the file's members, further
// keys after them in file order. Any failure to read or parse, or a value that is not
// an object, gives the defaults. Never throws for a missing or bad file.
json::Value load_settings();

// Writes `settings` in the file form with the platform's line breaks; failures to
// open or write are ignored silently.
void save_settings(const json::Value& settings);

// --- Path forms -----------------------------------------------------------------

// Lexical normal form; nothing is looked up in the file system.
std::string lexical_normal_form(std::string_view path, PathRules rules = kNativeRules);

// `base` joined with `name`, in lexical normal form.
std::string join_path(std::string_view base, std::string_view name,
                      PathRules rules = kNativeRules);

// Absolute, canonical path with links and ".." resolved; a missing tail stays as given.
std::string _normalize_path(const std::string& path);

// --- Marker and data folder -----------------------------------------------------

std::string _marker_path(const std::string& base_path);
std::optional<json::Value> _read_marker(const std::string& base_path);
void _write_marker(const std::string& base_path);

struct BaseFolders {
  std::string base;
  std::string invoices;
  std::string backup_invoices;
};

// Creates "invoices" and "backup_invoices" (and the folder itself), rewrites the
// marker. Throws std::filesystem::filesystem_error when a folder cannot be created.
BaseFolders ensure_base_folders(const std::string& base_path);

// Resolves, prepares and records the data folder; returns the settings as written.
json::Value initialize_config();

// The stored data folder, trimmed; initialises one when none is stored.
std::string get_base_path();
std::string get_db_path();
std::string get_invoice_dir();
std::string get_backup_dir();

}  // namespace veltrano::config
