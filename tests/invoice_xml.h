// Small FatturaPA invoices as text, for the end-to-end tests and the import benchmark.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace veltrano::testing {

// One invoice line; the text fields pass through xml_escaped when written, and quantity and unit
// price through xml_number.
struct InvoiceLineXml {
  std::string code;  // no CodiceArticolo element when empty
  std::string description;
  double quantity = 1.0;
  double unit_price = 0.0;  // PrezzoUnitario; PrezzoTotale is quantity x unit price
};

// Always four decimals with no exponent, e.g. 2.5 becomes "2.5000" and 1/3 becomes "0.3333".
inline std::string xml_number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Only &, < and > are escaped; quotes pass through, which is enough because the text is only
// placed in element content, never in attribute values.
inline std::string xml_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The supplier becomes the Denominazione and the number the Numero; the document type is TD01 in
// EUR, and the date is written unescaped, both as invoice date and as DataDDT of a fixed delivery
// note DDT-1.
inline std::string invoice_xml(const std::string& supplier, const std::string& number,
                               const std::string& date, const std::vector<InvoiceLineXml>& lines) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<p:FatturaElettronica versione=\"FPR12\" "
      "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">\n"
      "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><Anagrafica>"
      "<Denominazione>" +
      xml_escaped(supplier) +
      "</Denominazione>"
      "</Anagrafica></DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>\n"
      "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>"
      "<TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa>"
      "<Data>" +
      date + "</Data><Numero>" + xml_escaped(number) +
      "</Numero>"
      "</DatiGeneraliDocumento>"
      "<DatiDDT><NumeroDDT>DDT-1</NumeroDDT><DataDDT>" +
      date +
      "</DataDDT></DatiDDT>"
      "</DatiGenerali><DatiBeniServizi>\n";
  // Lines are numbered from 1 in the order given; PrezzoTotale is computed here, e.g. quantity 2
  // at 1.5 gives 3.0000, and unit PZ and VAT 22.00 are fixed.
  int line_number = 1;
  for (const auto& line : lines) {
    xml += "<DettaglioLinee><NumeroLinea>" + std::to_string(line_number++) + "</NumeroLinea>";
    if (!line.code.empty()) {
      xml += "<CodiceArticolo><CodiceTipo>INT</CodiceTipo><CodiceValore>" + xml_escaped(line.code) +
             "</CodiceValore></CodiceArticolo>";
    }
    xml += "<Descrizione>" + xml_escaped(line.description) + "</Descrizione>" + "<Quantita>" +
           xml_number(line.quantity) + "</Quantita><UnitaMisura>PZ</UnitaMisura>" +
           "<PrezzoUnitario>" + xml_number(line.unit_price) + "</PrezzoUnitario>" +
           "<PrezzoTotale>" + xml_number(line.quantity * line.unit_price) + "</PrezzoTotale>" +
           "<AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>\n";
  }
  xml += "</DatiBeniServizi></FatturaElettronicaBody>\n</p:FatturaElettronica>\n";
  return xml;
}

}  // namespace veltrano::testing
