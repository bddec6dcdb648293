// Speed of the FatturaPA reader on a large invoice: 2,500 lines with article codes,
// two discounts each and delivery notes referencing some of them, generated here.
// Target: well under 50 ms per invoice. The reader's diagnostic lines are sent to
// /dev/null so that only the benchmark's report reaches the terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "parser/invoice_reader.h"

namespace {

std::string large_invoice(int line_count) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<p:FatturaElettronica versione=\"FPR12\" "
      "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">\n"
      "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><Anagrafica>"
      "<Denominazione>Ferramenta Esempio S.r.l.</Denominazione></Anagrafica>"
      "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>\n"
      "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><TipoDocumento>TD24"
      "</TipoDocumento><Divisa>EUR</Divisa><Data>2024-03-31</Data><Numero>FT/2024/0815</Numero>"
      "</DatiGeneraliDocumento>\n";
  // One delivery note per 50 lines, each referencing its lines, and one without references.
  for (int note = 0; note < line_count / 50; ++note) {
    xml += "<DatiDDT><NumeroDDT>DDT/" + std::to_string(note) +
           "</NumeroDDT><DataDDT>2024-03-01</DataDDT>";
    for (int i = note * 50 + 1; i <= note * 50 + 50; ++i) {
      xml += "<RiferimentoNumeroLinea>" + std::to_string(i) + "</RiferimentoNumeroLinea>";
    }
    xml += "</DatiDDT>\n";
  }
  xml += "<DatiDDT><NumeroDDT>DDT/REST</NumeroDDT><DataDDT>2024-03-02</DataDDT></DatiDDT>\n";
  xml += "</DatiGenerali><DatiBeniServizi>\n";
  for (int i = 1; i <= line_count; ++i) {
    const std::string n = std::to_string(i);
    xml += "<DettaglioLinee><NumeroLinea>" + n +
           "</NumeroLinea><CodiceArticolo><CodiceTipo>INT</CodiceTipo><CodiceValore>ART-" + n +
           "</CodiceValore></CodiceArticolo><Descrizione>Vite a testa esagonale M" + n +
           " zincata, confezione da 100 pezzi</Descrizione><Quantita>12,50</Quantita>"
           "<UnitaMisura>PZ</UnitaMisura><PrezzoUnitario>3.1415</PrezzoUnitario>"
           "<ScontoMaggiorazione><Tipo>SC</Tipo><Percentuale>10.00</Percentuale>"
           "</ScontoMaggiorazione><ScontoMaggiorazione><Tipo>SC</Tipo><Importo>0.50</Importo>"
           "</ScontoMaggiorazione><PrezzoTotale>34.8";
    xml += std::to_string(i % 10);
    xml += "</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>\n";
  }
  xml += "</DatiBeniServizi></FatturaElettronicaBody></p:FatturaElettronica>\n";
  return xml;
}

void BM_parse_invoice_text(benchmark::State& state) {
  const std::string xml = large_invoice(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto invoice = veltrano::parse_invoice_text(xml, "bench.xml");
    if (!invoice || invoice->artikel.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("the generated invoice was not read");
      break;
    }
    benchmark::DoNotOptimize(invoice);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_parse_invoice_text)->Arg(100)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_parse_invoice_file(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("veltrano-parser-bench-" + std::to_string(getpid()) + ".xml");
  std::ofstream(path, std::ios::binary) << large_invoice(2500);
  for (auto _ : state) {
    auto invoice = veltrano::parse_invoice(path.string());
    benchmark::DoNotOptimize(invoice);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_parse_invoice_file)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The reader writes its diagnostic lines to file descriptor 1, which goes to /dev/null;
  // std::cout, where the report goes, keeps the original standard output.
  const int report_fd = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (report_fd < 0 || null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) return 1;
  close(null_fd);
  __gnu_cxx::stdio_filebuf<char> report_buffer(report_fd, std::ios::out);
  std::streambuf* const original = std::cout.rdbuf(&report_buffer);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  std::cout.rdbuf(original);
  return 0;
}
