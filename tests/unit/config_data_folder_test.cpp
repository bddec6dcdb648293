/*
 * Exercises how the data folder is resolved and prepared. It covers the marker file that
 * identifies a folder, ensure_base_folders creating the invoices and backup_invoices subfolders,
 * and initialize_config, get_base_path and get_db_path choosing between the stored path, the
 * service default, a confirmation question and a fresh choice. The fixture installs recording
 * lambdas through set_resolution_hooks, so tests set answers beforehand and count the questions
 * afterwards. Everything happens under one temporary root with APP_DIR at root_/app, and TearDown
 * resets the hooks and the app dir, which are global, before the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "config/config.h"
#include "test_support.h"

namespace veltrano::config {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A data folder fixture: APP_DIR and candidate data folders in one temporary folder,
// dialogs replaced by recorders so that every question asked is visible.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The canonical form removes any links in the temporary path, so paths built from root_
    // compare equal to the resolved paths the code under test returns.
    root_ = fs::canonical(temp_.path());
    fs::create_directory(root_ / "app");
    // The executable path holds no Veltrano-Server and the name is plain, so tests start outside
    // service mode unless they call use_service_mode.
    use_process("/usr/lib/veltrano/veltrano", "veltrano");
    ResolutionHooks hooks;
    // Counts every chooser call and answers with whatever chosen_ holds at that moment, so tests
    // set chosen_ before triggering resolution.
    hooks.choose_base_path = [this] {
      ++choose_calls_;
      return chosen_;
    };
    // Records the exact path text shown in the question; the answer is confirm_answer_, which
    // starts as a refusal.
    hooks.confirm_reinitialize = [this](const std::string& base_path) {
      confirm_questions_.push_back(base_path);
      return confirm_answer_;
    };
    // Sends the service default to a folder under root_ instead of the platform default checked in
    // ServiceDefaultTest.
    hooks.service_base_path = [this] { return service_folder(); };
    set_resolution_hooks(hooks);
  }

  void TearDown() override {
    // Empty hooks and an empty app dir reset the process-wide configuration state shared by all
    // tests.
    set_resolution_hooks({});
    set_app_dir({});
  }

  // Service mode is derived from the executable path and program name passed here, so switching
  // modes means setting the app dir again.
  void use_process(const std::string& executable_path, const std::string& program_name) {
    set_app_dir(root_ / "app", executable_path, program_name);
  }
  // The path contains Veltrano-Server, which the service mode test matches with exact case.
  void use_service_mode() { use_process("/opt/Veltrano-Server/veltrano", "veltrano"); }

  std::string path(const std::string& name) const { return (root_ / name).string(); }
  std::string service_folder() const { return path("service/data"); }

  // Writes a complete default settings file with only base_path replaced, so each case differs
  // from the defaults in that one member.
  void store_base_path(const json::Value& base_path) {
    json::Value settings = default_settings();
    settings["base_path"] = base_path;
    save_settings(settings);
  }
  // get<std::string> assumes the stored value has become text, which the tests expect after
  // resolution.
  std::string stored_base_path_in_file() const {
    return load_settings()["base_path"].get<std::string>();
  }

  // A prepared folder has both subfolders and a valid marker; existing content is not inspected.
  static void expect_prepared(const std::string& folder) {
    EXPECT_TRUE(fs::is_directory(folder + "/invoices")) << folder;
    EXPECT_TRUE(fs::is_directory(folder + "/backup_invoices")) << folder;
    EXPECT_TRUE(_read_marker(folder).has_value()) << folder;
  }

  testing::TempDir temp_;
  fs::path root_;
  std::string chosen_;
  int choose_calls_ = 0;
  bool confirm_answer_ = false;
  std::vector<std::string> confirm_questions_;
};

TEST_F(DataFolderTest, MarkerIsWrittenInTheFileFormWithLocalTime) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  // The trailing slash of the argument is dropped before the file name is appended, so no doubled
  // separator appears.
  EXPECT_EQ(folder + "/.veltrano_root.json", _marker_path(folder + "/"));
  _write_marker(folder);
  const std::string text = read_file(_marker_path(folder));
  // Exact byte form: two-space indent, app first, then created as local time to the second with no
  // zone suffix and no trailing newline.
  EXPECT_TRUE(std::regex_match(
      text, std::regex("\\{\n  \"app\": \"Veltrano\",\n"
                       "  \"created\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\"\n\\}")))
      << text;
  EXPECT_EQ("Veltrano", _read_marker(folder).value()["app"]);

  // Failures to write are not reported.
  EXPECT_NO_THROW(_write_marker(path("missing")));
  // Writing the marker does not create the missing folder as a side effect.
  EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(DataFolderTest, OnlyAnObjectWithAppVeltranoIsAValidMarker) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  EXPECT_FALSE(_read_marker(folder).has_value()) << "no marker";
  // Only a JSON object whose app member is exactly the text Veltrano is valid. Other members and
  // the type of created do not matter. Case, trailing space, a number, an array, a bare string and
  // a truncated document all read as no marker rather than as an error.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"app": "Veltrano"})", true},
      {R"({"created": 1, "app": "Veltrano", "x": null})", true},
      {R"({"app": "veltrano", "created": "2025-03-01T14:05:09"})", false},
      {R"({"app": "Veltrano "})", false},
      {R"({"app": 1})", false},
      {R"({"created": "2025-03-01T14:05:09"})", false},
      {R"(["Veltrano"])", false},
      {R"("Veltrano")", false},
      {R"({"app": "Veltrano")", false},
  };
  for (const auto& [content, valid] : cases) {
    write_file(_marker_path(folder), content);
    EXPECT_EQ(valid, _read_marker(folder).has_value()) << content;
  }
}

TEST_F(DataFolderTest, EnsureBaseFoldersAddsWithoutRemovingAnything) {
  // Doubled slashes and a trailing dot segment are folded away, so the returned paths are in
  // lexical normal form.
  const std::string folder = path("share//data/./");
  // A plain file named share blocks the parent folder, so creation ends in a filesystem_error
  // instead of a result.
  write_file(root_ / "share", "");
  EXPECT_THROW(ensure_base_folders(folder), fs::filesystem_error);
  fs::remove(root_ / "share");

  const BaseFolders first = ensure_base_folders(folder);
  EXPECT_EQ(path("share/data"), first.base);
  EXPECT_EQ(path("share/data/invoices"), first.invoices);
  EXPECT_EQ(path("share/data/backup_invoices"), first.backup_invoices);
  expect_prepared(first.base);

  // Existing files, a removed backup folder and an old marker show that a second call only adds
  // what is missing and rewrites the marker.
  write_file(first.invoices + "/a.xml", "kept");
  write_file(first.base + "/invoices.db", "kept");
  fs::remove(first.backup_invoices);
  write_file(_marker_path(first.base), R"({"app": "Veltrano", "created": "2000-01-01T00:00:00"})");
  ensure_base_folders(first.base);
  expect_prepared(first.base);
  EXPECT_EQ("kept", read_file(first.invoices + "/a.xml"));
  EXPECT_EQ("kept", read_file(first.base + "/invoices.db"));
  // The marker is written again on every call, so its created time moves away from the old value.
  EXPECT_NE("2000-01-01T00:00:00", _read_marker(first.base).value()["created"]);
}

TEST_F(DataFolderTest, BackupFolderThatCannotBeCreatedLeavesNoMarker) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  write_file(folder + "/backup_invoices", "a file in the way");
  // The marker comes only after both subfolders exist, so this failure leaves the folder unmarked
  // and still not counted as prepared.
  EXPECT_THROW(ensure_base_folders(folder), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(_marker_path(folder)));
}

TEST_F(DataFolderTest, FirstStartInServiceModeTakesTheDefaultFolderWithoutAsking) {
  use_service_mode();
  // get_db_path alone drives the full resolution here: in service mode the hooked default is
  // taken, prepared and stored without any dialog.
  EXPECT_EQ(service_folder() + "/invoices.db", get_db_path());
  EXPECT_EQ(0, choose_calls_);
  EXPECT_TRUE(confirm_questions_.empty());
  expect_prepared(service_folder());
  // The byte form of the defaults is checked with the settings; here only what differs.
  json::Value expected = default_settings();
  expected["base_path"] = service_folder();
  // The whole settings file is compared, so any member besides base_path that differed from the
  // defaults would fail here.
  EXPECT_EQ(json::render_indented(expected, "\n"), read_file(settings_path()));
}

TEST(ServiceDefaultTest, DefaultDataFolderPerPlatform) {
  // PathRules selects the path form independently of the host, so the Windows default can be
  // checked on any build.
  EXPECT_EQ("/app/data", service_default_base_path(PathRules::kPosix));
  EXPECT_EQ("C:\\Veltrano-Server\\data", service_default_base_path(PathRules::kWindows));
  EXPECT_EQ("C:\\Veltrano-Server\\data\\invoices.db",
            join_path(service_default_base_path(PathRules::kWindows), "invoices.db",
                      PathRules::kWindows));
}

TEST_F(DataFolderTest, EmptyStoredValuesMeanNoFolderAndThePersonChooses) {
  // Null, false, both zeros, blank text including an ideographic space, and empty containers all
  // count as no stored folder.
  const std::vector<json::Value> empty_values = {
      nullptr, false, 0, 0.0, "", " \t\u3000 ", json::Value::array(), json::Value::object()};
  // The chosen folder's trailing slash is dropped before the folder is stored.
  chosen_ = path("chosen/");
  for (const auto& value : empty_values) {
    store_base_path(value);
    const json::Value written = initialize_config();
    EXPECT_EQ(path("chosen"), written["base_path"]) << value.dump();
    // The returned settings are exactly what the file now holds.
    EXPECT_EQ(written, load_settings());
  }
  // One chooser call per value: each round stores a fresh empty value first, so nothing carries
  // over between rounds.
  EXPECT_EQ(static_cast<int>(empty_values.size()), choose_calls_);
  EXPECT_TRUE(confirm_questions_.empty());
  expect_prepared(path("chosen"));
}

TEST_F(DataFolderTest, OtherNonTextBasePathsAreRefused) {
  // Non-empty values that are not text are an error for both entry points, and no dialog is opened
  // for them.
  for (const json::Value& value : {json::Value(true), json::Value(1), json::Value(0.5),
                                   json::Value::array({"/srv"}), json::Value({{"a", 1}})}) {
    store_base_path(value);
    EXPECT_THROW(initialize_config(), std::runtime_error) << value.dump();
    EXPECT_THROW(get_base_path(), std::runtime_error) << value.dump();
  }
  EXPECT_EQ(0, choose_calls_);
}

TEST_F(DataFolderTest, MissingOrUntestableStoredFolderIsChosenAnew) {
  chosen_ = path("chosen");
  store_base_path(path("gone"));
  EXPECT_EQ(path("chosen"), initialize_config()["base_path"]);
  // The missing stored folder is not recreated; the chosen folder replaces it.
  EXPECT_FALSE(fs::exists(path("gone")));

  // A folder behind a link loop cannot be tested; that counts as absent, not as failure.
  fs::create_symlink("loop", root_ / "loop");
  store_base_path(path("loop/data"));
  EXPECT_EQ(path("chosen"), initialize_config()["base_path"]);
  // Both the missing folder and the untestable one went to the chooser, once each.
  EXPECT_EQ(2, choose_calls_);
}

TEST_F(DataFolderTest, FolderWithValidMarkerIsPreparedAgainWithoutQuestions) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  write_file(_marker_path(folder), R"({"app": "Veltrano", "created": "2000-01-01T00:00:00"})");
  // Surrounding blanks and a doubled trailing slash are removed before the folder is used and
  // before it is stored back.
  store_base_path("  " + folder + "//  ");

  const json::Value written = initialize_config();
  EXPECT_EQ(folder, written["base_path"]);
  EXPECT_EQ(folder, stored_base_path_in_file());
  expect_prepared(folder);
  // Preparing again rewrites the marker, so created no longer holds the old time.
  EXPECT_NE("2000-01-01T00:00:00", _read_marker(folder).value()["created"]);
  EXPECT_EQ(0, choose_calls_);
  EXPECT_TRUE(confirm_questions_.empty());
}

TEST_F(DataFolderTest, FolderWithoutValidMarkerInServiceModeIsReinitialisedSilently) {
  use_service_mode();
  const std::string folder = path("data");
  fs::create_directory(folder);
  // The app value differs in case, so this marker is invalid, yet service mode reinitialises
  // without a question.
  write_file(_marker_path(folder), R"({"app": "VELTRANO"})");
  store_base_path(folder);

  EXPECT_EQ(folder, initialize_config()["base_path"]);
  expect_prepared(folder);
  EXPECT_TRUE(confirm_questions_.empty());
  EXPECT_EQ(0, choose_calls_);
}

TEST_F(DataFolderTest, FolderWithoutMarkerIsReinitialisedWhenThePersonAgrees) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  store_base_path(" " + folder + "/ ");
  confirm_answer_ = true;

  EXPECT_EQ(folder, initialize_config()["base_path"]);
  // The question shows the stored text trimmed of blanks but keeping its trailing slash, while the
  // value stored at the end has no slash.
  EXPECT_EQ(std::vector<std::string>{folder + "/"}, confirm_questions_);
  EXPECT_EQ(0, choose_calls_);
  expect_prepared(folder);
  EXPECT_EQ(folder, stored_base_path_in_file());
}

TEST_F(DataFolderTest, DecliningLeadsToTheFolderChoiceAskedOnce) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  store_base_path(folder);
  chosen_ = path("other");  // prepared although it holds no marker
  confirm_answer_ = false;

  // After a refusal the chooser runs once, and its folder is used, prepared and stored.
  EXPECT_EQ(chosen_, initialize_config()["base_path"]);
  EXPECT_EQ(1u, confirm_questions_.size());
  EXPECT_EQ(1, choose_calls_);
  expect_prepared(chosen_);
  // The declined folder gets no marker.
  EXPECT_FALSE(fs::exists(_marker_path(folder)));
  EXPECT_EQ(chosen_, stored_base_path_in_file());
}

TEST_F(DataFolderTest, FailedMarkerExistenceTestPassesToTheCaller) {
  const std::string folder = path("data");
  fs::create_directory(folder);
  // The marker path is a link to itself, so testing whether it exists fails, and that error
  // reaches the caller instead of counting as no marker.
  fs::create_symlink(".veltrano_root.json", _marker_path(folder));
  store_base_path(folder);
  EXPECT_THROW(initialize_config(), fs::filesystem_error);
}

TEST_F(DataFolderTest, FolderThatCannotBeCreatedLeavesTheSettingsAlone) {
  use_service_mode();
  // A file named service blocks the creation of service/data.
  write_file(root_ / "service", "a file in the way");
  save_settings(default_settings());
  const std::string before = read_file(settings_path());
  EXPECT_THROW(get_db_path(), fs::filesystem_error);
  // Preparation fails before anything is saved, so settings.json stays byte for byte as it was.
  EXPECT_EQ(before, read_file(settings_path()));
}

TEST_F(DataFolderTest, UnwritableSettingsFolderStillGivesAFolderAndResolvesAgainNextTime) {
  use_service_mode();
  // APP_DIR now names a folder that does not exist, so settings cannot be saved; the empty program
  // name still leaves service mode on through the path.
  set_app_dir(root_ / "app" / "missing", "/opt/Veltrano-Server/veltrano", "");
  EXPECT_EQ(service_folder(), get_base_path());
  expect_prepared(service_folder());
  EXPECT_FALSE(fs::exists(settings_path()));
  // Nothing was stored, so the next call resolves again and reaches the same default.
  EXPECT_EQ(service_folder(), initialize_config()["base_path"]);
}

TEST_F(DataFolderTest, StoredTextIsUsedAsTrimmedWithoutAnyCheckOrWrite) {
  store_base_path("  /srv/data/  ");
  const std::string before = read_file(settings_path());
  // The getters only trim surrounding blanks: the trailing slash stays in get_base_path, while the
  // joined paths come out normalised.
  EXPECT_EQ("/srv/data/", get_base_path());
  EXPECT_EQ("/srv/data/invoices.db", get_db_path());
  EXPECT_EQ("/srv/data/invoices", get_invoice_dir());
  EXPECT_EQ("/srv/data/backup_invoices", get_backup_dir());
  EXPECT_EQ(before, read_file(settings_path()));

  // A missing stored folder is still returned as it stands, without being checked, created or
  // replaced by a choice.
  store_base_path(path("gone"));
  EXPECT_EQ(path("gone") + "/invoices.db", get_db_path());
  EXPECT_FALSE(fs::exists(path("gone")));
  EXPECT_EQ(0, choose_calls_);
}

}  // namespace
}  // namespace veltrano::config
