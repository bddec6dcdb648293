// An invoice as the insertion takes it. The reader's ParsedInvoice has every member;
// a client that reads invoices itself may leave members out, so here every member is
// optional: an absent member is null and is stored as null.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/parsed_invoice.h"

namespace veltrano {

// One invoice line; members as in ParsedInvoiceLine.
struct InvoiceLineRecord {
  std::optional<std::string> lieferscheinnummer;
  std::optional<std::string> lieferscheindatum;
  std::optional<std::string> artikelkodex;
  std::optional<std::string> beschreibung;
  std::optional<double> menge;
  std::optional<std::string> einheit;
  std::optional<double> listenpreis;
  std::optional<double> skonto1;
  std::optional<double> skonto2;
  std::optional<double> skonto3;
  std::optional<double> nettopreis;
};

// One invoice; an absent line list is the empty list.
struct InvoiceRecord {
  std::optional<std::string> lieferant;
  std::optional<std::string> rechnungsnummer;
  std::optional<std::string> rechnungsdatum;
  std::vector<InvoiceLineRecord> artikel;
};

// The reader's record with every member present.
InvoiceRecord to_invoice_record(const ParsedInvoice& parsed);

}  // namespace veltrano
