// The records of article upkeep: deletion result, incomplete lines, single-article
// lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace veltrano {

// What a deletion did: article rows deleted, and file names freed for a new import
// (distinct non-empty names of the deleted articles of which no article row remains).
struct DeleteResult {
  std::int64_t deleted = 0;
  std::int64_t freed_filenames = 0;

  bool operator==(const DeleteResult&) const = default;
};

// An article whose quantity or stored net price is zero or missing. The two numbers are
// read through the record type (rounded to 2 and 4 places), 0.0 standing for null.
struct IncompleteLine {
  std::int64_t id = 0;
  std::optional<std::string> lieferant;
  std::optional<std::string> beschreibung;
  double menge = 0.0;
  double nettopreis = 0.0;
  std::optional<std::string> rechnungsdatum;
  std::optional<std::string> rechnungsnummer;
};

// Group, description and supplier of one article; lieferant is "" when null or empty.
struct ArticleBasicInfo {
  std::optional<std::int64_t> produktgruppe_id;
  std::optional<std::string> beschreibung;
  std::string lieferant;
};

// The stored prices of one article, read through the record type (listenpreis and
// nettopreis rounded to 4 places, the discounts to 2), 0.0 standing for null.
struct ArticlePrices {
  double listenpreis = 0.0;
  double skonto1 = 0.0;
  double skonto2 = 0.0;
  double skonto3 = 0.0;
  double nettopreis = 0.0;

  bool operator==(const ArticlePrices&) const = default;
};

}  // namespace veltrano
