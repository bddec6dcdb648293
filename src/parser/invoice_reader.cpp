#include "parser/invoice_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parser/xml_document.h"
#include "text/decimal.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

constexpr const char* kUnknown = "Unbekannt";
constexpr std::size_t kDiscountSlots = 3;

using Found = std::optional<XmlElement>;

// One diagnostic line in one write to the standard output, unbuffered: the service may
// be stopped right after, and lines of readings on other threads must not mix with it.
// Holding the stdio lock and flushing first keeps the order with what others print.
void print_line(std::string line) {
  line += '\n';
  flockfile(stdout);
  std::fflush(stdout);
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;  // a closed standard output loses the diagnostic, not the reading
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  funlockfile(stdout);
}

void keep_first(Found& slot, const XmlElement& element) {
  if (!slot) slot = element;
}

// Untrimmed text, "" when the element is absent or has none.
std::string text_of(const Found& element) { return element ? element->text() : std::string(); }

std::string trimmed_text_of(const Found& element) {
  return std::string(trim_white_space(text_of(element)));
}

// Header fields: "Unbekannt" when absent or without text, but "" for white space only.
std::string field_or_unknown(const Found& element) {
  const std::string text = text_of(element);
  return text.empty() ? kUnknown : std::string(trim_white_space(text));
}

// Number conversion of an element's text, the text being "0" when the element is
// absent. nullopt when the text is not a decimal number after commas became points.
std::optional<double> number_of(const Found& element) {
  if (!element) return 0.0;
  std::string text = element->text();
  std::replace(text.begin(), text.end(), ',', '.');
  return parse_decimal(text);
}

struct DeliveryNote {
  std::string number;
  std::string date;
};

// Delivery notes by referenced line number, and the note of all other lines: the first
// note without references that has a number (else the last such note, else none).
struct DeliveryNotes {
  std::unordered_map<std::string, DeliveryNote> by_line;
  DeliveryNote fallback;

  const DeliveryNote& for_line(const std::string& line_number) const {
    const auto entry = by_line.find(line_number);
    return entry != by_line.end() ? entry->second : fallback;
  }
};

// The parts of the body the reader uses, gathered in one walk.
struct BodyParts {
  Found number;
  Found date;
  std::vector<XmlElement> delivery_notes;
  std::vector<XmlElement> lines;
};

BodyParts gather_body(const XmlElement& body) {
  BodyParts parts;
  body.for_each_below([&](const XmlElement& element) {
    const std::string_view name = element.local_name();
    if (name == "DatiGeneraliDocumento") {
      if (!parts.number) parts.number = element.first_child("Numero");
      if (!parts.date) parts.date = element.first_child("Data");
    } else if (name == "DatiGenerali") {
      element.for_each_child([&](const XmlElement& child) {
        if (child.is("DatiDDT")) parts.delivery_notes.push_back(child);
        return Walk::kContinue;
      });
    } else if (name == "DettaglioLinee") {
      parts.lines.push_back(element);
    }
    return Walk::kContinue;
  });
  return parts;
}

DeliveryNotes read_delivery_notes(const std::vector<XmlElement>& elements) {
  DeliveryNotes notes;
  for (const XmlElement& element : elements) {
    Found number;
    Found date;
    std::vector<XmlElement> references;
    element.for_each_below([&](const XmlElement& child) {
      const std::string_view name = child.local_name();
      if (name == "NumeroDDT") {
        keep_first(number, child);
      } else if (name == "DataDDT") {
        keep_first(date, child);
      } else if (name == "RiferimentoNumeroLinea") {
        references.push_back(child);
      }
      return Walk::kContinue;
    });
    DeliveryNote note{trimmed_text_of(number), trimmed_text_of(date)};
    if (references.empty()) {
      if (notes.fallback.number.empty()) notes.fallback = std::move(note);
      continue;
    }
    // A note with references never becomes the fallback, even if none of them has text.
    for (const XmlElement& reference : references) {
      const std::string line_number = reference.text();
      if (line_number.empty()) continue;
      notes.by_line[std::string(trim_white_space(line_number))] = note;
    }
  }
  return notes;
}

