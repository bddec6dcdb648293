// The rows of the group overview: counts per group, and the articles of one group.
// Values come from plain SQL, so they are what SQLite stores, not record conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace veltrano {

// A NUMERIC column read as stored: null, an integer when the value is whole, a real
// otherwise, or a text that never read as a number.
using StoredNumber = std::variant<std::monostate, std::int64_t, double, std::string>;

// One group with the number of its articles that pass the year condition and the number
// of distinct non-null suppliers among them; both 0 when none passes.
struct GroupOverviewRow {
  std::int64_t id = 0;
  std::string name;
  std::int64_t anzahl_artikel = 0;
  std::int64_t anzahl_lieferanten = 0;
};

// One article of a group.
struct GroupArticleRow {
  std::int64_t id = 0;
  std::optional<std::string> lieferant;
  std::optional<std::string> rechnungsnummer;
  std::optional<std::string> rechnungsdatum;
  std::string artikelkodex;  // "" when the article has none
  std::optional<std::string> beschreibung;
  StoredNumber menge;
  std::optional<std::string> einheit;
  std::optional<double> nettopreis;  // computed net price; nullopt when an operand is null
};

}  // namespace veltrano
