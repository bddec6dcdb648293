// The settings folder and the process identity, fixed once at start.
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "config/config.h"
#include "config/path_text.h"

namespace veltrano::config {

namespace {

// Written at start (or by a test) before any other thread exists; only read after that.
struct ProcessFacts {
  std::filesystem::path app_dir;
  std::string executable_path;
  std::string program_name;
};

ProcessFacts& facts() {
  static ProcessFacts instance;
  return instance;
}

// The folder that holds the program's own files: the executable's folder, absolute and
// with links resolved, so that a link to the program finds the settings beside it.
std::filesystem::path executable_folder(const std::filesystem::path& executable_path) {
  return std::filesystem::weakly_canonical(std::filesystem::absolute(executable_path))
      .parent_path();
}

}  // namespace

void init_app_dir(const std::filesystem::path& executable_path, std::string program_name) {
  std::filesystem::path dir;
#ifdef _WIN32
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (appdata != nullptr && *appdata != L'\0') {
    dir = std::filesystem::path(appdata) / L"Veltrano";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
      throw std::runtime_error("Cannot create the settings folder " + to_text(dir) + ": " +
                               error.message());
    }
  }
#endif
  if (dir.empty()) dir = executable_folder(executable_path);
  set_app_dir(dir, to_text(executable_path), std::move(program_name));
}

void set_app_dir(const std::filesystem::path& app_dir, std::string executable_path,
                 std::string program_name) {
  facts() = {app_dir, std::move(executable_path), std::move(program_name)};
}

std::filesystem::path app_dir() { return facts().app_dir; }

std::filesystem::path settings_path() { return facts().app_dir / "settings.json"; }

bool is_service_mode() {
  const ProcessFacts& f = facts();
  return f.executable_path.find("Veltrano-Server") != std::string::npos ||
         f.program_name.find("veltrano-server") != std::string::npos;
}

}  // namespace veltrano::config
