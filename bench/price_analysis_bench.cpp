// The dashboard of one group and the comparison over every article, through the real
// server on loopback, against the floor: the same SELECT run by the sqlite3 shell on
// the same file (output to /dev/null). The store holds 1,000,000 articles in 20 groups
// of 50,000, seeded once with plain SQL. After the runs the ratios service/shell are
// printed; the goal is at most 1.5.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service_harness.h"

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kDashboardQuery[] = "/api/dashboard?beschreibung_norm=x&group_id=1";
constexpr char kComparisonQuery[] = "/api/comparison?mode=all";

// The SELECTs that the two routes run, with the group id written in.
constexpr char kDashboardSelect[] =
    "SELECT lieferant, rechnungsdatum, menge, ROUND(listenpreis * (1 - COALESCE(skonto1, 0) / "
    "100.0) * (1 - COALESCE(skonto2, 0) / 100.0) * (1 - COALESCE(skonto3, 0) / 100.0), 3) AS "
    "nettopreis, substr(rechnungsdatum, 1, 7) AS per, einheit FROM artikel WHERE "
    "produktgruppe_id = 1 ORDER BY +rechnungsdatum, id";
constexpr char kComparisonSelect[] =
    "SELECT lieferant, rechnungsnummer, rechnungsdatum, beschreibung, menge, einheit, "
    "ROUND(listenpreis * (1 - skonto1 / 100.0) * (1 - skonto2 / 100.0) * (1 - skonto3 / "
    "100.0), 3) AS nettopreis FROM artikel ORDER BY +rechnungsdatum, id";

testing::ServiceHarness& service() {
  static const auto harness = [] {
    auto h = std::make_unique<testing::ServiceHarness>();
    Session session = h->db().SessionLocal();
    session.execute(R"sql(
INSERT INTO produktgruppe (id, name)
WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < 20)
SELECT i, 'Gruppe ' || i FROM g)sql");
    session.execute(R"sql(
INSERT INTO artikel (filename, lieferant, rechnungsnummer, rechnungsdatum, artikelkodex,
  beschreibung, beschreibung_norm, menge, einheit, listenpreis, skonto1, skonto2, skonto3,
  nettopreis, produktgruppe_id)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
SELECT 'rechnung_' || (i / 20) || '.xml', 'Lieferant ' || (i % 50), 'R' || (i / 20),
  printf('%04d-%02d-%02d', 2019 + (i / 20) % 6, 1 + (i / 7) % 12, 1 + (i / 3) % 28),
  'K' || (i % 20000), 'Schraube Nr. ' || (i % 20000), 'schraube nr. ' || (i % 20000),
  CASE WHEN i % 4 = 0 THEN 2.5 ELSE 1 + i % 10 END,
  CASE WHEN i % 2 = 0 THEN 'kg' ELSE 'Stk' END,
  1 + (i % 997) / 10.0,
  CASE WHEN i % 3 = 0 THEN NULL ELSE (i % 3) * 5 END, 0, 0,
  1 + (i % 997) / 11.0, 1 + i % 20
FROM n)sql");
    session.commit();
    return h;
  }();
  return *harness;
}

std::string db_file() { return (service().data_dir() / "invoices.db").string(); }

// Mean wall time per iteration, by benchmark name, for the ratios at the end.
std::map<std::string, double>& seconds_per_run() {
  static std::map<std::string, double> times;
  return times;
}

// One GET on a fresh connection with a plain socket, reading in 1 MiB steps and
// dropping what it reads, as the shell's output goes to /dev/null; returns the
// status and the number of bytes received (head and body).
std::pair<int, std::size_t> get_and_drop(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {0, 0};
  }
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return {0, 0};
  }
  std::vector<char> buffer(1 << 20);
  std::size_t received = 0;
  int status = 0;
  while (true) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    if (received == 0 && n > 12) status = std::atoi(buffer.data() + 9);  // "HTTP/1.1 200"
    received += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return {status, received};
}

void through_service(benchmark::State& state, const char* key, const char* query) {
  const int port = service().port();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto [status, bytes] = get_and_drop(port, query);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    if (status != 200) state.SkipWithError("request failed");
    state.counters["bytes"] = static_cast<double>(bytes);
  }
  seconds_per_run()[key] = total / static_cast<double>(state.iterations());
}

void through_shell(benchmark::State& state, const char* key, const char* select) {
  const std::string command = "sqlite3 -readonly '" + db_file() + "' \"" + select + "\" >/dev/null";
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  seconds_per_run()[key] = total / static_cast<double>(state.iterations());
}

void BM_DashboardGroup50k_Service(benchmark::State& state) {
  through_service(state, "dashboard service", kDashboardQuery);
}
void BM_DashboardGroup50k_Shell(benchmark::State& state) {
  through_shell(state, "dashboard shell", kDashboardSelect);
}
void BM_ComparisonAll1M_Service(benchmark::State& state) {
  through_service(state, "comparison service", kComparisonQuery);
}
void BM_ComparisonAll1M_Shell(benchmark::State& state) {
  through_shell(state, "comparison shell", kComparisonSelect);
}

BENCHMARK(BM_DashboardGroup50k_Service)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardGroup50k_Shell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComparisonAll1M_Service)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ComparisonAll1M_Shell)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void print_ratio(const char* what, const std::string& service, const std::string& shell) {
  const auto& times = seconds_per_run();
  if (!times.contains(service) || !times.contains(shell)) return;
  std::printf("%s: service/shell = %.2f (goal <= 1.5)\n", what,
              times.at(service) / times.at(shell));
}

}  // namespace
}  // namespace veltrano

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using veltrano::print_ratio;
  print_ratio("dashboard, group of 50,000", "dashboard service", "dashboard shell");
  print_ratio("comparison mode all, 1,000,000 rows", "comparison service", "comparison shell");
  return 0;
}
