// The two desktop dialogs through which a person chooses the data folder when the
// service is not in service mode. Both run on the calling thread and are modal.
#pragma once

#include <string>

namespace veltrano::config {

// Shows the information box and the folder chooser. Returns the chosen folder in
// resolved form; when none is chosen, writes "Kein Datenordner gewählt. Programm
// beendet." to stderr and ends the process with status 1. Throws std::runtime_error
// when no desktop is available.
std::string _choose_base_path_interactive();

// Asks whether the stored folder without a valid marker may be re-initialised.
// True only for an explicit yes. Throws std::runtime_error when no desktop is available.
bool _confirm_reinitialize_base_path(const std::string& base_path);

}  // namespace veltrano::config
