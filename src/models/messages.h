// Every sentence the service shows a user, in one place, so that a search finds them
// all and tests compare against the same constants.
#pragma once

#include <string>
#include <string_view>

namespace veltrano::messages {

// --- Service ---------------------------------------------------------------------
inline constexpr std::string_view kWelcome = "Welcome to Veltrano API";
inline constexpr std::string_view kServerStarted = "Server started, Database schema verified.";
inline constexpr std::string_view kInternalError = "Internal Server Error";
inline constexpr std::string_view kNotFound = "Not found";
inline constexpr std::string_view kNoRoute = "Not Found";
inline constexpr std::string_view kMethodNotAllowed = "Method Not Allowed";

// Refusals of the request check: the parameter and what is wrong with it.
inline std::string missing_parameter(std::string_view where, std::string_view name) {
  return "Parameter '" + std::string(name) + "' (" + std::string(where) + ") fehlt";
}
inline std::string invalid_parameter(std::string_view where, std::string_view name,
                                     std::string_view expected) {
  return "Parameter '" + std::string(name) + "' (" + std::string(where) +
         ") ist ungültig: " + std::string(expected) + " erwartet";
}
inline constexpr std::string_view kBodyNotJson = "Der Anfragekörper ist kein gültiges JSON";
inline constexpr std::string_view kBodyNotObject = "Der Anfragekörper muss ein JSON-Objekt sein";

}  // namespace veltrano::messages

namespace veltrano::messages {

// --- Article ids -------------------------------------------------------------------
inline constexpr std::string_view kInvalidArticleIdPrefix = "Ungültige Artikel-ID: ";
inline constexpr std::string_view kSomeArticlesNotFound =
    "Einige der angegebenen Artikel-IDs wurden nicht gefunden.";

}  // namespace veltrano::messages

namespace veltrano::messages {

// --- Product groups ------------------------------------------------------------------
inline constexpr std::string_view kGroupNameEmpty =
    "Der Name der Produktgruppe darf nicht leer sein.";
inline constexpr std::string_view kGroupNameTaken =
    "Es existiert bereits eine Produktgruppe mit diesem Namen.";
inline constexpr std::string_view kGroupNameTakenByOther =
    "Es existiert bereits eine andere Produktgruppe mit diesem Namen.";
inline constexpr std::string_view kInvalidGroupId = "Ungültige Produktgruppen-ID.";
// Renaming and deleting word "not found" differently; clients match on both texts.
inline constexpr std::string_view kGroupNotFoundForRename = "Produktgruppe nicht gefunden.";
inline constexpr std::string_view kGroupNotFoundForDelete =
    "Die Produktgruppe wurde nicht gefunden.";
inline constexpr std::string_view kNoGroupChosen = "Es wurde keine Produktgruppe ausgewählt.";
inline constexpr std::string_view kChosenGroupGone =
    "Die ausgewählte Produktgruppe existiert nicht mehr.";
inline constexpr std::string_view kNoArticleAssigned =
    "Es konnte kein Artikel aktualisiert werden.";
inline constexpr std::string_view kNoArticleCleared =
    "Es konnte bei keinem Artikel die Produktgruppe entfernt werden.";
inline constexpr std::string_view kAssignmentDone = "Zuweisung erfolgreich";

// --- Import: insertion, price alerts, upload ----------------------------------------

// The reason of a price alert; the prices come formatted with two decimals and the
// rise as a whole number: "Preis stieg von 10.00 € auf 12.01 € (+20%)".
inline std::string price_rise(std::string_view old_price, std::string_view new_price,
                              std::string_view increase_pct) {
  return "Preis stieg von " + std::string(old_price) + " € auf " + std::string(new_price) +
         " € (+" + std::string(increase_pct) + "%)";
}

// A rise too large to write as a number (a price near the largest double over a tiny
// previous one); the insertion fails with it.
inline constexpr std::string_view kPriceRiseTooLarge =
    "Preisanstieg zu groß, um ihn als Zahl anzugeben";

inline constexpr std::string_view kOnlyXmlFiles = "Nur XML-Dateien sind erlaubt";
inline constexpr std::string_view kXmlNotProcessed = "XML konnte nicht verarbeitet werden.";
inline constexpr std::string_view kUploadFailurePrefix = "Fehler beim Upload: ";
// Followed by the file's path, ": " and the system's reason.
inline constexpr std::string_view kTemporaryFileFailed =
    "Temporäre Datei kann nicht geschrieben werden: ";

inline std::string upload_skipped(std::string_view filename) {
  return "Die Datei " + std::string(filename) + " wurde bereits importiert.";
}
inline std::string upload_imported(std::string_view filename) {
  return std::string(filename) + " erfolgreich importiert";
}

// --- Price analysis ------------------------------------------------------------------
// The dashboard logs its failures with this prefix and answers their text.
inline constexpr std::string_view kDashboardFailurePrefix = "Dashboard-Fehler: ";
inline std::string quantity_not_a_number(std::string_view text) {
  return "Menge ist keine Zahl: '" + std::string(text) + "'";
}
inline constexpr std::string_view kBeschreibungMissing = "beschreibung fehlt";
inline constexpr std::string_view kGroupIdMissing = "group_id fehlt";
inline constexpr std::string_view kInvalidMode = "Ungültiger Modus";

}  // namespace veltrano::messages
