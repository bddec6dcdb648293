// The settings file and the data folder.
//
// The settings folder (APP_DIR) is fixed once at start: on Windows "Veltrano" under
// %APPDATA% when that is set (created then), otherwise the folder of the running
// executable. The settings file is read afresh whenever a value is needed and is
// written only when the data folder is initialised. The data folder holds
// invoices.db, the folders "invoices" and "backup_invoices" and the marker file.
#pragma once

#include <filesystem>
#include <functional>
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

// Fixes APP_DIR from the running executable's path: its folder, absolute with links
// resolved (on Windows "Veltrano" under a non-empty APPDATA instead, created with its
// parents). Throws std::runtime_error when that settings folder cannot be created.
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
// keys after them in file order; values keep whatever JSON type the file gave them.
// A missing file, a failure to read or parse, or a value that is not an object gives
// the defaults. Throws std::filesystem::filesystem_error only when the existence test
// of the file itself fails. Reads the file afresh at every call; safe from any thread.
json::Value load_settings();

// Writes `settings` in the file form with the platform's line breaks; failures to
// open or write are ignored silently.
void save_settings(const json::Value& settings);

// --- Path forms -----------------------------------------------------------------

// Lexical normal form; nothing is looked up in the file system. Runs of separators
// collapse, "." segments go, ".." segments stay, a trailing separator goes unless the
// path is a root; an empty path gives ".". Windows rules take "/" and "\" as
// separators and write "\", and keep a drive prefix ("C:\", "C:x"). Exactly two
// leading separators stay two (a network path); one, or three and more, give one.
std::string lexical_normal_form(std::string_view path, PathRules rules = kNativeRules);

// `base` joined with `name`, in lexical normal form.
std::string join_path(std::string_view base, std::string_view name, PathRules rules = kNativeRules);

// Absolute, canonical path with links and ".." resolved; a missing tail stays as given
// (lexically normalised). Throws std::filesystem::filesystem_error when a lookup fails.
std::string _normalize_path(const std::string& path);

// --- Marker and data folder -----------------------------------------------------

// The marker file ".veltrano_root.json" that identifies a data folder of this system.

// `base_path` joined with MARKER_FILENAME.
std::string _marker_path(const std::string& base_path);

// The marker object when the file exists, parses as a JSON object and its "app" member
// is exactly "Veltrano"; nullopt otherwise. Throws std::filesystem::filesystem_error
// only when the existence test of the file itself fails.
std::optional<json::Value> _read_marker(const std::string& base_path);

// Writes {"app": "Veltrano", "created": local time as YYYY-MM-DDTHH:MM:SS} in the file
// form; failures to open or write are ignored silently.
void _write_marker(const std::string& base_path);

struct BaseFolders {
  std::string base;
  std::string invoices;
  std::string backup_invoices;
};

// Creates "invoices" and "backup_invoices" (and the folder itself), rewrites the
// marker and returns the three folders in lexical normal form. Never removes anything.
// Throws std::filesystem::filesystem_error when a folder cannot be created; the marker
// is then not written.
BaseFolders ensure_base_folders(const std::string& base_path);

// The default data folder of service mode: "/app/data", or "C:\Veltrano-Server\data"
// under Windows rules.
std::string service_default_base_path(PathRules rules = kNativeRules);

// What the resolution consults beyond the file system. An empty member means the real
// thing: the dialogs of dialogs.h and service_default_base_path(). Tests install their
// own; the service never does.
struct ResolutionHooks {
  std::function<std::string()> choose_base_path;
  std::function<bool(const std::string&)> confirm_reinitialize;
  std::function<std::string()> service_base_path;
};
// Not thread-safe: install before anything resolves the data folder.
void set_resolution_hooks(ResolutionHooks hooks);

// Resolves, prepares and records the data folder; returns the settings as written (also
// when writing them failed). The stored base_path, trimmed, counts as empty when it is
// null, false, zero, "", [] or {}. An empty or missing folder (or one whose existence
// cannot be tested) is replaced by the service default in service mode, else by the
// person's choice. An existing folder without a valid marker is re-initialised in
// service mode or when the person agrees; otherwise the person chooses another one.
// Throws std::runtime_error when the stored base_path is any other non-text value, and
// passes on the failures of ensure_base_folders, _read_marker and the dialogs.
json::Value initialize_config();

// The stored data folder, trimmed of white space and otherwise exactly as stored, with
// no look at the file system and no write; when none is stored, the base_path of
// initialize_config(). Throws as initialize_config does.
std::string get_base_path();

// get_base_path() joined with "invoices.db", "invoices" and "backup_invoices", in
// lexical normal form; each call reads the settings afresh.
std::string get_db_path();
std::string get_invoice_dir();
std::string get_backup_dir();

}  // namespace veltrano::config
