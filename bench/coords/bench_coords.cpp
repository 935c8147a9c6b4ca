// 1,000,000 points from the 2000 system (zone 6) to the 1992 system: our transformer beside
// the same run through the PROJ C API. Items per second are points per second. At the end the
// ratio of our time to PROJ's faster one; the goal is at most 1 (both GRS 80: no geocentric
// round trip on either side).

#include "common/uklady_transform.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t liczba_punktow = 1000000;

// Points spread over zone 6 (x northing, y easting), in a fixed pseudo-random order.
const std::vector<dira::TPoint_d_3D>& punkty_2000() {
  static const std::vector<dira::TPoint_d_3D> p = [] {
    std::vector<dira::TPoint_d_3D> v(liczba_punktow);
    std::uint64_t s = 12345;
    auto los = [&s] {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (auto& q : v) q = {5430000 + los() * 660000, 6390000 + los() * 220000, 100 + los() * 200};
    return v;
  }();
  return p;
}

void dira_2000_na_1992(benchmark::State& state) {
  const auto& we = punkty_2000();
  dira::Ttransf_m_ukladami t;
  t.ustaw_uklad(dira::strona_przeliczenia::zrodlo, dira::rodzaj_ukladu::u2000, 1);
  t.ustaw_uklad(dira::strona_przeliczenia::cel, dira::rodzaj_ukladu::u1992, 0);
  for (auto _ : state) {
    double suma = 0;
    for (const auto& p : we) suma += t.przelicz(p).p.x;
    benchmark::DoNotOptimize(suma);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * we.size()));
}

void proj_2000_na_1992_tablica(benchmark::State& state) {
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create_crs_to_crs(ctx, "EPSG:2177", "EPSG:2180", nullptr);
  if (!pj) {
    state.SkipWithError("PROJ cannot build EPSG:2177 -> EPSG:2180");
    proj_context_destroy(ctx);
    return;
  }
  const auto& we = punkty_2000();
  std::vector<double> x(we.size()), y(we.size()), z(we.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < we.size(); ++i) x[i] = we[i].x, y[i] = we[i].y, z[i] = we[i].z;
    state.ResumeTiming();
    proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double),
                       y.size(), z.data(), sizeof(double), z.size(), nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * we.size()));
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

void proj_2000_na_1992_po_punkcie(benchmark::State& state) {
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create_crs_to_crs(ctx, "EPSG:2177", "EPSG:2180", nullptr);
  if (!pj) {
    state.SkipWithError("PROJ cannot build EPSG:2177 -> EPSG:2180");
    proj_context_destroy(ctx);
    return;
  }
  const auto& we = punkty_2000();
  for (auto _ : state) {
    double suma = 0;
    for (const auto& p : we) suma += proj_trans(pj, PJ_FWD, proj_coord(p.x, p.y, p.z, 0)).xyz.x;
    benchmark::DoNotOptimize(suma);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * we.size()));
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

BENCHMARK(dira_2000_na_1992)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_2000_na_1992_tablica)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_2000_na_1992_po_punkcie)->Unit(benchmark::kMillisecond);

}  // namespace

// The console's table, and the times kept for the ratio.
class reporter : public benchmark::ConsoleReporter {
 public:
  reporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) czasy[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> czasy;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  reporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  benchmark::Shutdown();
  const auto czas = [&r](const char* n) {
    const auto it = r.czasy.find(n);
    return it == r.czasy.end() ? 0.0 : it->second;
  };
  const double nasz = czas("dira_2000_na_1992");
  const double proj = std::min(czas("proj_2000_na_1992_tablica"), czas("proj_2000_na_1992_po_punkcie"));
  if (nasz > 0 && proj > 0)
    std::printf("\n2000/6 -> 1992, 1M points: ours %.0f ms, PROJ %.0f ms (the faster of its two); ours / PROJ = %.2f "
                "(goal at most 1: %s)\n",
                nasz, proj, nasz / proj, nasz <= proj ? "met" : "NOT met");
  return 0;
}
