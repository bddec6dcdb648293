/*
 * Pins the German texts of the data folder dialogs and checks that, without any display, both
 * dialogs fail with runtime_error instead of blocking. ScopedEnv saves and restores environment
 * variables, so the headless test leaves the process environment as it found it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/dialogs.h"

namespace veltrano::config {
namespace {

TEST(DialogTextsTest, InformationBoxAndTitles) {
  EXPECT_EQ(
      "Bitte w\u00e4hle den Ordner, in dem die Daten gespeichert werden sollen.\n"
      "\n"
      "Hinweis: F\u00fcr mehrere PCs ist eine Netzwerkfreigabe m\u00f6glich.",
      choose_info_message());
  EXPECT_EQ("Datenordner w\u00e4hlen", kChooseInfoTitle);
  EXPECT_EQ("Datenordner ausw\u00e4hlen", kChooserTitle);
  EXPECT_EQ("Datenordner pr\u00fcfen", kConfirmTitle);
  EXPECT_EQ("Kein Datenordner gew\u00e4hlt. Programm beendet.", kNoFolderChosen);
}

TEST(DialogTextsTest, QuestionHoldsThePathAloneOnItsFourthLine) {
  // Leading and trailing spaces, a printf directive and a backslash must pass through unchanged,
  // so the message must insert the path as plain text.
  const std::string path = " /srv/Gr\u00fc\u00dfe %s\\x ";
  EXPECT_EQ(
      "Der gespeicherte Datenordner existiert, aber er sieht nicht wie ein "
      "Veltrano-Datenordner aus.\n"
      "\n"
      "Ordner:\n"
      " /srv/Gr\u00fc\u00dfe %s\\x \n"
      "\n"
      "M\u00f6gliche Gr\u00fcnde:\n"
      "- Der Ordner wurde gel\u00f6scht/geleert\n"
      "- Es ist ein falscher Ordner\n"
      "\n"
      "Soll dieser Ordner als Datenordner verwendet und neu initialisiert werden?\n"
      "(Es werden die Unterordner 'invoices' und 'backup_invoices' sowie die Datenbank neu "
      "angelegt.)",
      confirm_reinitialize_message(path));
}

// Sets (or, with nullptr, removes) one environment variable and restores it on scope exit.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into saved_ at once, because setenv may replace the storage that
    // getenv's pointer refers to.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the saved value, or removes the variable if it was not set before.
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Also checks that trying the desktop leaves the number format of the process alone: a
// locale with a decimal comma would otherwise change every later printf of a price.
TEST(DialogsTest, WithoutADisplayBothDialogsFailInsteadOfWaiting) {
  // With all three variables removed there is no display for either dialog to reach.
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv backend("GDK_BACKEND", nullptr);
  // The environment names a locale whose name differs from the process's current numeric locale,
  // so a dialog attempt that adopted it would change the value compared below.
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  const std::string numeric_before = std::setlocale(LC_NUMERIC, nullptr);
  EXPECT_THROW(_confirm_reinitialize_base_path("/srv/data"), std::runtime_error);
  EXPECT_THROW(_choose_base_path_interactive(), std::runtime_error);
  EXPECT_EQ(numeric_before, std::setlocale(LC_NUMERIC, nullptr));
}

}  // namespace
}  // namespace veltrano::config
