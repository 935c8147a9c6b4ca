// Pictures of a project map: a GML file read into a temporary project, loaded into layers,
// styled with a shipped style set and rendered offscreen to PNG files.
//
//   map_zrzuty <file.gml> <data folder> <output folder> [set name]

#include "kit/db/store.h"

#include <QGuiApplication>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/opcje.h"
#include "common/session.h"
#include "kit/gis/export.h"
#include "map/mapa_projektu.h"
#include "map/style_zestawy.h"
#include "map/zrzuty/wczytaj_gml_prosto.h"
#include "model/project_model.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "map_zrzuty <file.gml> <data folder> <output folder> [set name]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const fs::path gml = argv[1], data = argv[2], out = argv[3];
  const std::string set = argc > 4 ? argv[4] : "Dira 2021";
  const fs::path work = fs::temp_directory_path() / ("map_zrzuty_" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::create_directories(out);
  int rc = 0;
  {
    auto db = kit::db::store::open(work / "p.kk5", dira::model_projektu());
    if (!db) {
      std::fprintf(stderr, "%s\n", db.error().text.c_str());
      return 1;
    }
    auto& ses = dira::session();
    ses.Database = db->get();
    ses.gml2021 = set == "Dira 2021";
    dira::opc_wczytaj(dira::opc_projekt);
    const int n = dira::wczytaj_gml_prosto(gml, **db);
    std::printf("%d objects\n", n);

    kit::gis::map scene;
    dira::mapa_projektu mapa(scene);
    mapa.plik_kolejnosci = data / "Dodi_Zasadnicza_2015.SZ";
    mapa.wczytaj_mape(db->get(), 0);
    const dira::miejsca_stylow m{work / "styl", data / "style", work, work};
    dira::wczytaj_stylizacje(mapa, "Dira", 0, false, {}, m);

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
    dira::opc_wyczysc();
    ses.Database = nullptr;
  }
  fs::remove_all(work);
  return rc;
}
