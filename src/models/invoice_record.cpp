/*
 * Converts the reader's ParsedInvoice into the insertion's InvoiceRecord, copying every member, so
 * each optional in the result holds a value and none is null.
 */
#include "models/invoice_record.h"

namespace veltrano {

InvoiceRecord to_invoice_record(const ParsedInvoice& parsed) {
  InvoiceRecord record{parsed.lieferant, parsed.rechnungsnummer, parsed.rechnungsdatum, {}};
  record.artikel.reserve(parsed.artikel.size());
  for (const auto& line : parsed.artikel) {
    // Aggregate initialisation is positional, so these values must stay in the declaration order
    // of InvoiceLineRecord's members.
    record.artikel.push_back({line.lieferscheinnummer, line.lieferscheindatum, line.artikelkodex,
                              line.beschreibung, line.menge, line.einheit, line.listenpreis,
                              line.skonto1, line.skonto2, line.skonto3, line.nettopreis});
  }
  return record;
}

}  // namespace veltrano
