// Reading the data of a stored land-register page: a section-II page of 1,000 shares (and 200
// documents), the largest the viewer shows for a building's register. Goal: under 50 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "app/dzialy_kw.h"

namespace {

std::string strona_dzialu_2(int udzialy, int dokumenty) {
  std::string h = "<body><h2>Księga wieczysta nr <b>PO1L/00012345/6</b></h2>"
                  "<div class=\"csTTytul\">DZIAŁ II - WŁASNOŚĆ</div><table class=\"tbOdpis\">";
  for (int k = 1; k <= udzialy; ++k) {
    const std::string n = std::to_string(k);
    h += "<tr><td>" + n + ".</td><td>Lista wskazań udziałów w prawie</td><td>Numer udziału w prawie</td><td>" + n +
         "</td><td>1 / " + std::to_string(udzialy) + "</td><td>UDZIAŁ</td></tr>\n<tr><td>OSOBA FIZYCZNA</td>"
         "<td>2.2.5</td><td><b>KOWALSKI " + n + "</b> JAN, IMIĘ OJCA: ADAM, IMIĘ MATKI: EWA</td></tr>\n";
  }
  h += "</table><table class=\"tbOdpis\"><tr><td colspan=\"3\">DOKUMENTY BĘDĄCE PODSTAWĄ WPISU</td></tr>";
  for (int d = 1; d <= dokumenty; ++d)
    h += "<tr><td style=\"vertical-align:top;\">" + std::to_string(d) +
         "</td><td>AKT NOTARIALNY<br>REPERTORIUM A NR " + std::to_string(d) +
         "/2019</td><td><b>NOTARIUSZ</b> ANNA WIŚNIEWSKA<br>LESZNO</td></tr>\n";
  return h + "</table></body>";
}

void BM_dzial_2(benchmark::State& state) {
  const std::string html = strona_dzialu_2(static_cast<int>(state.range(0)), 200);
  for (auto _ : state) benchmark::DoNotOptimize(dira::dane_dzialu(html, dira::tytul_dzialu_2));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_dzial_2)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
