/*
 * Converts the client's "parsed" JSON object into an InvoiceRecord: three header text members,
 * then each element of "artikel" into a line record with text and number members. Every member
 * reader returns nullopt for an absent or null member and throws std::invalid_argument through
 * refuse() for a wrong type. So one bad member aborts the whole conversion, and no partial record
 * is returned.
 */
#include "server/invoice_record_json.h"

#include <stdexcept>
#include <string>

namespace veltrano {

namespace {

// The message names the member and the expected type in German, for example "Mitglied 'menge':
// Zahl oder null erwartet".
[[noreturn]] void refuse(const char* name, const char* expected) {
  throw std::invalid_argument(std::string("Mitglied '") + name + "': " + expected + " erwartet");
}

std::optional<double> optional_number_member(const json::Value& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) refuse(name, "Zahl oder null");
  // JSON integers also pass is_number, so a quantity of 3 is read as the double 3.0.
  return it->get<double>();
}

InvoiceLineRecord line_from_json(const json::Value& line) {
  // An element that is not an object is reported under "artikel", the name of the list that holds
  // it.
  if (!line.is_object()) refuse("artikel", "Liste von Objekten");
  // The members are initialised by position, so this order has to follow the declaration order of
  // InvoiceLineRecord's fields.
  return {optional_text_member(line, "lieferscheinnummer"),
          optional_text_member(line, "lieferscheindatum"),
          optional_text_member(line, "artikelkodex"),
          optional_text_member(line, "beschreibung"),
          optional_number_member(line, "menge"),
          optional_text_member(line, "einheit"),
          optional_number_member(line, "listenpreis"),
          optional_number_member(line, "skonto1"),
          optional_number_member(line, "skonto2"),
          optional_number_member(line, "skonto3"),
          optional_number_member(line, "nettopreis")};
}

}  // namespace

std::optional<std::string> optional_text_member(const json::Value& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(name, "Text oder null");
  return it->get<std::string>();
}

InvoiceRecord invoice_record_from_json(const json::Value& parsed) {
  if (!parsed.is_object()) refuse("parsed", "Objekt");
  InvoiceRecord record{optional_text_member(parsed, "lieferant"),
                       optional_text_member(parsed, "rechnungsnummer"),
                       optional_text_member(parsed, "rechnungsdatum"),
                       {}};
  const auto artikel = parsed.find("artikel");
  // A missing or null "artikel" leaves the empty list from the initializer above.
  if (artikel == parsed.end() || artikel->is_null()) return record;
  if (!artikel->is_array()) refuse("artikel", "Liste von Objekten");
  record.artikel.reserve(artikel->size());
  // A refusal from any line leaves this loop, and the partly built record is discarded.
  for (const auto& line : *artikel) record.artikel.push_back(line_from_json(line));
  return record;
}

}  // namespace veltrano
