/*
 * Drives the invoice reader through parse_invoice_text and parse_invoice, using FatturaPA
 * documents built from strings as well as fixture and sample files, and checks both the returned
 * ParsedInvoice and the diagnostic lines printed to standard output. Each reading goes through
 * capture, which records stdout and stderr, so tests can assert the exact [DEBUG] and [ERROR]
 * lines and an empty stderr. The builders produce a header holding the supplier's Denominazione
 * and a body with DatiGenerali and DatiBeniServizi. Tests cover field lookup rules, number
 * parsing, delivery-note mapping, encodings, rejection of unreadable or external content, and
 * concurrent readings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "parser/invoice_reader.h"
#include "test_support.h"

namespace veltrano {
namespace {

using testing::fixtures_dir;
using testing::samples_dir;
using testing::TempDir;

// Namespace put on the root by invoice(); element lookup ignores it, so it only shows up in the
// printed root tag in {namespace}local form.
constexpr const char* kNamespace = "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2";

// ---- A tiny builder for invoice XML -------------------------------------------------

std::string el(std::string_view name, std::string_view content) {
  // Content is inserted verbatim without escaping, so callers can nest elements or pass entity
  // references, CDATA and comments directly.
  std::string xml = "<";
  xml += name;
  xml += ">";
  xml += content;
  xml += "</";
  xml += name;
  xml += ">";
  return xml;
}

// Elements in order, each {name, content}.
std::string els(std::initializer_list<std::pair<std::string_view, std::string_view>> parts) {
  std::string xml;
  for (const auto& [name, content] : parts) xml += el(name, content);
  return xml;
}

// Places the given element at CedentePrestatore/DatiAnagrafici/Anagrafica; passing an empty string
// yields a header with no Denominazione at all.
std::string supplier_header(std::string_view denominazione_element) {
  return el("FatturaElettronicaHeader",
            el("CedentePrestatore", el("DatiAnagrafici", el("Anagrafica", denominazione_element))));
}

std::string body(std::string_view dati_generali, std::string_view lines) {
  return el("FatturaElettronicaBody",
            el("DatiGenerali", dati_generali) + el("DatiBeniServizi", lines));
}

// The defaults give a usable number and date, so tests that don't look at them still get an
// invoice.
std::string document_data(std::string_view numero = "1", std::string_view data = "2024-01-31") {
  return el("DatiGeneraliDocumento", els({{"Data", data}, {"Numero", numero}}));
}

// Each reference becomes a RiferimentoNumeroLinea after NumeroDDT and DataDDT; a note built with
// no references can serve as the fallback note for unmatched lines.
std::string ddt(std::string_view number, std::string_view date,
                std::initializer_list<std::string_view> references = {}) {
  std::string content = els({{"NumeroDDT", number}, {"DataDDT", date}});
  for (const auto reference : references) content += el("RiferimentoNumeroLinea", reference);
  return el("DatiDDT", content);
}

std::string line(std::string_view content) { return el("DettaglioLinee", content); }

// A whole FatturaPA document with the usual "p:" prefix around header and body.
std::string invoice(std::string_view header, std::string_view body_xml) {
  // The declaration announces UTF-8, so the builders' literals must hold UTF-8 bytes; tests of
  // other encodings write their own declaration.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p:FatturaElettronica xmlns:p=\"";
  xml += kNamespace;
  xml += "\" versione=\"FPR12\">";
  xml += header;
  xml += body_xml;
  xml += "</p:FatturaElettronica>\n";
  return xml;
}

// An invoice whose body holds `lines` and, in DatiGenerali, `dati_generali_extra`.
std::string invoice_with_lines(std::string_view lines, std::string_view dati_generali_extra = "") {
  // dati_generali_extra is appended after the default DatiGeneraliDocumento, which is how tests
  // inject DatiDDT notes or stray elements into DatiGenerali.
  return invoice(supplier_header(el("Denominazione", "ACME S.p.A.")),
                 body(document_data() + std::string(dati_generali_extra), lines));
}

// ---- Reading with the diagnostic lines captured --------------------------------------

struct Reading {
  // Empty when the reader gave up, either on unreadable input or on a missing header or body.
  std::optional<ParsedInvoice> invoice;
  std::string out;  // standard output during the reading
  std::string err;  // standard error: libxml2 must print nothing
};

template <typename Read>
Reading capture(Read read) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The read runs between the start and end of both captures, so anything it prints lands in the
  // returned strings rather than on the console.
  auto invoice = read();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {std::move(invoice), ::testing::internal::GetCapturedStdout(), std::move(err)};
}

// The path is not checked against the text; it only appears in the diagnostic lines, as the
// expected messages show.
Reading read_text(std::string_view xml, std::string_view path = "in.xml") {
  return capture([&] { return parse_invoice_text(xml, path); });
}

Reading read_path(const std::filesystem::path& path) {
  return capture([&] { return parse_invoice(path.string()); });
}

// Splits on '\n' and tags a last line lacking its newline with "<no newline>", so whole-line
// comparisons also fail when a line end is missing; empty output gives no lines and "a\n" gives
// one.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> result;
  std::size_t begin = 0;
  while (begin < out.size()) {
    const std::size_t end = out.find('\n', begin);
    if (end == std::string::npos) {
      result.push_back(out.substr(begin) + "<no newline>");
      break;
    }
    result.push_back(out.substr(begin, end - begin));
    begin = end + 1;
  }
  return result;
}

// The only line of a failed reading: the "[ERROR]" line for `path`.
void expect_error_line(const Reading& reading, std::string_view path,
                       std::string_view message_part = "") {
  // Requires no invoice, exactly one output line that starts with the error prefix and path, a
  // non-empty message containing message_part, and an empty stderr; the empty default message_part
  // matches any message because find("") returns 0.
  EXPECT_FALSE(reading.invoice.has_value());
  const auto out = lines_of(reading.out);
  // A fatal assertion here returns only from this helper, so its later checks are skipped while
  // the calling test goes on.
  ASSERT_EQ(1u, out.size()) << reading.out;
  const std::string prefix = "[ERROR] Fehler beim Verarbeiten von " + std::string(path) + ": ";
  EXPECT_EQ(prefix, out[0].substr(0, prefix.size())) << out[0];
  EXPECT_GT(out[0].size(), prefix.size()) << "no message: " << out[0];
  EXPECT_NE(std::string::npos, out[0].find(message_part)) << out[0];
  EXPECT_EQ("", reading.err);
}

// Wraps line_content in a one-line invoice and returns that line, or a default line after
// recording a failure, so a loop calling it keeps running.
ParsedInvoiceLine only_line(std::string_view line_content) {
  const Reading reading = read_text(invoice_with_lines(line(line_content)));
  if (!reading.invoice || reading.invoice->artikel.size() != 1) {
    ADD_FAILURE() << "expected one line: " << reading.out;
    return {};
  }
  return reading.invoice->artikel[0];
}

// ---- Header fields --------------------------------------------------------------------

TEST(ParserHeaderFields, SupplierIsTrimmedTextOfFirstDenominazioneOrUnbekannt) {
  struct Case {
    std::string header;
    std::string expected;
  };
  // Trimming also strips U+00A0 and U+3000, yet text made only of white space gives "" rather than
  // "Unbekannt": the fallback applies when there is no Denominazione or no text before its first
  // child. Entities, character references and CDATA are resolved, and comments and processing
  // instructions drop out while the text around them is joined.
  const Case cases[] = {
      {supplier_header(el("Denominazione", "  ACME S.p.A.\n ")), "ACME S.p.A."},
      {supplier_header(el("Denominazione", " \t\u00a0\u3000 ")), ""},  // white space only
      {supplier_header("<Denominazione/>"), "Unbekannt"},
      {supplier_header(el("Denominazione", "")), "Unbekannt"},
      {supplier_header(""), "Unbekannt"},
      {supplier_header(el("Denominazione", "A &amp; B &#8364; <![CDATA[<C>]]>")), "A & B € <C>"},
      {supplier_header(el("Denominazione", "Ro<!-- note -->ssi<?pi x?> srl")), "Rossi srl"},
      // Text ends at the first child element.
      {supplier_header(el("Denominazione", "Alfa<b>Beta</b>Gamma")), "Alfa"},
      {supplier_header(el("Denominazione", "<b>Beta</b>Gamma")), "Unbekannt"},
      // A supplier that is a person: the next Denominazione in the header (the customer's).
      {el("FatturaElettronicaHeader",
          el("CedentePrestatore",
             el("Anagrafica", els({{"Nome", "Mario"}, {"Cognome", "Rossi"}}))) +
              el("CessionarioCommittente", el("Anagrafica", el("Denominazione", "Cliente Srl")))),
       "Cliente Srl"},
      // Any depth, first in document order.
      {el("FatturaElettronicaHeader",
          el("X", el("Y", el("Denominazione", "Deep"))) + el("Denominazione", "Shallow")),
       "Deep"},
      // Names match exactly and case-sensitively.
      {supplier_header(el("denominazione", "x") + el("DenominazioneX", "y")), "Unbekannt"},
  };
  for (const Case& c : cases) {
    // Each header is paired with a body that has document data but no lines, so only lieferant
    // varies between cases.
    const Reading reading = read_text(invoice(c.header, body(document_data(), "")));
    ASSERT_TRUE(reading.invoice) << c.header << "\n" << reading.out;
    EXPECT_EQ(c.expected, reading.invoice->lieferant) << c.header;
  }
}

TEST(ParserHeaderFields, NumberAndDateAreDirectChildrenOfDatiGeneraliDocumento) {
  struct Case {
    std::string dati_generali;
    std::string numero;
    std::string data;
  };
  // Numero and Data are taken from DatiGeneraliDocumento elements at any depth below the body,
  // each field from the first such element having that direct child, trimmed but not checked, so
  // "not a date" passes through. An empty child gives "Unbekannt", white space gives "", and
  // Numero or Data under other parents such as DatiOrdineAcquisto is ignored.
  const Case cases[] = {
      {document_data("  FT/12 ", "\n 2014-12-18 "), "FT/12", "2014-12-18"},
      {document_data("1091-45-51", "not a date"), "1091-45-51", "not a date"},  // as written
      {document_data(" ", "\u00a0"), "", ""},
      {el("DatiGeneraliDocumento", "<Numero/><Data></Data>"), "Unbekannt", "Unbekannt"},
      {el("DatiGeneraliDocumento", el("TipoDocumento", "TD01")), "Unbekannt", "Unbekannt"},
      // Not a direct child: not found.
      {el("DatiGeneraliDocumento", el("X", els({{"Numero", "9"}, {"Data", "2020-01-01"}}))),
       "Unbekannt", "Unbekannt"},
      // The first DatiGeneraliDocumento that has the child, each field on its own.
      {el("DatiGeneraliDocumento", el("Numero", "A")) +
           el("DatiGeneraliDocumento", els({{"Numero", "B"}, {"Data", "2020-02-02"}})),
       "A", "2020-02-02"},
      // Elsewhere in the body and nested deeper: still "any depth" below the body.
      {el("DatiOrdineAcquisto", els({{"Numero", "X"}, {"Data", "2000-01-01"}})) +
           el("Z", document_data("7", "2021-07-07")),
       "7", "2021-07-07"},
  };
  for (const Case& c : cases) {
    const Reading reading =
        read_text(invoice(supplier_header(el("Denominazione", "S")), body(c.dati_generali, "")));
    ASSERT_TRUE(reading.invoice) << c.dati_generali << "\n" << reading.out;
    EXPECT_EQ(c.numero, reading.invoice->rechnungsnummer) << c.dati_generali;
    EXPECT_EQ(c.data, reading.invoice->rechnungsdatum) << c.dati_generali;
  }
}

TEST(ParserHeaderFields, DocumentDataInTheHeaderIsNotRead) {
  // Document data is only searched below FatturaElettronicaBody, so a DatiGeneraliDocumento in the
  // header leaves both fields at "Unbekannt"; an empty body still yields an invoice, just with no
  // lines.
  const Reading reading = read_text(invoice(
      el("FatturaElettronicaHeader", el("Denominazione", "S") + document_data("H1", "1999-01-01")),
      el("FatturaElettronicaBody", "")));
  ASSERT_TRUE(reading.invoice) << reading.out;
  EXPECT_EQ("Unbekannt", reading.invoice->rechnungsnummer);
  EXPECT_EQ("Unbekannt", reading.invoice->rechnungsdatum);
  EXPECT_TRUE(reading.invoice->artikel.empty());
}

// ---- Namespaces, prefixes and the shape around header and body ------------------------

TEST(ParserDocumentShape, NamesMatchOnLocalNamesInAnyNamespace) {
  // Lookup compares local names only, so a prefix, a default namespace, a namespace reset or no
  // namespace all work. Header and body are found at any depth below the root, so wrappers such as
  // Envelope are passed through and the printed tag is that of the outermost element.
  const std::string inner = el("FatturaElettronicaHeader", el("Denominazione", "S")) +
                            el("FatturaElettronicaBody", document_data("5", "2024-05-05"));
  struct Case {
    std::string name;
    std::string xml;
    std::string root_tag;
  };
  const std::string ns = kNamespace;
  const Case cases[] = {
      {"p prefix",
       invoice(el("FatturaElettronicaHeader", el("Denominazione", "S")),
               el("FatturaElettronicaBody", document_data("5", "2024-05-05"))),
       "{" + ns + "}FatturaElettronica"},
      {"ns2 prefix on every element",
       "<ns2:FatturaElettronica xmlns:ns2=\"" + ns +
           "\"><ns2:FatturaElettronicaHeader><ns2:Denominazione>S</ns2:Denominazione>"
           "</ns2:FatturaElettronicaHeader><ns2:FatturaElettronicaBody><ns2:DatiGeneraliDocumento>"
           "<ns2:Data>2024-05-05</ns2:Data><ns2:Numero>5</ns2:Numero></ns2:DatiGeneraliDocumento>"
           "</ns2:FatturaElettronicaBody></ns2:FatturaElettronica>",
       "{" + ns + "}FatturaElettronica"},
      {"default namespace",
       "<FatturaElettronica xmlns=\"" + ns + "\">" + inner + "</FatturaElettronica>",
       "{" + ns + "}FatturaElettronica"},
      {"default namespace reset on the children",
       "<FatturaElettronica xmlns=\"urn:a\"><FatturaElettronicaHeader xmlns=\"\">"
       "<Denominazione>S</Denominazione></FatturaElettronicaHeader>"
       "<FatturaElettronicaBody xmlns=\"\">" +
           document_data("5", "2024-05-05") + "</FatturaElettronicaBody></FatturaElettronica>",
       "{urn:a}FatturaElettronica"},
      {"no namespace", "<FatturaElettronica>" + inner + "</FatturaElettronica>",
       "FatturaElettronica"},
      {"other namespaces on inner elements",
       "<FatturaElettronica><a:FatturaElettronicaHeader xmlns:a=\"urn:a\"><b:Denominazione "
       "xmlns:b=\"urn:b\">S</b:Denominazione></a:FatturaElettronicaHeader>"
       "<FatturaElettronicaBody xmlns=\"urn:c\">" +
           document_data("5", "2024-05-05") + "</FatturaElettronicaBody></FatturaElettronica>",
       "FatturaElettronica"},
      {"namespace name with a blank",
       "<FatturaElettronica xmlns=\"http://x/ a b\">" + inner + "</FatturaElettronica>",
       "{http://x/ a b}FatturaElettronica"},
      {"wrapper element",
       "<Envelope><Payload><FatturaElettronica>" + inner +
           "</FatturaElettronica></Payload></Envelope>",
       "Envelope"},
      {"header and body directly under any root", "<Anything>" + inner + "</Anything>", "Anything"},
  };
  for (const Case& c : cases) {
    const Reading reading = read_text(c.xml);
    ASSERT_TRUE(reading.invoice) << c.name << "\n" << reading.out;
    // A successful reading prints exactly one debug line, and the whole output is compared against
    // it.
    EXPECT_EQ("[DEBUG] root.tag = " + c.root_tag + "\n", reading.out) << c.name;
    EXPECT_EQ("S", reading.invoice->lieferant) << c.name;
    EXPECT_EQ("5", reading.invoice->rechnungsnummer) << c.name;
    EXPECT_EQ("2024-05-05", reading.invoice->rechnungsdatum) << c.name;
  }
}

TEST(ParserDocumentShape, MissingHeaderOrBodyGivesNullAndTwoDebugLines) {
  struct Case {
    std::string name;
    std::string xml;
    std::string root_tag;
  };
  // A missing header or body gives no invoice and a second debug line naming the path instead of
  // an error line. The search starts below the root, so a root that merely carries the header's or
  // body's name does not count.
  const Case cases[] = {
      {"no body", "<F>" + el("FatturaElettronicaHeader", "") + "</F>", "F"},
      {"no header", "<F>" + el("FatturaElettronicaBody", "") + "</F>", "F"},
      {"neither", "<p:F xmlns:p=\"urn:x\"/>", "{urn:x}F"},
      // The start element of a search is excluded: a root named like the header or the body
      // is not found.
      {"root named like the header",
       "<FatturaElettronicaHeader>" + el("FatturaElettronicaBody", document_data()) +
           "</FatturaElettronicaHeader>",
       "FatturaElettronicaHeader"},
      {"root named like the body",
       "<FatturaElettronicaBody>" + el("FatturaElettronicaHeader", el("Denominazione", "S")) +
           document_data() + "</FatturaElettronicaBody>",
       "FatturaElettronicaBody"},
      {"case matters", "<F><fatturaElettronicaHeader/>" + el("FatturaElettronicaBody", "") + "</F>",
       "F"},
  };
  for (const Case& c : cases) {
    // A path with a space checks that the path is echoed exactly as passed.
    const Reading reading = read_text(c.xml, "/tmp/up load.xml");
    EXPECT_FALSE(reading.invoice) << c.name;
    EXPECT_EQ("[DEBUG] root.tag = " + c.root_tag +
                  "\n[DEBUG] Header/Body nicht gefunden in /tmp/up load.xml\n",
              reading.out)
        << c.name;
  }
}

TEST(ParserDocumentShape, RootNamedLikeTheBodyStillFindsANestedBody) {
  // The outer element is the root and excluded from the search, so only the nested
  // FatturaElettronicaBody is found and its Numero "in" is read.
  const Reading reading = read_text(
      "<FatturaElettronicaBody>" + el("FatturaElettronicaHeader", el("Denominazione", "S")) +
      el("FatturaElettronicaBody", document_data("in", "d")) + "</FatturaElettronicaBody>");
  ASSERT_TRUE(reading.invoice) << reading.out;
  EXPECT_EQ("in", reading.invoice->rechnungsnummer);
}

TEST(ParserDocumentShape, OnlyTheFirstBodyIsRead) {
  // Header fields, lines and delivery notes all come from the first body; the second body's line
  // and its note D2 play no part.
  const std::string first = body(document_data("B1", "2024-01-01") + ddt("D1", "2024-01-01"),
                                 line(els({{"NumeroLinea", "1"}, {"Descrizione", "first"}})) +
                                     line(els({{"NumeroLinea", "2"}, {"Descrizione", "second"}})));
  const std::string second =
      body(document_data("B2", "2024-02-02") + ddt("D2", "2024-02-02", {"3"}),
           line(els({{"NumeroLinea", "3"}, {"Descrizione", "other invoice"}})));
  const Reading reading =
      read_text(invoice(supplier_header(el("Denominazione", "S")), first + second));
  ASSERT_TRUE(reading.invoice) << reading.out;
  EXPECT_EQ("B1", reading.invoice->rechnungsnummer);
  EXPECT_EQ("2024-01-01", reading.invoice->rechnungsdatum);
  ASSERT_EQ(2u, reading.invoice->artikel.size());
  EXPECT_EQ("first", reading.invoice->artikel[0].beschreibung);
  EXPECT_EQ("second", reading.invoice->artikel[1].beschreibung);
  // The second line has no reference of its own and gets D1, the first body's note without
  // references.
  EXPECT_EQ("D1", reading.invoice->artikel[1].lieferscheinnummer);
}

// ---- Lines ------------------------------------------------------------------------------

TEST(ParserLines, TextsAreUntrimmedAndEmptyWhenMissing) {
  // Unlike the header fields, line texts keep leading and trailing white space and newlines, while
  // entity references are still resolved.
  const ParsedInvoiceLine full =
      only_line(els({{"NumeroLinea", "1"},
                     {"CodiceArticolo", els({{"CodiceTipo", "EAN"}, {"CodiceValore", " 800123 "}})},
                     {"Descrizione", "  Vite M4 &amp; dado\n"},
                     {"Quantita", "2"},
                     {"UnitaMisura", " kg "},
                     {"PrezzoUnitario", "1"}}));
  EXPECT_EQ(" 800123 ", full.artikelkodex);
  EXPECT_EQ("  Vite M4 & dado\n", full.beschreibung);
  EXPECT_EQ(" kg ", full.einheit);

  // Self-closed and empty elements read the same as absent ones.
  const ParsedInvoiceLine empty = only_line("<Descrizione/><UnitaMisura></UnitaMisura>");
  EXPECT_EQ(ParsedInvoiceLine{}, empty);  // every member at its "none" value
}

TEST(ParserLines, ArticleCodeIsTheFirstCodiceValoreDirectlyBelowACodiceArticolo) {
  struct Case {
    std::string content;
    std::string expected;
  };
  // CodiceArticolo elements are tried in document order at any depth in the line, and the first
  // with a direct CodiceValore child decides, even when that child is empty. A CodiceValore
  // outside a CodiceArticolo, or nested deeper inside one, is ignored.
  const Case cases[] = {
      {el("CodiceArticolo", el("CodiceTipo", "INT")) +
           el("CodiceArticolo", els({{"CodiceTipo", "EAN"}, {"CodiceValore", "B"}})),
       "B"},
      {el("CodiceArticolo", els({{"CodiceValore", "A1"}, {"CodiceValore", "A2"}})) +
           el("CodiceArticolo", el("CodiceValore", "B")),
       "A1"},
      {el("CodiceArticolo", el("X", el("CodiceValore", "deep"))), ""},
      {el("CodiceValore", "loose"), ""},
      {el("X", el("CodiceArticolo", el("CodiceValore", "nested"))), "nested"},
      {el("CodiceArticolo", "<CodiceValore/>") + el("CodiceArticolo", el("CodiceValore", "B")),
       ""},  // the first one found has no text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, only_line(c.content).artikelkodex) << c.content;
  }
}

TEST(ParserLines, EveryDettaglioLineeBelowTheBodyIsALineInDocumentOrder) {
  // DettaglioLinee elements count at any depth below the body, even inside DatiGenerali or a
  // wrapper, and an empty one is still a line. In document order the one injected into
  // DatiGenerali comes first, since DatiGenerali precedes DatiBeniServizi.
  const std::string lines = line(el("Descrizione", "one")) + "<DettaglioLinee/>" +
                            el("Altro", line(el("Descrizione", "three")));
  const std::string extra = line(el("Descrizione", "in DatiGenerali"));
  const Reading reading = read_text(invoice_with_lines(lines, extra));
  ASSERT_TRUE(reading.invoice) << reading.out;
  std::vector<std::string> descriptions;
  for (const auto& l : reading.invoice->artikel) descriptions.push_back(l.beschreibung);
  EXPECT_EQ((std::vector<std::string>{"in DatiGenerali", "one", "", "three"}), descriptions);
}

TEST(ParserLines, NumbersAcceptACommaAndReadAsZeroOtherwise) {
  struct Case {
    std::string text;
    double expected;
  };
  // Texts are trimmed, Unicode spaces included, and a single comma is read as the decimal point,
  // so "1,5E-2" gives 0.015. Both a comma and a dot, a currency or unit, a grouping character,
  // hex, inf or nan all give 0.0 for the field rather than failing the reading.
  const Case cases[] = {
      {"12,50", 12.5},        {"1.234,56", 0.0}, {"1,234.56", 0.0}, {" 5 ", 5.0},
      {"\u00a05\u2003", 5.0}, {"+3", 3.0},       {"-2.5", -2.5},    {"1e3", 1000.0},
      {"1,5E-2", 0.015},      {".5", 0.5},       {"5.", 5.0},       {"€5", 0.0},
      {"5 EUR", 0.0},         {"abc", 0.0},      {"", 0.0},         {"inf", 0.0},
      {"nan", 0.0},           {"1_000", 0.0},    {"0x10", 0.0},     {"1 000", 0.0},
      {"5&#44;25", 5.25},  // a comma written as a character reference
  };
  for (const Case& c : cases) {
    // The same text goes into Quantita and PrezzoUnitario, so both fields must follow one parsing
    // rule.
    const ParsedInvoiceLine l = only_line(els({{"Quantita", c.text}, {"PrezzoUnitario", c.text}}));
    EXPECT_EQ(c.expected, l.menge) << "'" << c.text << "'";
    EXPECT_EQ(c.expected, l.listenpreis) << "'" << c.text << "'";
  }
  const ParsedInvoiceLine absent = only_line(el("Descrizione", "x"));
  EXPECT_EQ(0.0, absent.menge);
  EXPECT_EQ(0.0, absent.listenpreis);
  EXPECT_EQ(0.1 + 0.2, only_line(el("Quantita", "0.30000000000000004")).menge);  // unrounded
}

TEST(ParserLines, NetUnitPriceIsTotalByQuantityWithFallbacksRoundedToFourPlaces) {
  struct Case {
    const char* name;
    std::optional<std::string> quantity;
    std::string unit_price;
    std::optional<std::string> total;  // nullopt: no PrezzoTotale element
    double expected;
  };
  // nettopreis is PrezzoTotale divided by Quantita, rounded to four places with exact ties going
  // to the even digit: 0.25 / 8 = 0.03125 gives 0.0312, and 0.75 / 8 = 0.09375 gives 0.0938. A
  // Quantita that is absent, not a number or not positive, or a PrezzoTotale that is empty or not
  // a number, switches to the list price, rounded the same way (7.123456 gives 7.1235). An absent
  // PrezzoTotale, however, reads as 0 and divides to 0.
  const Case cases[] = {
      {"10/3", "3", "9", "10", 3.3333},
      {"exact tie to even", "8", "1", "0.25", 0.0312},
      {"tie to even, upwards", "8", "1", "0.75", 0.0938},
      {"comma decimals", "2,5", "4", "10,00", 4.0},
      {"no PrezzoTotale reads as 0", "2", "5", std::nullopt, 0.0},
      {"empty PrezzoTotale: list price", "2", "5", "", 5.0},
      {"PrezzoTotale not a number: list price", "2", "5", "n/a", 5.0},
      {"no Quantita: list price", std::nullopt, "7.123456", "100", 7.1235},
      {"quantity 0: list price", "0", "5", "10", 5.0},
      {"negative quantity: list price", "-2", "5", "10", 5.0},
      {"quantity not a number: list price", "zwei", "5", "10", 5.0},
      {"negative total", "4", "-1", "-2", -0.5},
      {"nothing usable", "x", "y", "z", 0.0},
  };
  for (const Case& c : cases) {
    std::string content;
    if (c.quantity) content += el("Quantita", *c.quantity);
    content += el("PrezzoUnitario", c.unit_price);
    if (c.total) content += el("PrezzoTotale", *c.total);
    // Exact double comparison: the rounded result must equal the literal as the compiler reads it,
    // e.g. 3.3333.
    EXPECT_EQ(c.expected, only_line(content).nettopreis) << c.name;
  }
}

TEST(ParserLines, FirstThreeDiscountElementsFillTheSlots) {
  const auto discount = [](std::string_view content) { return el("ScontoMaggiorazione", content); };
  struct Case {
    const char* name;
    std::string content;
    double s1, s2, s3;
  };
  // skonto1 to skonto3 follow the first three ScontoMaggiorazione elements in order, each taking
  // the first Percentuale at any depth inside its element. An element without a percentage, or
  // with an unparsable one such as "10 %", still uses up its slot with 0. A surcharge (Tipo MG) is
  // stored like a discount.
  const Case cases[] = {
      {"none", "", 0, 0, 0},
      {"amount only keeps its slot",
       discount(els({{"Tipo", "SC"}, {"Percentuale", "10"}})) +
           discount(els({{"Tipo", "SC"}, {"Importo", "3.00"}})) +
           discount(els({{"Tipo", "SC"}, {"Percentuale", "5"}})),
       10, 0, 5},
      {"fourth ignored",
       discount(el("Percentuale", "10")) + discount(el("Percentuale", "20")) +
           discount(el("Percentuale", "30")) + discount(el("Percentuale", "40")),
       10, 20, 30},
      {"surcharge counts like a discount", discount(els({{"Tipo", "MG"}, {"Percentuale", "5"}})), 5,
       0, 0},
      {"comma, failure and nested percentage",
       discount(el("Percentuale", "12,5")) + discount(el("Percentuale", "10 %")) +
           discount(el("X", el("Percentuale", "7"))),
       12.5, 0, 7},
      {"first Percentuale of an element", discount(el("Percentuale", "1") + el("Percentuale", "2")),
       1, 0, 0},
      {"empty elements",
       "<ScontoMaggiorazione/><ScontoMaggiorazione/>" + discount(el("Percentuale", "3")), 0, 0, 3},
  };
  for (const Case& c : cases) {
    // The discounts sit between PrezzoUnitario and Quantita, so element order inside the line does
    // not matter; 80 over quantity 1 gives the net price 80.
    const ParsedInvoiceLine l = only_line(el("PrezzoUnitario", "100") + c.content +
                                          el("Quantita", "1") + el("PrezzoTotale", "80"));
    EXPECT_EQ(c.s1, l.skonto1) << c.name;
    EXPECT_EQ(c.s2, l.skonto2) << c.name;
    EXPECT_EQ(c.s3, l.skonto3) << c.name;
    EXPECT_EQ(80.0, l.nettopreis) << c.name;  // the discounts do not enter the net price
  }
}

// ---- Delivery notes ---------------------------------------------------------------------

TEST(ParserDeliveryNotes, LinesGetTheirReferencedNoteOrTheFallback) {
  using Note = std::pair<std::string, std::string>;
  struct Case {
    const char* name;
    std::string notes;                              // DatiDDT elements inside DatiGenerali
    std::vector<std::optional<std::string>> lines;  // NumeroLinea of each line; nullopt: none
    std::vector<Note> expected;
  };
  // A note maps each line whose trimmed NumeroLinea equals one of its trimmed references, compared
  // as text so "02" does not match "2", and a later note overrides an earlier one for the same
  // line. Other lines take the fallback: the first reference-less note with a non-blank NumeroDDT,
  // or the last reference-less note if none has a number. An empty RiferimentoNumeroLinea makes
  // the note neither a mapping nor a fallback, while a blank one trims to "" and maps lines
  // without NumeroLinea.
  const Case cases[] = {
      {"no notes", "", {"1", std::nullopt}, {{"", ""}, {"", ""}}},
      {"references then fallback",
       ddt("A", "2024-01-01", {"1", "2"}) + ddt("B", "2024-01-02"),
       {"1", "2", "3", std::nullopt},
       {{"A", "2024-01-01"}, {"A", "2024-01-01"}, {"B", "2024-01-02"}, {"B", "2024-01-02"}}},
      {"later note wins", ddt("A", "d1", {"3"}) + ddt("C", "d2", {"3"}), {"3"}, {{"C", "d2"}}},
      {"first fallback with a number stays",
       ddt("", "d0") + ddt("17", "d17") + ddt("18", "d18"),
       {"1"},
       {{"17", "d17"}}},
      {"fallback without any number is the last one",
       ddt("", "d1") + ddt(" ", "d2"),
       {"1"},
       {{"", "d2"}}},
      {"note without NumeroDDT or DataDDT",
       el("DatiDDT", el("Altro", "x")) + ddt("9", "d9"),
       {"1"},
       {{"9", "d9"}}},
      {"empty reference: neither mapped nor fallback",
       el("DatiDDT", els({{"NumeroDDT", "5"}, {"DataDDT", "d5"}}) + "<RiferimentoNumeroLinea/>"),
       {"1", std::nullopt},
       {{"", ""}, {"", ""}}},
      {"blank reference maps lines without number",
       ddt("W", "dw", {"  "}) + ddt("F", "df"),
       {std::nullopt, "1"},
       {{"W", "dw"}, {"F", "df"}}},
      {"references compared trimmed, as text",
       ddt("A", "da", {" 1 ", "02"}),
       {"1", "2", " 02\n"},
       {{"A", "da"}, {"", ""}, {"A", "da"}}},
      {"number and date trimmed",
       ddt("  N 1 ", " 2024-03-03 ", {"1"}),
       {"1"},
       {{"N 1", "2024-03-03"}}},
      {"references at any depth inside the note",
       el("DatiDDT", els({{"NumeroDDT", "A"}, {"DataDDT", "da"}}) +
                         el("X", el("RiferimentoNumeroLinea", "4"))),
       {"4", "5"},
       {{"A", "da"}, {"", ""}}},
  };
  for (const Case& c : cases) {
    std::string lines;
    for (const auto& number : c.lines) {
      // A line without a number still needs some content, so it gets a Descrizione instead.
      lines += line(number ? el("NumeroLinea", *number) : el("Descrizione", "no number"));
    }
    const Reading reading = read_text(invoice_with_lines(lines, c.notes));
    ASSERT_TRUE(reading.invoice) << c.name << "\n" << reading.out;
    ASSERT_EQ(c.expected.size(), reading.invoice->artikel.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const auto& l = reading.invoice->artikel[i];
      EXPECT_EQ(c.expected[i], Note(l.lieferscheinnummer, l.lieferscheindatum))
          << c.name << ", line " << i;
    }
  }
}

TEST(ParserDeliveryNotes, OnlyDatiDDTDirectlyBelowADatiGeneraliCounts) {
  // Only DatiDDT elements that are direct children of a DatiGenerali count; those inside
  // DatiTrasporto, DatiGeneraliDocumento or a line, or directly under the body, are ignored, so
  // the only line gets no note.
  const std::string stray = el("DatiDDT", els({{"NumeroDDT", "S"}, {"DataDDT", "ds"}}));
  const std::string lines = line(el("NumeroLinea", "1") + stray) + stray;
  const std::string dati_generali = document_data() + el("DatiTrasporto", ddt("T", "dt")) +
                                    el("DatiGeneraliDocumento", ddt("U", "du"));
  const Reading reading =
      read_text(invoice(supplier_header(el("Denominazione", "S")),
                        el("FatturaElettronicaBody", el("DatiGenerali", dati_generali) + lines)));
  ASSERT_TRUE(reading.invoice) << reading.out;
  ASSERT_EQ(1u, reading.invoice->artikel.size());
  EXPECT_EQ("", reading.invoice->artikel[0].lieferscheinnummer);
  EXPECT_EQ("", reading.invoice->artikel[0].lieferscheindatum);
}

TEST(ParserDeliveryNotes, NumeroLineaIsNotConfusedWithRiferimentoNumeroLinea) {
  // A reference inside the line must not serve as its line number.
  const ParsedInvoiceLine l =
      only_line(el("AltriDatiGestionali", el("RiferimentoNumeroLinea", "1")));
  // The line's only number-like element is a nested RiferimentoNumeroLinea, so it has no
  // NumeroLinea, does not match A's reference 1, and takes the fallback B.
  const Reading reading = read_text(invoice_with_lines(
      line(el("X", el("RiferimentoNumeroLinea", "1"))), ddt("A", "da", {"1"}) + ddt("B", "db")));
  ASSERT_TRUE(reading.invoice) << reading.out;
  EXPECT_EQ("B", reading.invoice->artikel.at(0).lieferscheinnummer);
  EXPECT_EQ("", l.lieferscheinnummer);
}

// ---- Encodings ----------------------------------------------------------------------------

TEST(ParserEncodings, DeclaredEncodingsAreHonoured) {
  struct Case {
    const char* file;
    const char* description;
  };
  // The fixtures, in UTF-8 and UTF-16LE with BOMs, windows-1252 and ISO-8859-1, must all decode to
  // the same UTF-8 strings; the ISO-8859-1 description differs because that encoding has neither
  // the euro sign nor the en dash.
  const Case cases[] = {
      {"encoding_utf8_bom.xml", "Tazzina € 1 – bianca"},
      {"encoding_utf16le_bom.xml", "Tazzina € 1 – bianca"},
      {"encoding_windows_1252.xml", "Tazzina € 1 – bianca"},
      {"encoding_iso_8859_1.xml", "Tazzina bianca à ù"},
  };
  for (const Case& c : cases) {
    const Reading reading = read_path(fixtures_dir() / c.file);
    ASSERT_TRUE(reading.invoice) << c.file << "\n" << reading.out;
    EXPECT_EQ("Caffè Società S.r.l.", reading.invoice->lieferant) << c.file;
    EXPECT_EQ("E/7", reading.invoice->rechnungsnummer) << c.file;
    ASSERT_EQ(1u, reading.invoice->artikel.size()) << c.file;
    EXPECT_EQ(c.description, reading.invoice->artikel[0].beschreibung) << c.file;
    EXPECT_EQ(1.5, reading.invoice->artikel[0].nettopreis) << c.file;
  }
}

TEST(ParserEncodings, AliasNamesAndUtf16WithoutByteOrderMark) {
  // The alias "latin1" is accepted, and the single byte written as \xe0 must come out as the
  // two-byte UTF-8 "à".
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"latin1\"?><F>" +
                             supplier_header(el("Denominazione", "Citt\xe0")) +
                             "<FatturaElettronicaBody/></F>";
  const Reading from_latin1 = read_text(latin1);
  ASSERT_TRUE(from_latin1.invoice) << from_latin1.out;
  EXPECT_EQ("Città", from_latin1.invoice->lieferant);

  const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><F>" +
                            supplier_header(el("Denominazione", "Beta")) +
                            "<FatturaElettronicaBody/></F>";
  std::string utf16be;
  // Each ASCII character is preceded by a zero byte, giving UTF-16BE without a byte order mark;
  // the encoding is only known from the declaration and the byte pattern.
  for (const char c : ascii) utf16be += std::string{'\0', c};
  const Reading from_utf16 = read_text(utf16be);
  ASSERT_TRUE(from_utf16.invoice) << from_utf16.out;
  EXPECT_EQ("Beta", from_utf16.invoice->lieferant);
}

// ---- Failures ------------------------------------------------------------------------------

TEST(ParserFailures, UnreadableContentGivesNullAndOneErrorLine) {
  const std::string valid = invoice_with_lines(line(el("Descrizione", "x")));
  struct Case {
    const char* name;
    std::string bytes;
    const char* message_part;
  };
  // Each failure gives no invoice and one [ERROR] line containing part of the parser's message,
  // such as the line, the entity name or the encoding name. An undefined entity fails even when an
  // external subset is declared, since that subset is not loaded.
  const Case cases[] = {
      {"not XML", "Fattura n. 12 del 2024", "line 1"},
      {"empty", "", "empty"},
      {"blank lines only", " \n", "line"},
      {"truncated", valid.substr(0, valid.size() / 2), "line"},
      {"only a comment", "<!-- nothing -->", "line 1"},
      {"undefined entity", "<F>&nbsp;</F>", "nbsp"},
      {"undefined entity with an unread external subset",
       "<!DOCTYPE F SYSTEM \"invoice.dtd\"><F>&euro;</F>", "euro"},
      {"undeclared prefix", "<ns2:F><a/></ns2:F>", "ns2"},
      {"mismatched tags", "<F><a></b></F>", "line 1"},
      {"two roots", "<F/><G/>", "line 1"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><F/>", "klingon"},
      {"invalid UTF-8 byte", "<F>\xff</F>", "UTF-8"},
      {"NUL byte", std::string("<F>a\0b</F>", 10), "line 1"},
      {"character reference to NUL", "<F>&#0;</F>", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Windows-style path with backslashes must be echoed unchanged in the prefix.
    expect_error_line(read_text(c.bytes, "C:\\Temp\\x.xml"), "C:\\Temp\\x.xml", c.message_part);
  }
}

TEST(ParserFailures, FixturesThatAreNotReadable) {
  // Each of these fixtures must give just the one error line; the message text is not checked.
  const char* files[] = {"signed_invoice.xml.p7m", "invalid_utf8_byte.xml",
                         "invalid_windows_1252_byte.xml", "entity_bomb.xml"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const auto path = fixtures_dir() / file;
    expect_error_line(read_path(path), path.string());
  }
}

TEST(ParserFailures, FileSystemErrorsGiveTheSystemsMessage) {
  TempDir dir;
  const auto missing = dir.path() / "missing.xml";
  // The message carries the operating system's text, so a directory fails with "Is a directory"
  // rather than being read as an empty document.
  expect_error_line(read_path(missing), missing.string(), "No such file or directory");
  expect_error_line(read_path(dir.path()), dir.str(), "Is a directory");
}

TEST(ParserFailures, NothingIsLoadedFromOutsideTheFile) {
  TempDir dir;
  // The secret file and a DTD defining an entity with the same text are written beside the
  // documents; no output may contain that text, whichever way the documents point at it.
  const auto secret = dir.path() / "secret.txt";
  testing::write_file(secret, "TOP-SECRET");
  const auto dtd = dir.path() / "invoice.dtd";
  testing::write_file(dtd, "<!ENTITY supplier \"TOP-SECRET\">");
  const std::string header = supplier_header(el("Denominazione", "&ext;"));
  const std::string rest = "<FatturaElettronicaBody/></F>";
  const std::string uri = "file://" + secret.string();

  // An external entity is never resolved; a reference to one makes the file unreadable.
  for (const std::string& xml : {
           "<!DOCTYPE F [<!ENTITY ext SYSTEM \"" + uri + "\">]><F>" + header + rest,
           "<!DOCTYPE F [<!ENTITY ext SYSTEM \"" + secret.string() + "\">]><F>" + header + rest,
           // Hidden inside an internal entity.
           "<!DOCTYPE F [<!ENTITY x SYSTEM \"" + uri + "\"><!ENTITY ext \"a&x;b\">]><F>" + header +
               rest,
       }) {
    SCOPED_TRACE(xml);
    const Reading reading = read_text(xml, "x.xml");
    // The error message names ext, the entity that could not be resolved, even when it sits inside
    // another entity.
    expect_error_line(reading, "x.xml", "ext");
    EXPECT_EQ(std::string::npos, reading.out.find("TOP-SECRET"));
  }

  // An external DTD is not read: its entity stays undefined.
  const Reading with_dtd = read_text("<!DOCTYPE F SYSTEM \"file://" + dtd.string() + "\"><F>" +
                                         supplier_header(el("Denominazione", "&supplier;")) + rest,
                                     "x.xml");
  expect_error_line(with_dtd, "x.xml", "supplier");
  EXPECT_EQ(std::string::npos, with_dtd.out.find("TOP-SECRET"));

  // Declared external entities and parameter entities that are never used in content do no
  // harm and are not loaded.
  const Reading unused =
      read_text("<!DOCTYPE F [<!ENTITY ext SYSTEM \"" + uri + "\"><!ENTITY % p SYSTEM \"" + uri +
                "\"> %p;]><F>" + supplier_header(el("Denominazione", "S")) + rest);
  // Neither the unused external entity nor the parameter entity referenced inside the DTD is
  // loaded, and the document still reads normally.
  ASSERT_TRUE(unused.invoice) << unused.out;
  EXPECT_EQ("S", unused.invoice->lieferant);
}

TEST(ParserFailures, InternalEntitiesAreExpandedWithinABudget) {
  // Internal entities expand recursively, including markup such as whole DettaglioLinee elements,
  // while "&x;" inside CDATA stays literal and the character reference after it becomes "A".
  const std::string header =
      supplier_header(el("Denominazione", "&co; <![CDATA[&x;]]>&#x41;")) + el("Denominazione", "");
  const Reading expanded = read_text(
      "<!DOCTYPE F [<!ENTITY name \"ACME &amp; Co\"><!ENTITY co \"&name; S.p.A.\">"
      "<!ENTITY lines \"<DettaglioLinee><Descrizione>from entity</Descrizione>"
      "</DettaglioLinee>\">]><F>" +
      header + "<FatturaElettronicaBody>&lines;&lines;</FatturaElettronicaBody></F>");
  ASSERT_TRUE(expanded.invoice) << expanded.out;
  // &co; expands through &name; and its &amp; into plain text, followed by the CDATA text as
  // written.
  EXPECT_EQ("ACME & Co S.p.A. &x;A", expanded.invoice->lieferant);
  ASSERT_EQ(2u, expanded.invoice->artikel.size());
  EXPECT_EQ("from entity", expanded.invoice->artikel[1].beschreibung);

  // One large entity referenced many times: accepted by the XML parser, refused by the budget.
  const std::string big(100000, 'x');
  std::string references;
  for (int i = 0; i < 1000; ++i) references += "&big;";
  const Reading blown = read_text("<!DOCTYPE F [<!ENTITY big \"" + big + "\">]><F>" +
                                      supplier_header(el("Denominazione", references)) +
                                      "<FatturaElettronicaBody/></F>",
                                  "big.xml");
  EXPECT_FALSE(blown.invoice);
  const auto out = lines_of(blown.out);
  ASSERT_EQ(2u, out.size()) << blown.out;
  EXPECT_EQ("[DEBUG] root.tag = F", out[0]);
  EXPECT_EQ(0u, out[1].find("[ERROR] Fehler beim Verarbeiten von big.xml: ")) << out[1];
}

TEST(ParserFailures, EveryDiagnosticIsOneLine) {
  // libxml2 spreads some messages over two lines.
  const Reading reading = read_text("<?xml version=\"1.0\" encoding=\"UTF-8\"?><F>caf\xe8</F>");
  // The byte \xe8 is invalid in a document declared UTF-8, and the library's multi-line message
  // must arrive as one output line.
  expect_error_line(reading, "in.xml", "line 1");
}

// ---- Threads ---------------------------------------------------------------------------------

TEST(ParserThreads, ConcurrentReadingsKeepTheirOwnResultsAndWholeLines) {
  // The documents cover a full invoice, an undefined entity, an invalid byte, a missing body and
  // plain lines, so threads mix successes, errors and the two-line debug case.
  const std::vector<std::string> documents = {
      invoice_with_lines(line(els({{"NumeroLinea", "1"}, {"Descrizione", "a"}})),
                         ddt("A", "da", {"1"})),
      "<F>&undefined;</F>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><F>\xff</F>",
      "<F><FatturaElettronicaHeader/></F>",
      invoice_with_lines(line(el("Quantita", "3")) + line(el("Quantita", "4"))),
  };
  std::vector<std::optional<ParsedInvoice>> expected;
  // Expected results come from sequential readings done before any thread starts.
  for (const auto& document : documents) expected.push_back(read_text(document).invoice);

  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  // Atomic because every thread may increment it.
  std::atomic<int> mismatches{0};
  ::testing::internal::CaptureStdout();
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < kRounds; ++round) {
          // (t + round) % 5 staggers the threads, so different documents are being read at the
          // same time.
          const std::size_t i = static_cast<std::size_t>(t + round) % documents.size();
          if (parse_invoice_text(documents[i], "t.xml") != expected[i]) ++mismatches;
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  const auto out = lines_of(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, mismatches.load());
  for (const auto& l : out) {
    // Each captured line must have one of the three known forms; output from two threads
    // interleaved within a line would match none of them.
    const bool whole = l.rfind("[DEBUG] root.tag = ", 0) == 0 ||
                       l == "[DEBUG] Header/Body nicht gefunden in t.xml" ||
                       l.rfind("[ERROR] Fehler beim Verarbeiten von t.xml: ", 0) == 0;
    EXPECT_TRUE(whole) << l;
  }
}

// ---- Sample invoices -----------------------------------------------------------------------

TEST(ParserSamples, EveryFileIsReadWithoutCrashing) {
  const auto dir = samples_dir();
  // An empty samples_dir means the sample set is absent, so the test is skipped rather than
  // failed.
  if (dir.empty()) GTEST_SKIP() << "sample invoices not present";
  // Files named here must lack header or body; those in the next set must fail with an error line;
  // every other file must read with exactly one debug line.
  const std::set<std::string> no_header_or_body = {"IT01234567890_FPA01_bad.xml",
                                                   "IT01234567893_NO_BODY_FPR01.xml"};
  const std::set<std::string> not_readable = {"IT02345678900_00012.xml.p7m",
                                              "IT05979361218_fake.xml.p7m",
                                              "billion_laughs.xml",
                                              "entity_expansion.xml",
                                              "invalid_xml_tags.xml",
                                              "malformed.xml",
                                              "ok_semplificata_IT01234567890.xml"};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // SOURCES.md sits beside the samples and is not an invoice.
    if (name == "SOURCES.md") continue;
    ++files;
    SCOPED_TRACE(name);
    const Reading reading = read_path(entry.path());
    const auto out = lines_of(reading.out);
    if (not_readable.count(name)) {
      expect_error_line(reading, entry.path().string());
    } else if (no_header_or_body.count(name)) {
      EXPECT_FALSE(reading.invoice);
      ASSERT_EQ(2u, out.size()) << reading.out;
      EXPECT_EQ("[DEBUG] Header/Body nicht gefunden in " + entry.path().string(), out[1]);
    } else {
      EXPECT_TRUE(reading.invoice) << reading.out;
      ASSERT_EQ(1u, out.size()) << reading.out;
      EXPECT_EQ(0u, out[0].find("[DEBUG] root.tag = ")) << out[0];
    }
  }
  // Fails when the directory exists but contains no invoice files, which would otherwise pass
  // every check without testing anything.
  EXPECT_GT(files, 0);
}

// Fixture for checks on single sample files: SetUp skips them all when the samples are absent, and
// read records a failure but returns an empty invoice so the test body goes on.
class ParserSampleValues : public ::testing::Test {
 protected:
  void SetUp() override {
    if (samples_dir().empty()) GTEST_SKIP() << "sample invoices not present";
  }

  static ParsedInvoice read(const char* name) {
    const Reading reading = read_path(samples_dir() / name);
    if (!reading.invoice) {
      ADD_FAILURE() << name << ": " << reading.out;
      return {};
    }
    return *reading.invoice;
  }
};

TEST_F(ParserSampleValues, TwoBodiesFiveDiscountsAndReferenceLessNotes) {
  // The file has two bodies, but only the first body's two lines are counted.
  const ParsedInvoice invoice = read("IT02182030391_32.xml");
  EXPECT_EQ("Azienda di esempio", invoice.lieferant);
  EXPECT_EQ("3", invoice.rechnungsnummer);
  EXPECT_EQ("2017-01-27", invoice.rechnungsdatum);
  ASSERT_EQ(2u, invoice.artikel.size());
  const ParsedInvoiceLine& first = invoice.artikel[0];
  EXPECT_EQ("12tries", first.lieferscheinnummer);  // first of two notes without references
  EXPECT_EQ("2017-02-28", first.lieferscheindatum);
  EXPECT_EQ("servizio", first.beschreibung);
  EXPECT_EQ("KG", first.einheit);
  EXPECT_EQ(137.77, first.listenpreis);
  EXPECT_EQ(15.0, first.skonto1);  // a surcharge ("MG") first
  EXPECT_EQ(10.0, first.skonto2);
  EXPECT_EQ(15.0, first.skonto3);
  EXPECT_EQ(23.24, first.nettopreis);
  EXPECT_EQ("ALFA", invoice.artikel[1].artikelkodex);
  EXPECT_EQ(137.77, invoice.artikel[1].nettopreis);
  // The windows-1252 copy is the same invoice.
  EXPECT_EQ(invoice, read("IT02182030391_32.windows-1252.xml"));
}

TEST_F(ParserSampleValues, CharacterReferencesAndLatin1) {
  // Character references to code points outside Latin-1 must come out as UTF-8, and so must the
  // Latin-1 bytes of the second file.
  const ParsedInvoice refs = read("IT06363391001_00011.xml");
  ASSERT_EQ(2u, refs.artikel.size());
  EXPECT_EQ("GH82Ø23€ŦD11", refs.artikel[0].artikelkodex);
  EXPECT_EQ("Mouse Optical Ø23 ß11", refs.artikel[0].beschreibung);
  EXPECT_EQ("Zed+^ Antiv° (£)", refs.artikel[1].beschreibung);

  const ParsedInvoice latin1 = read("codifica-iso-8859-1.xml");
  EXPECT_EQ("Caffè Società Perché S.r.l.", latin1.lieferant);
  ASSERT_EQ(1u, latin1.artikel.size());
  EXPECT_EQ("Caffè e pasticceria", latin1.artikel[0].beschreibung);
}

TEST_F(ParserSampleValues, SupplierAsPersonAndLinesWithoutQuantity) {
  // The supplier is a person, so lieferant falls back to the customer's Denominazione; the line
  // without Quantita reads menge 0 and takes its nettopreis from the list price.
  const ParsedInvoice invoice = read("ITBNCMRA80A01D548T_20001.xml");
  EXPECT_EQ("BIZZ SRL", invoice.lieferant);  // the customer's Denominazione
  ASSERT_EQ(2u, invoice.artikel.size());
  EXPECT_EQ(0.0, invoice.artikel[1].menge);
  EXPECT_EQ(15.0, invoice.artikel[1].nettopreis);
  EXPECT_EQ("Spese generali ( 15% )", invoice.artikel[1].beschreibung);

  // This sample ends with the "Unbekannt" fallback for the supplier.
  EXPECT_EQ("Unbekannt", read("ok_ITHVQWPH73P42H501Y_00023.xml").lieferant);
}

TEST_F(ParserSampleValues, DeliveryNotesWithAndWithoutReferences) {
  // The first file gives each line its own note; in the second file every one of the 109 lines
  // ends up with the same note.
  const ParsedInvoice referenced = read("IT06363391001_00006.xml");
  ASSERT_EQ(2u, referenced.artikel.size());
  EXPECT_EQ("DDT/0100", referenced.artikel[0].lieferscheinnummer);
  EXPECT_EQ("DDT/0101", referenced.artikel[1].lieferscheinnummer);
  EXPECT_EQ("2018-01-07", referenced.artikel[1].lieferscheindatum);

  const ParsedInvoice many = read("IT13013131001_00026.xml");
  EXPECT_EQ("120", many.rechnungsnummer);
  ASSERT_EQ(109u, many.artikel.size());
  for (const auto& l : many.artikel) {
    EXPECT_EQ("5104859PCA", l.lieferscheinnummer);
    EXPECT_EQ("2015-06-03", l.lieferscheindatum);
  }
  EXPECT_EQ("39F54R", many.artikel[1].artikelkodex);
  EXPECT_EQ(135.0, many.artikel[1].nettopreis);
}

TEST_F(ParserSampleValues, SpacesAroundTheDateAndUntrimmedDescription) {
  // Spaces around the date are trimmed away, while the description keeps its trailing space.
  EXPECT_EQ("2014-12-18", read("IT01234567890_FPR05.xml").rechnungsdatum);
  const ParsedInvoice invoice = read("IT01234567890_FPR04.xml");
  ASSERT_EQ(3u, invoice.artikel.size());
  EXPECT_EQ("2018-11-27 - 2018-11-30", invoice.artikel[2].artikelkodex);
  EXPECT_EQ("Canone servizio base ", invoice.artikel[2].beschreibung);
  EXPECT_EQ("Nr", invoice.artikel[2].einheit);

  const ParsedInvoice lot = read("IT01234567890_FPA03.xml");  // two bodies
  EXPECT_EQ("12", lot.rechnungsnummer);
  EXPECT_EQ(2u, lot.artikel.size());
}

}  // namespace
}  // namespace veltrano
