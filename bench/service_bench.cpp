// Round trips of GET / through the real server on loopback, one keep-alive client.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "service_harness.h"

namespace {

// One client with keep-alive on, so after the first request each iteration times a request on an
// already open connection.
void BM_GetRoot(benchmark::State& state) {
  veltrano::testing::ServiceHarness service;
  httplib::Client client("127.0.0.1", service.port());
  client.set_keep_alive(true);
  for (auto _ : state) {
    auto res = client.Get("/");
    // A failed reply marks the run as failed but the loop goes on.
    if (!res || res->status != 200) state.SkipWithError("GET / failed");
    benchmark::DoNotOptimize(res);
  }
  // One item per request gives a requests-per-second rate.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRoot)->UseRealTime();

// A new client in each iteration adds connection setup and teardown to every round trip.
void BM_GetRootNewConnection(benchmark::State& state) {
  veltrano::testing::ServiceHarness service;
  for (auto _ : state) {
    httplib::Client client("127.0.0.1", service.port());
    auto res = client.Get("/");
    if (!res || res->status != 200) state.SkipWithError("GET / failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRootNewConnection)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
