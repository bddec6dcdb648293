// The FatturaPA reader: one invoice file in, one ParsedInvoice out.
//
// What is read. Elements are matched on their local name alone, in any namespace or in
// none. Below the root: the first FatturaElettronicaHeader and the first
// FatturaElettronicaBody at any depth (the root itself never counts; further bodies of a
// lot are ignored). From the header: the first Denominazione, which is the customer's
// when the supplier is a person. From the body: Numero and Data of the first
// DatiGeneraliDocumento that has them, the delivery notes (DatiGenerali/DatiDDT) and
// every DettaglioLinee with its NumeroLinea, CodiceArticolo/CodiceValore, Descrizione,
// Quantita, UnitaMisura, PrezzoUnitario, the first three ScontoMaggiorazione (their
// Percentuale; a surcharge is read like a discount) and PrezzoTotale. Nothing else
// counts: not the document type, currency, VAT data or the kind of a discount.
//
// Amounts may use a comma as decimal separator ("12,50"); a text that is not a number
// reads as 0.0. The net unit price is PrezzoTotale / Quantita (the list price when the
// quantity is not positive or the total is not a number), rounded to 4 places with ties
// to even.
//
// Diagnostics, one line each on the standard output, flushed at once:
//   "[DEBUG] root.tag = {namespace}Local"                    every well-formed file
//   "[DEBUG] Header/Body nicht gefunden in <path>"           no header or no body
//   "[ERROR] Fehler beim Verarbeiten von <path>: <message>"  unreadable file or XML
// The reader keeps no state between calls; readings may run on several threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/parsed_invoice.h"

namespace veltrano {

// Reads the invoice file at `xml_path`. Returns nullopt when the file cannot be read,
// is not well-formed XML (a signed .p7m envelope, a truncated file, bytes invalid in
// the declared encoding, an undefined or external entity) or lacks header or body; the
// diagnostic lines above say which. Nothing outside the file is ever loaded.
std::optional<ParsedInvoice> parse_invoice(const std::string& xml_path);

// As parse_invoice, on the bytes of a file already in memory; `path_for_messages` is
// only written into the diagnostic lines.
std::optional<ParsedInvoice> parse_invoice_text(std::string_view bytes,
                                                std::string_view path_for_messages);

}  // namespace veltrano
