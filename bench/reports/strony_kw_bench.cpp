// Reading a KW's stored pages into its row of the KW table: a section I-O page of 1,000
// parcels and a section II page of 1,000 owners' shares, the largest the viewer shows for one
// register. Goal: both read under 100 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "reports/strony_kw.h"

namespace {

// Builds the section I-O page as one HTML string, with six table rows per parcel. Only the running
// number differs between parcels: k = 7 gives number 7/1 and identifier 146501_1.0001.7/1.
std::string strona_1o(int dzialki) {
  std::string h = "<body><h2>Księga wieczysta nr <b>WA4M/00123456/4</b></h2>"
                  "<table><tr><td><h3 class=\"n\">NIERUCHOMOŚĆ GRUNTOWA</h3></td></tr></table>"
                  "<table class=\"tbOdpis\"><tr><td>Rubryka 1.4 - Działki ewidencyjne</td></tr>\n";
  for (int k = 1; k <= dzialki; ++k) {
    const std::string n = std::to_string(k);
    h += "<tr><td>Numer działki</td><td>" + n + "/1</td></tr>\n<tr><td>Identyfikator działki</td><td>146501_1.0001." + n +
         "/1</td></tr>\n<tr><td>Obręb ewidencyjny</td><td>0001, ZABORÓW</td></tr>\n<tr><td>Położenie</td><td>Lp. 1.</td>"
         "<td>Miejscowość</td><td>ZABORÓW</td></tr>\n<tr><td>Sposób korzystania</td><td>R - GRUNTY ORNE</td></tr>\n"
         "<tr><td>Przyłączenie <i>(obszar)</i></td><td>1 234 M2</td></tr>\n";
  }
  // The total is fixed text, not a sum: it agrees with the rows only for 1,000 parcels, as 1,000 x
  // 1 234 m2 = 123,4000 ha.
  return h + "</table><table><tr><td>Obszar całej nieruchomości</td><td>123,4000 HA</td></tr></table></body>";
}

// Each entry holds an equal share of 1 / udzialy, so the shares add up to one whatever the count.
// Odd entries are marital joint property and even ones plain shares, 500 of each for 1,000.
std::string strona_2(int udzialy) {
  std::string h = "<body><table class=\"tbOdpis\">";
  for (int k = 1; k <= udzialy; ++k) {
    const std::string n = std::to_string(k);
    h += "<tr class=\"w\">\n<td class=\"csCOpis\">" + n + ".</td><td>Lista wskazań udziałów w prawie</td><td>Lp. 1.</td>"
         "<td>Numer udziału w prawie</td><td>1 / " + std::to_string(udzialy) + "</td><td>" +
         (k % 2 ? "WSPÓLNOŚĆ USTAWOWA MAJĄTKOWA MAŁŻEŃSKA" : "UDZIAŁ") +
         "</td></tr>\n<tr><td>OSOBA FIZYCZNA</td><td>2.2.5</td><td><b>KOWALSKI " + n + "</b> JAN</td></tr>\n";
  }
  h += "</table><table><tr><td>DOKUMENTY BĘDĄCE PODSTAWĄ WPISU</td></tr>";
  // The 200 documents do not grow with udzialy, so this part of the page costs the same for every
  // argument.
  for (int d = 1; d <= 200; ++d)
    h += "<tr><td style=\"vertical-align:top;\">" + std::to_string(d) + "</td><td>AKT NOTARIALNY<br>REPERTORIUM A NR " +
         std::to_string(d) + "/2019</td><td>NOTARIUSZ ANNA WIŚNIEWSKA<br>LESZNO</td></tr>\n";
  return h + "</table></body>";
}

void BM_kw_1000(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Both pages are built before the timed loop, so the figure covers reading alone.
  const std::string dzial_1o = strona_1o(n), dzial_2 = strona_2(n);
  for (auto _ : state) {
    // A new row for each iteration, filled by both reads, so none starts with the previous one's
    // contents.
    dira::wiersz_trap_kw w;
    w.kw = "WA4M/00123456/4";
    dira::czytaj_strone_kw(w, dzial_1o, "DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI", false, {});
    dira::czytaj_strone_kw(w, dzial_2, "DZIAŁ II - WŁASNOŚĆ", false, {});
    benchmark::DoNotOptimize(w);
  }
}
// The argument sets both the parcels and the shares.
BENCHMARK(BM_kw_1000)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
