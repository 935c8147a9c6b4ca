// A served project against a project file: the import of a generated EGiB file into each, and
// opening each with its map loaded and drawn at full extent. Goals: the served import at most
// 2.5 times the file's, opening and drawing at most 2 times.
//   DIRA_PG_TEST="host=... dbname=... user=... password=..." bench_serwer_projekt [parcels=2000]
// (DIRA_PG_TRWALY=1 tools/pg-testowy.sh start DIR gives such a cluster; a release build is what
// counts). The cluster must sync as an office's server does: one with fsync off favours the
// served side, and the bench refuses it.
// 2,000 parcels make 39.6 MB of GML; 10,600 make the 210 MB file of the goal (220 MB).

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/kontekst.h"
#include "gml/import_gml.h"
#include "kit/db/connection.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "map/mapa_projektu.h"
#include "model/opcje.h"
#include "model/project_model.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

std::unique_ptr<kit::db::store> otworz(const std::string& conninfo, const std::string& schemat, const fs::path& plik) {
  if (conninfo.empty()) {
    auto s = kit::db::store::open(plik, dira::model_projektu(), {.exclusive = true, .cache_pages = 10000});
    return s ? std::move(*s) : nullptr;
  }
  auto c = kit::db::connection::open_server(conninfo, {.schema = schemat});
  if (!c || !kit::db::ensure_schema(**c, dira::model_projektu())) return nullptr;
  return std::make_unique<kit::db::store>(std::move(*c), dira::model_projektu());
}

struct czasy {
  double import_ms = 0, otwarcie_ms = 0;
  size_t obiekty = 0;
};

bool zmierz(const std::string& conninfo, const std::string& schemat, const fs::path& plik, const fs::path& gml, czasy& c) {
  {
    auto t = clock_type::now();
    auto db = otworz(conninfo, schemat, plik);
    if (!db) return false;
    const auto w = dira::czytaj_gml(*db, gml, {});
    c.import_ms = ms_since(t);
    if (!w.ok) {
      std::fprintf(stderr, "import: %s\n", w.komunikat.c_str());
      return false;
    }
  }
  auto t = clock_type::now();
  auto db = otworz(conninfo, schemat, plik);
  if (!db) return false;
  dira::kontekst k;
  k.Database = db.get();
  k.opcje = &dira::opcje_sesji();
  dira::opcje_sesji().ustaw_projekt(db.get());
  kit::gis::map m;
  dira::mapa_projektu mapa(m);
  mapa.wczytaj_mape(k, 0);
  QImage img(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    m.render(p, QRect(0, 0, img.width(), img.height()), m.full_extent(), 96);
  }
  c.otwarcie_ms = ms_since(t);
  c.obiekty = m.layers().size();
  dira::opcje_sesji().wyczysc();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const char* info = std::getenv("DIRA_PG_TEST");
  if (!info || !*info) {
    std::printf("DIRA_PG_TEST is unset: no server to measure (tools/pg-testowy.sh start DIR gives one)\n");
    return 0;
  }
  if (auto c = kit::db::connection::open_server(info, {.schema = "public", .create = false})) {
    auto s = (*c)->prepare("show fsync");
    if (s.valid() && s.step() == kit::db::step_result::row && kit::to_text(s.column(0)) != "on") {
      std::fprintf(stderr, "the cluster runs with fsync off (DIRA_PG_TRWALY=1 tools/pg-testowy.sh start DIR)\n");
      return 1;
    }
  }
  const int dzialki = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("dira_bench_serwer_" + std::to_string(rd() % 1000000));
  fs::create_directories(dir);
  const fs::path gml = dir / "egib.gml";
  const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR + "/tools/gen_gml.py' --quiet --model egib2021 --parcels " +
                          std::to_string(dzialki) + " --out '" + gml.string() + "'";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "gen_gml.py failed\n");
    return 1;
  }
  const std::string schemat = "bench_" + std::to_string(rd() % 1000000);
  czasy plik, serwer;
  const bool ok = zmierz({}, {}, dir / "p.kk5", gml, plik) && zmierz(info, schemat, {}, gml, serwer);
  if (auto c = kit::db::connection::open_server(info, {.schema = "public", .create = false}))
    (*c)->exec("DROP SCHEMA IF EXISTS " + schemat + " CASCADE");
  std::printf("%d parcels, %.1f MB of GML, %zu layers\n", dzialki, static_cast<double>(fs::file_size(gml)) / 1e6, plik.obiekty);
  fs::remove_all(dir);
  if (!ok) return 1;
  std::printf("import:           file %8.0f ms, server %8.0f ms, %.2fx (goal 2.5x)\n", plik.import_ms, serwer.import_ms,
              serwer.import_ms / plik.import_ms);
  std::printf("open, map, draw:  file %8.0f ms, server %8.0f ms, %.2fx (goal 2x)\n", plik.otwarcie_ms, serwer.otwarcie_ms,
              serwer.otwarcie_ms / plik.otwarcie_ms);
  return 0;
}
