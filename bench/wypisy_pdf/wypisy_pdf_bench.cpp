// The extracts of every parcel of generated EGiB 2021 projects of three sizes into one PDF, as
// the register extract panel exports the marked parcels. Each size runs in a process of its own
// (this program started again), so that the peak resident memory printed ("szczyt_MiB") is that
// run's whole process; it stays within a few MB from the smallest project to the largest when
// the file is written extract by extract, as the time per parcel ("ms/dzialka") stays when the
// look-ups grow with the data. The file is checked as `qpdf --check` does and its pages counted
// by pdfinfo against the pages the run made ("strony").
// Sizes: DIRA_BENCH_PARCELS (default 1,000 parcels, about a 20 MB file; then 2.5 and 5 times).
// DIRA_BENCH_DAWNIEJ=1 adds the smallest project the old way: the whole document in memory,
// then the file, a query per parcel. BM_druk_ciagly: the continuous print of every parcel, each
// with its outline sketch, into one PDF page by page, for a project of a tenth of the smallest
// and for the smallest (goal: under 60 s; the peaks within a few MB of each other: one page and
// one parcel held); BM_druk_ciagly_xlsx the same into a workbook. DIRA_BENCH_DAWNIEJ=1 adds the
// continuous print the old way too: the whole document in memory, then the PDF.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "bench/wspolne/projekt_generowany.h"
#include "kit/db/store.h"
#include "kit/pdf/pdf.h"
#include "model/project_model.h"
#include "registers/druk_ciagly.h"
#include "registers/wypis_raport.h"
#include "registers/wypisy_pdf.h"

namespace {

namespace fs = std::filesystem;

fs::path katalog() {
  static const fs::path k = std::getenv("DIRA_BENCH_DIR")
                                ? fs::path(std::getenv("DIRA_BENCH_DIR"))
                                : fs::temp_directory_path() / ("bench_wypisy_pdf_" + std::to_string(::getpid()));
  return k;
}

int dzialki(int promile) {
  const char* ile = std::getenv("DIRA_BENCH_PARCELS");
  return (ile ? std::atoi(ile) : 1000) * promile / 1000;
}

/// The project of a size, generated and imported once.
fs::path projekt(int promile) {
  static std::map<int, fs::path> gotowe;
  if (auto it = gotowe.find(promile); it != gotowe.end()) return it->second;
  const std::string nazwa = "egib" + std::to_string(dzialki(promile));
  const bench_wspolne::generowanie g{.model = "egib2021", .seed = 1, .dzialek = std::to_string(dzialki(promile))};
  return gotowe[promile] = bench_wspolne::zaimportuj(katalog(), nazwa, g);
}

// The peak resident memory of this process so far (VmHWM), in KiB.
long szczyt_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string linia; std::getline(in, linia);)
    if (linia.starts_with("VmHWM:")) return std::atol(linia.c_str() + 6);
  return 0;
}

