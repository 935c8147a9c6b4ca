// Pictures of a project map: a GML file imported into a temporary project (the program's own
// import), loaded into layers, styled with the shipped style set of the file's schema
// generation and rendered offscreen to PNG files.
//
//   map_zrzuty <file.gml> <data folder> <output folder>

#include <QGuiApplication>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/kontekst.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/gis/export.h"
#include "map/mapa_projektu.h"
#include "map/style_zestawy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "model/rekordy.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "map_zrzuty <file.gml> <data folder> <output folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const fs::path gml = argv[1], data = argv[2], out = argv[3];
  const fs::path work = fs::temp_directory_path() / ("map_zrzuty_" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::create_directories(out);
  int rc = 0;
  {
    dira::ustawienia_importu u;
    u.katalog_tmp = work;
    u.katalog_tabel = data;
    const auto w = dira::import_gml_do_projektu(gml, work, "p", u);
    if (!w.ok) {
      std::fprintf(stderr, "%s\n", w.komunikat.c_str());
      return 1;
    }
    std::printf("%d objects\n", w.ile);
    auto db = kit::db::store::open(work / "p.kk5", dira::model_projektu());
    if (!db) {
      std::fprintf(stderr, "%s\n", db.error().text.c_str());
      return 1;
    }
    dira::opcje_sesji().ustaw_projekt(db->get());
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    dira::kontekst k;
    k.Database = db->get();
    k.opcje = &dira::opcje_sesji();
    k.schemat = &dira::schemat_z_opcji(dira::opcje_sesji());

    kit::gis::map scene;
    dira::mapa_projektu mapa(scene);
    mapa.plik_kolejnosci = data / "Dodi_Zasadnicza_2015.SZ";
    mapa.wczytaj_mape(k, 0);
    const dira::miejsca_stylow m{work / "styl", data / "style", work, work};
    dira::wczytaj_stylizacje(k, mapa, "Dira", 0, false, {}, m);

    // The parcels' extent: the precinct and unit boundaries reach far beyond the surveyed area.
    auto full = mapa.extent_wektorow();
    if (auto* dz = scene.get(u"EGB_DzialkaEwidencyjna")) full = dz->bounds();
    const auto c = full.centre();
    struct pic {
      const char* name;
      kit::gis::extent box;
      int w, h;
    } pics[] = {
        {"mapa_egib_calosc.png", full.grown(std::max(full.width(), full.height()) * 0.03), 1600, 1200},
        {"mapa_egib_1_500.png", {c.x - 60, c.y - 45, c.x + 60, c.y + 45}, 1600, 1200},
    };
    for (const auto& p : pics) {
      if (!kit::gis::export_png(scene, out / p.name, {p.box, p.w, p.h, 96})) {
        std::fprintf(stderr, "cannot write %s\n", p.name);
        rc = 1;
      }
    }
    dira::opcje_sesji().wyczysc();
  }
  fs::remove_all(work);
  return rc;
}
