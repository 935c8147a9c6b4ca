// Letters merged for a list of parties, as "Wygeneruj pisma - Dla wszystkich osób" makes them:
// the server's default template (every party's name, address, meeting and the others who
// receive the letter), one letter per party kept in its row, groups of ten parties per main
// parcel. DIRA_BENCH_LETTERS parties (default 1,000; goal: under 10 s). BM_laczenie joins the
// letters into one PDF as "Zapisz do PDF (wszystkie pisma)" does.
// BM_operat assembles an operat of DIRA_BENCH_OPERAT documents (default 200) of 5 pages each,
// numbered behind the program's contents, as "Utwórz zbiorczy PDF" does, beside the bare join of
// the same files by `qpdf --empty --pages`; goal: within 3 times the join ("razy_qpdf"; 1,006
// pages in 1.05-1.2 s against 0.38-0.42 s, 2.7-3.0 times, at a load of 13 to 38).
// BM_dz_sas_kw: the field "dz_sas_kw" of a party of 10 parcels of a generated 5,000-parcel
// project (DIRA_BENCH_PARCELS), its neighbours found through the map's parcel layer held as the
// map holds it; goal: under 50 ms (39 ms: 125 neighbours of 4,839 parcels).
// BM_neolist: the hybrid-mail ZIP of the DIRA_BENCH_LETTERS merged letters (default 1,000) as
// "Zapisz ZIP z plikem XLS i dokumentami PDF" writes it: every letter to its PDF, the sheet,
// the ZIP; goal: under 60 s (11.9 s: 1,000 letters, a ZIP of 19.5 MB).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/magazyn_opcji.h"
#include "correspondence/operat.h"
#include "correspondence/operat_pdf.h"
#include "correspondence/pisma.h"
#include "correspondence/wysylka_pp.h"
#include "kit/db/store.h"
#include "kit/report/template.h"
#include "model/project_model.h"
#include "server/wzor_pisma.h"
#include "bench/wspolne/projekt_generowany.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace {

namespace fs = std::filesystem;
using kit::mem::ftype;

int osob() {
  const char* ile = std::getenv("DIRA_BENCH_LETTERS");
  return ile ? std::atoi(ile) : 1000;
}

void lista(kit::mem::table& t, int n) {
  t.define({{"id", ftype::int64},        {"nazwa", ftype::memo},    {"ulica", ftype::text, 100},
            {"nra", ftype::text, 20},    {"nrl", ftype::text, 20},  {"kod", ftype::text, 10},
            {"miasto", ftype::text, 60}, {"miejsce", ftype::text, 100}, {"data", ftype::date_time},
            {"godz", ftype::date_time},  {"lp", ftype::int32},      {"nr_dz", ftype::memo},
            {"obreb", ftype::text, 60},  {"typ_os", ftype::text, 30}, {"iddg", ftype::text, 60},
            {"typ_adr", ftype::int32},   {"koresp", ftype::boolean}, {"pismo", ftype::memo}});
  t.create();
  for (int i = 0; i < n; ++i) {
    t.append();
    t.set("id", int64_t{i + 1});
    t.set("nazwa", "Kowalski-Żółtowski Jan " + std::to_string(i));
    t.set("ulica", std::string("Długa"));
    t.set("nra", std::to_string(i % 120 + 1));
    t.set("kod", std::string("00-950"));
    t.set("miasto", std::string("Łódź"));
    t.set("miejsce", std::string("przy kamieniu granicznym"));
    t.set("data", kit::date_time{46084.0});
    t.set("godz", kit::date_time{0.375 + (i % 10) / 96.0});
    t.set("lp", int64_t{i + 1});
    t.set("nr_dz", std::to_string(100 + i / 10) + "/" + std::to_string(i % 10 + 1));
    t.set("obreb", std::string("Zalesie"));
    t.set("typ_os", std::string("właściciel"));
    t.set("iddg", "146501_1.0001." + std::to_string(100 + i / 10));
    t.set("typ_adr", int64_t{i % 10 == 0 ? 1 : 0});
    t.set("koresp", true);
    t.post();
  }
}