/// The child's run: every parcel's extract into `pdf`; prints "dzialki strony ms szczyt_kib".
/// The new way is eksportuj_wypisy_pdf's own: each extract's pages into the stream as it comes.
int jeden_bieg(const fs::path& plik_projektu, const fs::path& pdf, bool dawniej, bool ciagly, bool xlsx) {
  auto db = kit::db::store::open(plik_projektu, dira::model_projektu(), {.create = false});
  if (!db) return 2;
  const fs::path dane = fs::path(DIRA_SOURCE_DIR) / "data";
  auto t = kit::report::report_template::load(ciagly ? dira::szablon_ciagly(dane, true) : dira::szablon_domyslny(dane, dira::kodek_obj(true)));
  if (!t) return 3;
  dira::kontekst k;
  k.Database = db->get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  dira::zadanie_wypisow z{.szablon = &*t, .indeks_linkow = ciagly || !dawniej};
  z.opcje.schemat = &dira::kodek_obj::schemat_2021();
  const auto ids = (*db)->execute_list("select ID from Obj where Typ='EGB_DzialkaEwidencyjna' order by ID");
  if (!ids) return 4;
  for (const auto& r : ids->rows) z.ids.push_back(std::get<int64_t>(r[0]));
  const kit::report::pdf_options o{.title = "Informacja z EGiB"};
  const auto start = std::chrono::steady_clock::now();
  int strony = 0;
  if (ciagly && dawniej) {
    kit::report::prepared_document doc;
    if (dira::przygotuj_druk_ciagly(k, z, doc) != dira::wynik_wypisow::zapisany) return 5;
    kit::report::pdf_stream s(pdf, o);
    if (!s.add(doc) || !s.finish()) return 5;
    strony = s.page_count();
  } else if (ciagly) {
    // The program's own run, page by page.
    if (dira::eksportuj_druk_ciagly(k, z, pdf, xlsx ? dira::format_ciagly::xlsx : dira::format_ciagly::pdf) !=
        dira::wynik_wypisow::zapisany)
      return 5;
    strony = xlsx ? 0 : kit::pdf::page_count(pdf).value_or(-1);
  } else if (dawniej) {
    kit::report::prepared_document razem;
    const auto w = dira::przygotuj_wypisy(k, z, {}, [&](const kit::report::prepared_document& d) {
      razem.append(d);
      return true;
    });
    if (w != dira::wynik_wypisow::zapisany || !kit::report::export_pdf(razem, pdf, o)) return 5;
    strony = razem.page_count();
  } else {
    kit::report::pdf_stream s(pdf, o);
    const auto w = dira::przygotuj_wypisy(k, z, {}, [&](const kit::report::prepared_document& d) { return s.add(d); });
    if (w != dira::wynik_wypisow::zapisany || !s.finish()) return 5;
    strony = s.page_count();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu %d %.0f %ld\n", z.ids.size(), strony, ms, szczyt_kib());
  return 0;
}

std::string wyjscie(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

// The second argument: 0 the extracts into one PDF, 1 the same the old way, 2 the continuous
// print into a PDF, 3 into a workbook, 4 into a PDF the old way.
void BM_wypisy_pdf(benchmark::State& state) {
  const int promile = static_cast<int>(state.range(0));
  static const char* const tryby[] = {"", "dawniej", "ciagly", "ciagly_xlsx", "ciagly_dawniej"};
  const std::string tryb = tryby[state.range(1)];
  const bool arkusz = state.range(1) == 3;
  const fs::path plik_projektu = projekt(promile);
  if (plik_projektu.empty()) return state.SkipWithError("gen_gml.py or the import failed");
  const fs::path pdf = katalog() / ("wypisy_" + std::to_string(dzialki(promile)) + (tryb.empty() ? "" : "_" + tryb) +
                                    (arkusz ? ".xlsx" : ".pdf"));
  long n = 0, strony = 0, kib = 0;
  double ms = 0;
  for (auto _ : state) {
    // A process of its own: its peak is this run's alone, start-up included.
    const std::string cmd = "'" + fs::read_symlink("/proc/self/exe").string() + "' --jeden '" + plik_projektu.string() +
                            "' '" + pdf.string() + "' '" + tryb + "'";
    std::istringstream in(wyjscie(cmd));
    if (!(in >> n >> strony >> ms >> kib)) return state.SkipWithError("the extracts' run failed");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["dzialki"] = static_cast<double>(n);
  if (!arkusz) {
    const auto pdfinfo = wyjscie("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    const size_t at = pdfinfo.find("Pages:");
    state.counters["strony"] = static_cast<double>(strony);
    state.counters["pdfinfo_strony"] = at == std::string::npos ? -1 : std::atof(pdfinfo.c_str() + at + 6);
    state.counters["qpdf_check"] = std::system(("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").c_str()) == 0;
  }
  state.counters["ms/dzialka"] = n > 0 ? ms / static_cast<double>(n) : 0;
  state.counters["szczyt_MiB"] = static_cast<double>(kib) / 1024.0;
  if (!std::getenv("DIRA_BENCH_DIR")) fs::remove(pdf);
}

BENCHMARK(BM_wypisy_pdf)
    ->ArgNames({"promile", "dawniej"})
    ->Args({1000, 0})
    ->Args({2500, 0})
    ->Args({5000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

BENCHMARK(BM_wypisy_pdf)
    ->Name("BM_druk_ciagly")
    ->ArgNames({"promile", "rodzaj"})
    ->Args({100, 2})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

BENCHMARK(BM_wypisy_pdf)
    ->Name("BM_druk_ciagly_xlsx")
    ->ArgNames({"promile", "rodzaj"})
    ->Args({100, 3})
    ->Args({1000, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();


}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--jeden") {
    // Fonts and the PDF writer need the GUI's font database, no screen.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::string tryb = argc >= 5 ? argv[4] : "";
    return jeden_bieg(argv[2], argv[3], tryb.ends_with("dawniej"), tryb.starts_with("ciagly"), tryb == "ciagly_xlsx");
  }
  benchmark::Initialize(&argc, argv);
  if (std::getenv("DIRA_BENCH_DAWNIEJ"))
    benchmark::RegisterBenchmark("BM_wypisy_pdf_dawniej", BM_wypisy_pdf)
        ->ArgNames({"promile", "dawniej"})
        ->Args({1000, 1})
        ->Args({1000, 4})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!std::getenv("DIRA_BENCH_DIR")) fs::remove_all(katalog(), ec);
  return 0;
}
