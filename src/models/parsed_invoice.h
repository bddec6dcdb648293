// The record of one read invoice: what the FatturaPA reader produces and what the
// insertion stores. A record made by the reader has every member; texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace veltrano {

// One invoice line ("DettaglioLinee") with its delivery-note reference.
struct ParsedInvoiceLine {
  std::string lieferscheinnummer;  // "" when no delivery note applies
  std::string lieferscheindatum;   // "" when no delivery note applies
  std::string artikelkodex;        // untrimmed; "" when none
  std::string beschreibung;        // untrimmed; "" when none
  double menge = 0.0;              // unrounded; 0.0 when absent or not a number
  std::string einheit;             // untrimmed; "" when none
  double listenpreis = 0.0;        // unrounded
  double skonto1 = 0.0;            // percentages of the first three discount elements
  double skonto2 = 0.0;
  double skonto3 = 0.0;
  double nettopreis = 0.0;  // net unit price, rounded to 4 places

  bool operator==(const ParsedInvoiceLine&) const = default;
};

// One invoice: supplier, number and date ("Unbekannt" when missing) and its lines.
struct ParsedInvoice {
  std::string lieferant;
  std::string rechnungsnummer;
  std::string rechnungsdatum;
  std::vector<ParsedInvoiceLine> artikel;

  bool operator==(const ParsedInvoice&) const = default;
};

}  // namespace veltrano