ParsedInvoiceLine read_line(const XmlElement& line, const DeliveryNotes& notes) {
  Found line_number, article_code, description, quantity, unit, unit_price, line_total;
  std::vector<XmlElement> discounts;
  line.for_each_below([&](const XmlElement& element) {
    const std::string_view name = element.local_name();
    if (name == "NumeroLinea") {
      keep_first(line_number, element);
    } else if (name == "CodiceArticolo") {
      if (!article_code) article_code = element.first_child("CodiceValore");
    } else if (name == "Descrizione") {
      keep_first(description, element);
    } else if (name == "Quantita") {
      keep_first(quantity, element);
    } else if (name == "UnitaMisura") {
      keep_first(unit, element);
    } else if (name == "PrezzoUnitario") {
      keep_first(unit_price, element);
    } else if (name == "PrezzoTotale") {
      keep_first(line_total, element);
    } else if (name == "ScontoMaggiorazione") {
      if (discounts.size() < kDiscountSlots) discounts.push_back(element);
    }
    return Walk::kContinue;
  });

  ParsedInvoiceLine result;
  const DeliveryNote& note = notes.for_line(trimmed_text_of(line_number));
  result.lieferscheinnummer = note.number;
  result.lieferscheindatum = note.date;
  result.artikelkodex = text_of(article_code);
  result.beschreibung = text_of(description);
  result.menge = number_of(quantity).value_or(0.0);
  result.einheit = text_of(unit);
  result.listenpreis = number_of(unit_price).value_or(0.0);

  // The kind of the element (discount or surcharge) is not consulted; an element
  // without a percentage still takes its slot.
  double* const slots[kDiscountSlots] = {&result.skonto1, &result.skonto2, &result.skonto3};
  for (std::size_t i = 0; i < discounts.size(); ++i) {
    *slots[i] = number_of(discounts[i].first_below("Percentuale")).value_or(0.0);
  }

  double net_unit = result.listenpreis;
  if (const std::optional<double> total = number_of(line_total)) {
    if (result.menge > 0) net_unit = *total / result.menge;
  }
  result.nettopreis = round_half_even(net_unit, 4);
  return result;
}

ParsedInvoice read_invoice(const XmlElement& header, const XmlElement& body) {
  ParsedInvoice invoice;
  invoice.lieferant = field_or_unknown(header.first_below("Denominazione"));
  BodyParts parts = gather_body(body);
  invoice.rechnungsnummer = field_or_unknown(parts.number);
  invoice.rechnungsdatum = field_or_unknown(parts.date);
  const DeliveryNotes notes = read_delivery_notes(parts.delivery_notes);
  invoice.artikel.reserve(parts.lines.size());
  for (const XmlElement& line : parts.lines) invoice.artikel.push_back(read_line(line, notes));
  return invoice;
}

// The whole content of the file, or the file system's message.
bool read_file(const std::string& path, std::string& content, std::string& error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (file == nullptr) {
    error = std::generic_category().message(errno);
    return false;
  }
  char buffer[1 << 16];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    content.append(buffer, count);
  }
  if (const int read_error = std::ferror(file.get()) ? errno : 0; read_error != 0) {
    error = std::generic_category().message(read_error);
    return false;
  }
  return true;
}

void print_failure(std::string_view path, std::string_view message) {
  print_line("[ERROR] Fehler beim Verarbeiten von " + std::string(path) + ": " +
             std::string(message));
}

}  // namespace

std::optional<ParsedInvoice> parse_invoice_text(std::string_view bytes,
                                                std::string_view path_for_messages) {
  try {
    const XmlDocument document(bytes);
    const XmlElement root = document.root();
    print_line("[DEBUG] root.tag = " + root.expanded_name());
    const Found header = root.first_below("FatturaElettronicaHeader");
    const Found body = root.first_below("FatturaElettronicaBody");
    if (!header || !body) {
      print_line("[DEBUG] Header/Body nicht gefunden in " + std::string(path_for_messages));
      return std::nullopt;
    }
    return read_invoice(*header, *body);
  } catch (const std::exception& failure) {
    print_failure(path_for_messages, failure.what());
    return std::nullopt;
  }
}

std::optional<ParsedInvoice> parse_invoice(const std::string& xml_path) {
  std::string content;
  std::string error;
  try {
    if (!read_file(xml_path, content, error)) {
      print_failure(xml_path, error);
      return std::nullopt;
    }
  } catch (const std::exception& failure) {  // a file too large for memory
    print_failure(xml_path, failure.what());
    return std::nullopt;
  }
  return parse_invoice_text(content, xml_path);
}

}  // namespace veltrano
