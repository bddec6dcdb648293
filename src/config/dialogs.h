// The two desktop dialogs through which a person chooses the data folder when the
// service is not in service mode. Both run on the calling thread and are modal. Their
// German texts are fixed word for word; they are exposed here so that tests compare them.
#pragma once

#include <string>
#include <string_view>

namespace veltrano::config {

inline constexpr std::string_view kChooseInfoTitle = "Datenordner wählen";
inline constexpr std::string_view kChooserTitle = "Datenordner auswählen";
inline constexpr std::string_view kConfirmTitle = "Datenordner prüfen";
// Written to stderr, followed by a line break, when no folder was chosen.
inline constexpr std::string_view kNoFolderChosen = "Kein Datenordner gewählt. Programm beendet.";

// The three lines of the information box shown before the folder chooser.
std::string choose_info_message();

// The eleven lines of the re-initialisation question; `base_path` stands alone on the
// fourth line exactly as given.
std::string confirm_reinitialize_message(const std::string& base_path);

// Shows the information box and the folder chooser. Returns the chosen folder in
// resolved form (_normalize_path); when none is chosen, writes kNoFolderChosen and a
// line break to stderr and ends the process with status 1. Throws std::runtime_error
// when no desktop is available.
std::string _choose_base_path_interactive();

// Asks whether the stored folder without a valid marker may be re-initialised.
// True only for an explicit yes. Throws std::runtime_error when no desktop is available.
bool _confirm_reinitialize_base_path(const std::string& base_path);

}  // namespace veltrano::config
