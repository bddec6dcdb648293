// Import throughput through the real server: invoices generated like a wholesaler's
// (a few suppliers, a catalogue per supplier, prices drifting from invoice to invoice
// so that lookups find earlier rows and some lines raise alerts) are uploaded one after
// the other to a fresh service. Beside it, the storage floor: the same rows written by
// the sqlite3 shell in one transaction per invoice, with the store's journal and
// synchronisation settings, so that every commit waits for the disk as ours does.
//
// Counters: invoices/s and lines/s (rates over wall time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "invoice_xml.h"
#include "service_harness.h"
#include "text/folding.h"

namespace veltrano {
namespace {

using testing::InvoiceLineXml;
using testing::ServiceHarness;
using testing::TempDir;

constexpr int kSuppliers = 8;
constexpr int kCatalogueSize = 400;

struct GeneratedInvoice {
  std::string supplier;
  std::string number;
  std::string date;
  std::vector<InvoiceLineXml> lines;
};

class InvoiceGenerator {
 public:
  InvoiceGenerator() : random_(20250301) {
    const char* words[] = {"Tubo rame",        "Vite TE",       "Raccordo ottone", "Guarnizione OR",
                           "Silicone acetico", "Curva PVC",     "Manicotto",       "Valvola sfera",
                           "Nastro teflon",    "Tassello nylon"};
    for (int s = 0; s < kSuppliers; ++s) {
      for (int a = 0; a < kCatalogueSize; ++a) {
        Article article;
        if (a % 3 != 0) {
          article.code = std::to_string(s);
          article.code.insert(0, 1, 'S').append(1, '-').append(std::to_string(10000 + a));
        }
        article.description = std::string(words[a % 10]) + " " + std::to_string(6 + a % 40) + "x" +
                              std::to_string(1 + a % 7) + " conf. " +
                              std::to_string(10 * (1 + a % 5));
        article.price = 0.5 + (a % 97) * 1.37;
        catalogue_[s].push_back(article);
      }
    }
  }

  GeneratedInvoice next(int lines) {
    const int s = static_cast<int>(random_() % kSuppliers);
    GeneratedInvoice invoice{"Fornitore " + std::to_string(s) + " S.r.l.",
                             "FT-" + std::to_string(++count_),
                             "2025-03-01",
                             {}};
    std::uniform_int_distribution<int> pick(0, kCatalogueSize - 1);
    std::uniform_real_distribution<double> drift(0.95, 1.30);
    for (int i = 0; i < lines; ++i) {
      Article& article = catalogue_[s][static_cast<std::size_t>(pick(random_))];
      article.price = std::round(article.price * drift(random_) * 100) / 100;
      invoice.lines.push_back({article.code, article.description,
                               static_cast<double>(1 + random_() % 20), article.price});
    }
    return invoice;
  }

 private:
  struct Article {
    std::string code;
    std::string description;
    double price = 0;
  };
  std::mt19937 random_;
  std::vector<Article> catalogue_[kSuppliers];
  int count_ = 0;
};

std::string xml_of(const GeneratedInvoice& invoice) {
  return testing::invoice_xml(invoice.supplier, invoice.number, invoice.date, invoice.lines);
}

void set_rates(benchmark::State& state, std::int64_t invoices, std::int64_t lines) {
  state.counters["invoices/s"] =
      benchmark::Counter(static_cast<double>(invoices), benchmark::Counter::kIsRate);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// Sends the standard output to /dev/null while it lives: the reader writes a diagnostic
// line per file there, which would bury the report.
class QuietStdout {
 public:
  QuietStdout() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

void BM_UploadThroughServer(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  QuietStdout quiet;
  ServiceHarness service;
  InvoiceGenerator generator;
  std::int64_t invoices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string xml = xml_of(generator.next(lines));
    const std::string name = "bench-" + std::to_string(invoices) + ".xml";
    state.ResumeTiming();
    const auto reply = service.upload("/api/upload", name, xml);
    if (reply.status != 200) state.SkipWithError(("upload answered " + reply.body).c_str());
    ++invoices;
  }
  set_rates(state, invoices, invoices * lines);
}
BENCHMARK(BM_UploadThroughServer)
    ->Arg(50)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UploadThroughServer)
    ->Arg(2500)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string sql_text(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// The storage floor: `invoices` invoices of `lines` lines, one transaction each, in one
// run of the sqlite3 shell on a store-created file. One iteration is the whole run.
void BM_SqliteShellFloor(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int invoices = static_cast<int>(state.range(1));
  InvoiceGenerator generator;
  std::string script = "PRAGMA journal_mode=DELETE;\nPRAGMA synchronous=FULL;\n";
  for (int i = 0; i < invoices; ++i) {
    const GeneratedInvoice invoice = generator.next(lines);
    script += "BEGIN IMMEDIATE;\n";
    for (const auto& line : invoice.lines) {
      script +=
          "INSERT INTO artikel (filename, lieferant, rechnungsnummer, rechnungsdatum, "
          "lieferscheinnummer, lieferscheindatum, artikelkodex, beschreibung, "
          "beschreibung_norm, menge, einheit, listenpreis, skonto1, skonto2, skonto3, "
          "nettopreis, has_price_alert, price_alert_reason) VALUES ('bench-" +
          std::to_string(i) + ".xml', " + sql_text(invoice.supplier) + ", " +
          sql_text(invoice.number) + ", '2025-03-01', 'DDT-1', '2025-03-01', " +
          sql_text(line.code) + ", " + sql_text(line.description) + ", " +
          sql_text(normalize_desc(line.description)) + ", " + std::to_string(line.quantity) +
          ", 'PZ', " + std::to_string(line.unit_price) + ", 0, 0, 0, " +
          std::to_string(line.unit_price) + ", 0, NULL);\n";
    }
    script += "COMMIT;\n";
  }
  for (auto _ : state) {
    state.PauseTiming();
    TempDir dir;
    const auto db_path = dir.path() / "invoices.db";
    { Database create(db_path.string()); }
    testing::write_file(dir.path() / "script.sql", script);
    const std::string command = "sqlite3 '" + db_path.string() + "' < '" +
                                (dir.path() / "script.sql").string() + "' > /dev/null";
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
  set_rates(state, static_cast<std::int64_t>(state.iterations()) * invoices,
            static_cast<std::int64_t>(state.iterations()) * invoices * lines);
}
BENCHMARK(BM_SqliteShellFloor)
    ->Args({50, 200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SqliteShellFloor)
    ->Args({2500, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace veltrano

BENCHMARK_MAIN();
