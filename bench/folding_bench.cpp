// Cost of one folding call on typical invoice descriptions; the article search calls
// strip_accents once per row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/folding.h"

namespace veltrano {
namespace {

// Built once on first use and returned by reference, so every run reads the same plain ASCII rows,
// including leading, trailing and doubled spaces and a tab.
const std::vector<std::string>& ascii_descriptions() {
  static const std::vector<std::string> texts = {
      "VITE TE 6X40 ZINCATA BIANCA CONF. 200 PZ",
      "  Tubo rame ricotto 12x1 mm  rotolo 50 m ",
      "GUARNIZIONE OR 20X2 NBR 70 SH\tcod. 4471",
      "Silicone acetico trasparente 280 ml",
  };
  return texts;
}

const std::vector<std::string>& unicode_descriptions() {
  static const std::vector<std::string> texts = {
      "Schöne Grüße: Gerätekleber für Holz 500 g",
      "  Crème brûlée Dessertschale ½ Liter  ",
      "RACCORDO OTTONE À SALDARE Ø 22 MM – CONF.\u00a010",
      "Dübel SX 8×40 Nylon, Packung à 100 Stück",
  };
  return texts;
}

// Fold is a template argument, so each instantiation calls one fixed function; `texts` must not be
// empty, since the index is taken modulo its size.
template <std::string (*Fold)(std::string_view)>
void run(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the folded result alive so the call is not dropped; with four texts the
    // index runs 0, 1, 2, 3, 0, and so on.
    benchmark::DoNotOptimize(Fold(texts[i]));
    i = (i + 1) % texts.size();
  }
}

// Each folding function runs once per sample set, four benchmarks in all.
void BM_NormalizeDescAscii(benchmark::State& s) { run<normalize_desc>(s, ascii_descriptions()); }
void BM_NormalizeDescUnicode(benchmark::State& s) {
  run<normalize_desc>(s, unicode_descriptions());
}
void BM_StripAccentsAscii(benchmark::State& s) { run<strip_accents>(s, ascii_descriptions()); }
void BM_StripAccentsUnicode(benchmark::State& s) { run<strip_accents>(s, unicode_descriptions()); }

BENCHMARK(BM_NormalizeDescAscii);
BENCHMARK(BM_NormalizeDescUnicode);
BENCHMARK(BM_StripAccentsAscii);
BENCHMARK(BM_StripAccentsUnicode);

}  // namespace
}  // namespace veltrano

BENCHMARK_MAIN();
