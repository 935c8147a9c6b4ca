#pragma once
// What the tests of the register analyses share: the county file imported once per test
// binary, a main map whose every layer holds the shapes of its class drawn from the stored
// arrays (in id order), and GDAL's reading of the same GML file for the figures to compare.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../registers/projekt_gml.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/shape.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"

namespace dira::test {

class mapa_z_projektu : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_z_projektu(kit::db::store& db) : m_db(db) {}
  /// Layers left out of the map (it then has no layer of that class).
  std::vector<std::string> bez_warstw;

  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override {
    const auto s = dira::obj_to_shp(obj);
    if (!s) return std::nullopt;
    ksztalt_mapy k;
    k.linia = s->type() == kit::gis::shape_type::line;
    for (int c = 0; c < s->part_count(); ++c) {
      auto& czesc = k.czesci.emplace_back();
      for (int i = 0; i < s->part_size(c); ++i) czesc.push_back({s->get_point(c, i).x, s->get_point(c, i).y});
    }
    return k;
  }
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override {
    for (const auto& b : bez_warstw)
      if (b == layer) return std::nullopt;
    if (!m_db.one_field_value("Obj", "ID", "typ=?", {std::string(layer)})) return std::nullopt;
    std::vector<ksztalt_warstwy> out;
    auto c = m_db.fill_prepare("Obj", "typ=? order by id", {std::string(layer)}, "id,typ,x,y,z,m");
    kit::db::record r;
    const kit::gis::extent b{box.xmin, box.ymin, box.xmax, box.ymax};
    while (c.fill_one(r)) {
      const auto s = dira::obj_to_shp(r);
      if (!s || !s->bounds().meets(b)) continue;
      if (auto k = obj_to_shp(r)) out.push_back({r.id, std::move(*k)});
    }
    return out;
  }

 private:
  kit::db::store& m_db;
};

/// The county project, imported once per binary; tests only read it.
inline projekt_gml& projekt_powiatu() {
  static projekt_gml p({powiat()});
  return p;
}

/// The county file copied into a GeoPackage once per binary (GDAL's joins over the GML reader
/// repeat the first row's attributes); its geometry column is "geom". Empty without ogr2ogr.
inline std::filesystem::path powiat_gpkg() {
  static temp_dir dir;
  static const std::filesystem::path p = [] {
    const auto ogr = kit::io::find_program("ogr2ogr");
    const auto cel = dir / "powiat.gpkg";
    if (!ogr) return std::filesystem::path();
    const auto r = kit::io::run(*ogr, {"-f", "GPKG", cel.string(), powiat().string()}, std::chrono::minutes(2), true);
    return r.exit_code == 0 ? cel : std::filesystem::path();
  }();
  return p;
}

/// The rows of one GDAL SQLite query over a file: each row's values in column order.
inline std::vector<std::vector<std::string>> ogr_wiersze(const std::filesystem::path& plik, const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) return out;
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(2), true);
  size_t p = 0;
  for (;;) {
    const size_t nowy = r.out.find("OGRFeature(", p);
    const size_t pole = r.out.find(") = ", p);
    if (pole == std::string::npos) break;
    if (nowy != std::string::npos && nowy < pole) {
      out.emplace_back();
      p = nowy + 11;
      continue;
    }
    if (out.empty()) out.emplace_back();
    p = pole + 4;
    out.back().push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

}  // namespace dira::test
