#pragma once
// The benches' generated project: a file of gen_gml.py imported as the program imports it, and a
// stand-in for the map service that holds chosen classes as the map does (vector layers with
// their box index). One place, so every bench measures on a project made the same way.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/konwersje.h"
#include "common/kontekst.h"
#include "common/mapa_uslugi.h"
#include "common/mapa_warstwy.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"

namespace bench_wspolne {

namespace fs = std::filesystem;

/// What gen_gml.py writes: its model, seed and number of parcels, and any further options.
struct generowanie {
  std::string model = "egib2021";
  int seed = 1;
  std::string dzialek = "5000";
  std::string opcje;  // e.g. "--with-subjects", "--epsg 2178"
};

/// A folder of generated data removed when the bench ends (its projects stay open until then:
/// a county-sized run leaves gigabytes otherwise).
inline void usun_przy_koncu(const fs::path& katalog) {
  struct sprzatanie {
    std::vector<fs::path> katalogi;
    ~sprzatanie() {
      std::error_code ec;
      for (const auto& k : katalogi) fs::remove_all(k, ec);
    }
  };
  static sprzatanie s;
  s.katalogi.push_back(katalog);
}

/// The number of parcels the bench's user asked for (DIRA_BENCH_PARCELS), else the bench's own.
inline std::string dzialek(const char* domyslnie) {
  const char* ile = std::getenv("DIRA_BENCH_PARCELS");
  return ile ? ile : domyslnie;
}

/// The generated file imported as `katalog/nazwa.kk5`; an empty path when either step failed.
inline fs::path zaimportuj(const fs::path& katalog, const std::string& nazwa, const generowanie& g) {
  fs::create_directories(katalog);
  const fs::path gml = katalog / (nazwa + ".gml");
  const std::string cmd = std::string("python3 '") + DIRA_SHARED_DIR + "/tools/gen_gml.py' --quiet --model " +
                          g.model + " --seed " + std::to_string(g.seed) + " --parcels " + g.dzialek +
                          (g.opcje.empty() ? "" : " " + g.opcje) + " --out '" + gml.string() + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  const auto w = dira::import_gml_do_projektu(gml, katalog, nazwa);
  fs::remove(gml);
  return w.ok ? katalog / (nazwa + ".kk5") : fs::path();
}

struct projekt {
  fs::path katalog;
  std::unique_ptr<kit::db::store> db;
};

/// The project of `g.dzialek` parcels (or DIRA_BENCH_PARCELS) made in a folder of this run's own
/// (bench_<nazwa>_<pid>, removed when the bench ends) and opened; a bench without its project measures nothing, so a failure
/// ends the run.
inline projekt otworz_wygenerowany(const std::string& nazwa, generowanie g) {
  g.dzialek = dzialek(g.dzialek.c_str());
  projekt p;
  p.katalog = fs::temp_directory_path() / ("bench_" + nazwa + "_" + std::to_string(::getpid()));
  usun_przy_koncu(p.katalog);
  const fs::path plik = zaimportuj(p.katalog, "p", g);
  if (plik.empty()) std::abort();
  auto db = kit::db::store::open(plik, dira::model_projektu(), {.create = false});
  if (!db) std::abort();
  p.db = std::move(*db);
  return p;
}

/// A project file opened for one bench, with the context its runs take.
struct otwarty {
  std::unique_ptr<kit::db::store> db;
  dira::kontekst k;
};

/// `plik` opened into `o` (a 2021 project); false with the bench skipped and told why otherwise.
inline bool otworz(benchmark::State& state, const fs::path& plik, otwarty& o) {
  if (plik.empty()) {
    state.SkipWithError("gen_gml.py or the import failed");
    return false;
  }
  auto db = kit::db::store::open(plik, dira::model_projektu(), {.create = false});
  if (!db) {
    state.SkipWithError("the project did not open");
    return false;
  }
  o.db = std::move(*db);
  o.k.Database = o.db.get();
  o.k.schemat = &dira::kodek_obj::schemat_2021();
  return true;
}

inline dira::ksztalt_mapy ksztalt(const kit::gis::shape& s) {
  dira::ksztalt_mapy k;
  k.linia = s.type() == kit::gis::shape_type::line;
  for (int c = 0; c < s.part_count(); ++c) {
    auto& czesc = k.czesci.emplace_back();
    for (int i = 0; i < s.part_size(c); ++i) czesc.push_back({s.get_point(c, i).x, s.get_point(c, i).y});
  }
  return k;
}

/// The map service as the benches need it: the given classes of the project as layers.
class mapa_bench final : public dira::mapa_uslugi, public dira::mapa_warstwy {
 public:
  mapa_bench(kit::db::store& db, const std::vector<std::string>& klasy) {
    for (const auto& typ : klasy) {
      auto& l = m_warstwy[typ];
      l = std::make_unique<kit::gis::vector_layer>();
      dira::dodaj_pola_warstwy(*l);
      auto c = db.fill_prepare("Obj", "typ=? order by id", {typ});
      for (auto r = db.new_record("Obj"); c.fill_one(r);) dira::wczytaj_shp(r, *l, false);
    }
  }
  std::optional<dira::ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override {
    const auto s = dira::obj_to_shp(obj);
    if (!s) return std::nullopt;
    return ksztalt(*s);
  }
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  std::optional<std::vector<dira::ksztalt_warstwy>> w_zasiegu(std::string_view layer,
                                                              const dira::zasieg_mapy& box) override {
    const auto it = m_warstwy.find(std::string(layer));
    if (it == m_warstwy.end()) return std::nullopt;
    std::vector<dira::ksztalt_warstwy> out;
    for (auto* s : it->second->query({.box = kit::gis::extent{box.xmin, box.ymin, box.xmax, box.ymax}}))
      out.push_back({dira::var_int(s->get_field("id_obj")), ksztalt(*s)});
    return out;
  }
  size_t ile(const std::string& layer) const { return m_warstwy.at(layer)->count(); }

 private:
  std::map<std::string, std::unique_ptr<kit::gis::vector_layer>> m_warstwy;
};

}  // namespace bench_wspolne