void BM_generowanie(benchmark::State& state) {
  const QByteArray szablon = QByteArray::fromStdString(std::string(dira::tresc_wzoru_pisma()));
  const dira::kontekst k;
  for (auto _ : state) {
    state.PauseTiming();
    kit::mem::table t;
    lista(t, osob());
    state.ResumeTiming();
    const auto w = dira::generuj_pisma(k, t, szablon, dira::adresaci_pism::wszystkie, {}, true, {});
    benchmark::DoNotOptimize(w.pisma);
    state.counters["pisma"] = w.pisma;
  }
  state.counters["cel_s"] = 10;
}
BENCHMARK(BM_generowanie)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_laczenie(benchmark::State& state) {
  const QByteArray szablon = QByteArray::fromStdString(std::string(dira::tresc_wzoru_pisma()));
  kit::mem::table t;
  lista(t, osob());
  dira::generuj_pisma({}, t, szablon, dira::adresaci_pism::wszystkie, {}, true, {});
  std::vector<int64_t> ids;
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) ids.push_back(t.as_int("id"));
  const fs::path pdf = fs::temp_directory_path() / ("bench_pisma_" + std::to_string(::getpid()) + ".pdf");
  for (auto _ : state) {
    kit::text::rich_document razem;
    const int n = dira::polacz_pisma(t, ids, razem);
    razem.export_pdf(pdf);
    state.counters["pisma"] = n;
  }
  std::error_code ec;
  fs::remove(pdf, ec);
}
BENCHMARK(BM_laczenie)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_operat(benchmark::State& state) {
  const char* ile = std::getenv("DIRA_BENCH_OPERAT");
  const int n = ile ? std::atoi(ile) : 200;
  const fs::path dir = fs::temp_directory_path() / ("bench_operat_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto db = std::move(*kit::db::store::open(dir / "p.kk5", dira::model_projektu()));
  std::string pliki;
  for (int i = 0; i < n; ++i) {
    const fs::path f = dir / ("dok" + std::to_string(i) + ".pdf");
    {
      QPdfWriter w(QString::fromStdString(f.string()));
      w.setPageSize(QPageSize(QPageSize::A4));
      QPainter p(&w);
      for (int s = 0; s < 5; ++s) {
        if (s) w.newPage();
        for (int l = 0; l < 40; ++l) p.drawText(300, 300 + l * 220, QString("Dokument %1 strona %2 wiersz %3").arg(i).arg(s + 1).arg(l));
      }
    }
    dira::zapisz_plik_operatu(*db, f, f.filename().string(), "Dokument " + std::to_string(i), (i + 1) * 10.0);
    pliki += " '" + f.string() + "'";
  }
  const auto szablon = *kit::report::report_template::load(dira::szablon_spisu_tresci(DIRA_SOURCE_DIR "/data"));
  dira::zrodla_operatu z;
  z.szablon_spisu = &szablon;
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(("qpdf --empty --pages" + pliki + " -- '" + (dir / "qpdf.pdf").string() + "'").c_str()) != 0)
    state.SkipWithError("qpdf");
  const double qpdf_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (auto _ : state) {
    const auto w = dira::zloz_operat(*db, dira::opcje_albo_brak(nullptr), {}, z, dir / "tmp", dir / "operat.pdf");
    if (!w.zapisany) state.SkipWithError(w.blad.c_str());
    state.counters["stron"] = w.stron;
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - qpdf_s;
  state.counters["qpdf_s"] = qpdf_s;
  state.counters["razy_qpdf"] = s / static_cast<double>(state.iterations()) / qpdf_s;
  state.counters["cel_razy"] = 3;
  db.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_operat)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_dz_sas_kw(benchmark::State& state) {
  using namespace dira;
  static auto p = bench_wspolne::otworz_wygenerowany("dz_sas_kw", {.model = "egib2021", .seed = 7});
  static bench_wspolne::mapa_bench mapa(*p.db, {"EGB_DzialkaEwidencyjna"});
  kontekst k;
  k.Database = p.db.get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  k.mapa = &mapa;
  // Ten parcels spread over the project.
  const auto wszystkie = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {-1e12, -1e12, 1e12, 1e12});
  std::string id_dz;
  for (size_t i = 0; i < 10 && wszystkie && !wszystkie->empty(); ++i) {
    const auto r = p.db->retrieve("Obj", (*wszystkie)[i * wszystkie->size() / 10].id_obj, "id,attr");
    const auto a = r ? kol_json(*r, "attr") : std::nullopt;
    id_dz += (id_dz.empty() ? "" : ",") + dira::kodek_obj(true).txt(wsk(a), czlon_rej::id_dzialki);
  }
  kit::mem::table t;
  t.define({{"id", ftype::int64}, {"id_dz", ftype::memo}, {"nazwa", ftype::memo}});
  t.create();
  t.append();
  t.set("id", int64_t{1});
  t.set("id_dz", id_dz);
  t.post();
  zrodla_pisma z;
  z.grupa = grupa_pisma(t, false);
  qsizetype linii = 0;
  for (auto _ : state) {
    const auto w = pole_pisma(k, t, "dz_sas_kw", z);
    linii = w ? w->text.count(QLatin1Char('\n')) : 0;
  }
  if (linii == 0) state.SkipWithError("no neighbours found");
  state.counters["dzialki"] = static_cast<double>(mapa.ile("EGB_DzialkaEwidencyjna"));
  state.counters["sasiedzi"] = static_cast<double>(linii);
}
BENCHMARK(BM_dz_sas_kw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_neolist(benchmark::State& state) {
  const QByteArray szablon = QByteArray::fromStdString(std::string(dira::tresc_wzoru_pisma()));
  kit::mem::table t;
  lista(t, osob());
  dira::generuj_pisma({}, t, szablon, dira::adresaci_pism::wszystkie, {}, true, {});
  const fs::path dir = fs::temp_directory_path() / ("bench_neolist_" + std::to_string(::getpid()));
  kit::io::sheet wzor("Arkusz1");
  wzor.set_text(1, 1, "Neolist");
  for (int c = 1; c <= 26; ++c) wzor.set_text(3, c, "d");
  for (auto _ : state) {
    const auto p = dira::partia_neolist(dira::adresaci_pp(t), {.firma = false, .polacz = false, .przedrostek = "P_"});
    auto arkusz = dira::arkusz_neolist(wzor, p, {});
    const auto w = dira::zapisz_zip_neolist(dir / "neolist.zip", arkusz, p, dir / "tmp",
                                            [&t](const dira::adresat_pp& a, const fs::path& f) {
                                              if (!t.locate("id", {a.id})) return false;
                                              kit::text::rich_document d;
                                              return d.load(QByteArray::fromStdString(t.as_text("pismo"))) &&
                                                     d.export_pdf(f, "DIRA.k5");
                                            });
    if (!w.zapisany || !w.brakujace.empty()) state.SkipWithError("the ZIP was not written whole");
    state.counters["pisma"] = static_cast<double>(p.size());
    std::error_code ec;
    state.counters["MB"] = static_cast<double>(fs::file_size(dir / "neolist.zip", ec)) / 1e6;
  }
  state.counters["cel_s"] = 60;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_neolist)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
