/*
 * Covers settings.json in APP_DIR: the exact byte form save_settings writes, and how load_settings
 * falls back to the defaults for missing or unreadable content and otherwise overlays the file's
 * members. It also checks ASCII escaping of text, ignored save failures, and how the app dir and
 * service mode follow the executable path and program name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "test_support.h"

namespace veltrano::config {
namespace {

using testing::read_file;
using testing::write_file;

// The exact defaults file: two-space indent, keys in table order, one array element per line and
// no trailing newline.
const char kDefaultsFile[] =
    "{\n"
    "  \"base_path\": \"\",\n"
    "  \"column_widths\": {},\n"
    "  \"window_size\": [\n"
    "    1100,\n"
    "    600\n"
    "  ],\n"
    "  \"watchdog_enabled\": false,\n"
    "  \"language\": \"de\",\n"
    "  \"backend_mode\": \"local\",\n"
    "  \"api_url\": \"http://127.0.0.1:8000\",\n"
    "  \"price_alert_threshold\": 20\n"
    "}";

class SettingsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary APP_DIR, which TearDown clears so the global does not outlive
  // the test.
  void SetUp() override { set_app_dir(temp_.path()); }
  void TearDown() override { set_app_dir({}); }

  std::string settings_text() const { return read_file(settings_path()); }

  testing::TempDir temp_;
};

TEST_F(SettingsTest, DefaultsAreWrittenInTheFileForm) {
  EXPECT_EQ(temp_.path() / "settings.json", settings_path());
  save_settings(default_settings());
  EXPECT_EQ(kDefaultsFile, settings_text());
}

TEST_F(SettingsTest, BadOrMissingFilesGiveTheDefaults) {
  EXPECT_EQ(default_settings(), load_settings()) << "missing file";
  // Anything that is not one complete JSON object in valid UTF-8 yields the defaults, including a
  // truncated object, trailing text, invalid bytes and a lone surrogate escape.
  const std::vector<std::string> bad_contents = {
      "",
      "[1, 2]",
      "\"text\"",
      "42",
      "null",
      "not json",
      "{\"language\": \"it\"",
      "{\"language\": \"it\"} trailing",
      "{\"base_path\": \"/srv/da\xfft\xe4\"}",  // not UTF-8
      "{\"a\": \"\\ud800\"}",                   // a lone surrogate is no character
  };
  for (const auto& content : bad_contents) {
    write_file(settings_path(), content);
    const json::Value settings = load_settings();
    EXPECT_EQ(default_settings(), settings) << content;
    // The fallback also renders back to the defaults file byte for byte.
    EXPECT_EQ(kDefaultsFile, json::render_indented(settings, "\n")) << content;
  }
}

TEST_F(SettingsTest, FileMembersOverlayTheDefaultsInTableOrder) {
  write_file(settings_path(),
             R"({"extra": 1, "language": "it", "base_path": null, "nested": {"k": [true]},)"
             R"( "price_alert_threshold": "x", "window_size": 7.5})");
  // Default keys come first in table order, with file values replacing them whatever their type,
  // null included; unknown keys follow in file order.
  const json::Value settings = load_settings();
  EXPECT_EQ(
      R"({"base_path": null, "column_widths": {}, "window_size": 7.5, "watchdog_enabled": false, )"
      R"("language": "it", "backend_mode": "local", "api_url": "http://127.0.0.1:8000", )"
      R"("price_alert_threshold": "x", "extra": 1, "nested": {"k": [true]}})",
      json::render_compact(settings));

  // A rewrite keeps the further keys after the default keys.
  save_settings(settings);
  EXPECT_EQ(settings, load_settings());
  EXPECT_EQ(
      "{\n  \"base_path\": null,\n  \"column_widths\": {},\n  \"window_size\": 7.5,\n"
      "  \"watchdog_enabled\": false,\n  \"language\": \"it\",\n  \"backend_mode\": \"local\",\n"
      "  \"api_url\": \"http://127.0.0.1:8000\",\n  \"price_alert_threshold\": \"x\",\n"
      "  \"extra\": 1,\n  \"nested\": {\n    \"k\": [\n      true\n    ]\n  }\n}",
      settings_text());
}

TEST_F(SettingsTest, PathsAreWrittenAsAsciiEscapesAndReadBackUnchanged) {
  json::Value settings = default_settings();
  settings["base_path"] = "C:\\Veltrano-Server\\Grüße \U0001D11E";
  save_settings(settings);
  const std::string text = settings_text();
  EXPECT_NE(std::string::npos,
            text.find(R"("base_path": "C:\\Veltrano-Server\\Gr\u00fc\u00dfe \ud834\udd1e",)"))
      << text;
  EXPECT_EQ(settings, load_settings());
}

TEST_F(SettingsTest, SaveFailuresAreIgnored) {
  // The missing folder is neither created nor reported as an error.
  set_app_dir(temp_.path() / "missing");
  EXPECT_NO_THROW(save_settings(default_settings()));
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "missing"));
}

// A link that points at itself makes the existence test fail rather than say "absent".
TEST_F(SettingsTest, FailedExistenceTestPassesToTheCaller) {
  std::filesystem::create_symlink("loop", temp_.path() / "loop");
  set_app_dir(temp_.path() / "loop");
  EXPECT_THROW(load_settings(), std::filesystem::filesystem_error);
}

TEST(AppDirTest, ExecutableFolderWithLinksResolved) {
  testing::TempDir temp;
  const auto real = std::filesystem::canonical(temp.path()) / "install";
  std::filesystem::create_directory(real);
  write_file(real / "veltrano-server", "");
  std::filesystem::create_symlink(real / "veltrano-server", temp.path() / "veltrano-link");

  // The executable link is resolved, and the app dir is the folder of its target, not the folder
  // of the link.
  init_app_dir(temp.path() / "veltrano-link", "veltrano-link");
  EXPECT_EQ(real, app_dir());
  EXPECT_EQ(real / "settings.json", settings_path());
  set_app_dir({});
}

TEST(AppDirTest, ServiceModeFromExecutablePathOrProgramName) {
  struct Case {
    std::string executable_path;
    std::string program_name;
    bool service_mode;
  };
  // Service mode holds when the executable path contains Veltrano-Server or the program name ends
  // in veltrano-server, with or without .exe; both checks match case exactly.
  const std::vector<Case> cases = {
      {"/opt/Veltrano-Server/bin/veltrano", "veltrano", true},
      {"C:\\Veltrano-Server\\veltrano.exe", "", true},
      {"/usr/bin/veltrano", "./build/veltrano-server", true},
      {"/usr/bin/veltrano", "veltrano-server.exe", true},
      {"/opt/veltrano-server/veltrano", "veltrano", false},  // the path test is case-sensitive
      {"/usr/bin/veltrano", "Veltrano-Server", false},       // so is the name test
      {"", "", false},
  };
  for (const auto& c : cases) {
    set_app_dir("/tmp", c.executable_path, c.program_name);
    EXPECT_EQ(c.service_mode, is_service_mode()) << c.executable_path << " " << c.program_name;
  }
  set_app_dir({});
}

}  // namespace
}  // namespace veltrano::config
