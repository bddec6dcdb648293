// The dialogs use GTK 3. Each operation owns a top-level window that is never shown but
// kept above all others, so that the dialogs it owns come up in front even while no
// other window of the process exists (the service has none). Button captions come from
// GTK's own translations so that they are the platform's.
#include "config/dialogs.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "config/config.h"

namespace veltrano::config {

namespace {

void require_desktop() {
  // GTK would set every locale category from the environment; a German LC_NUMERIC would
  // then turn the decimal point of every later printf into a comma. Only the categories
  // the dialogs need (characters and the translated button captions) are taken over.
  static const bool locale_prepared = [] {
    gtk_disable_setlocale();
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    return true;
  }();
  (void)locale_prepared;
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error(
        "Kein Desktop verfügbar: das Dialogfenster zur Wahl des Datenordners kann nicht "
        "geöffnet werden (keine Anzeige).");
  }
}

// Lets GTK finish unmapping destroyed windows before the caller goes on (or exits).
void flush_events() {
  while (gtk_events_pending()) gtk_main_iteration();
}

class OwnerWindow {
 public:
  OwnerWindow() : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
  }
  ~OwnerWindow() { destroy(); }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;

  GtkWindow* get() const { return GTK_WINDOW(window_); }

  void destroy() {
    if (window_ == nullptr) return;
    gtk_widget_destroy(window_);
    window_ = nullptr;
    flush_events();
  }

 private:
  GtkWidget* window_;
};

// Runs a message box to its end and returns its response.
int run_message_box(GtkWindow* owner, GtkMessageType type, GtkButtonsType buttons,
                    std::string_view title, const std::string& message) {
  // The message goes in as an argument, never as the format, since it may hold a path.
  GtkWidget* box =
      gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, type, buttons, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(title).c_str());
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response;
}

// The chosen folder, or the empty text when the chooser was cancelled.
std::string run_folder_chooser(GtkWindow* owner) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(
      std::string(kChooserTitle).c_str(), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Select"),
      GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_keep_above(GTK_WINDOW(chooser), TRUE);
  std::string chosen;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    std::unique_ptr<gchar, decltype(&g_free)> filename(
        gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)), &g_free);
    if (filename) chosen = filename.get();
  }
  gtk_widget_destroy(chooser);
  return chosen;
}

}  // namespace

std::string choose_info_message() {
  return "Bitte wähle den Ordner, in dem die Daten gespeichert werden sollen.\n"
         "\n"
         "Hinweis: Für mehrere PCs ist eine Netzwerkfreigabe möglich.";
}

std::string confirm_reinitialize_message(const std::string& base_path) {
  return "Der gespeicherte Datenordner existiert, aber er sieht nicht wie ein "
         "Veltrano-Datenordner aus.\n"
         "\n"
         "Ordner:\n" +
         base_path +
         "\n"
         "\n"
         "Mögliche Gründe:\n"
         "- Der Ordner wurde gelöscht/geleert\n"
         "- Es ist ein falscher Ordner\n"
         "\n"
         "Soll dieser Ordner als Datenordner verwendet und neu initialisiert werden?\n"
         "(Es werden die Unterordner 'invoices' und 'backup_invoices' sowie die Datenbank neu "
         "angelegt.)";
}

std::string _choose_base_path_interactive() {
  require_desktop();
  OwnerWindow owner;
  run_message_box(owner.get(), GTK_MESSAGE_INFO, GTK_BUTTONS_OK, kChooseInfoTitle,
                  choose_info_message());
  const std::string chosen = run_folder_chooser(owner.get());
  owner.destroy();
  if (chosen.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kNoFolderChosen.size()),
                 kNoFolderChosen.data());
    std::fflush(stderr);
    std::exit(1);
  }
  return _normalize_path(chosen);
}

bool _confirm_reinitialize_base_path(const std::string& base_path) {
  require_desktop();
  OwnerWindow owner;
  const int response = run_message_box(owner.get(), GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
                                       kConfirmTitle, confirm_reinitialize_message(base_path));
  owner.destroy();
  return response == GTK_RESPONSE_YES;
}

}  // namespace veltrano::config
