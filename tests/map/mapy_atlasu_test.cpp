// The maps of atlas sheets built from the county's main map: the pieces of the parcels and
// water pipes in a frame are those GDAL's clip of the GML gives, cut areas carry no edge along
// the frame, buildings stay whole on request, the classes follow the scale table; each frame's
// map is its own transaction (an interrupted run leaves the later frames as they were, a failed
// write keeps that frame's old map and synchronous writes come back FULL), and a frame without
// its picture name loses its map without being stamped.

#include "map/mapy_atlasu.h"

#include <gtest/gtest.h>

#include <gdal.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "../registers/projekt_gml.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/gdal_glue.h"
#include "kit/gis/map.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "model/atlas.h"
#include "map/mapa_projektu.h"
#include "map/zmiany_dzialek.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "kit/json/iso8601.h"

namespace {

using namespace dira;
namespace gis = kit::gis;

TEST(MapyAtlasu, TheScaleTableShowsEachClassAtItsScales) {
  struct przypadek {
    const char* typ;
    const char* kod;
    double skala;
    bool pkt_adr, widoczny;
  };
  for (const auto& p : std::vector<przypadek>{
           {"EGB_PunktGraniczny", "", 1000, false, true},
           {"EGB_PunktGraniczny", "", 2000, false, false},
           {"EGB_PunktGraniczny", "", 750, false, true},
           {"EGB_DzialkaEwidencyjna", "", 5000, false, true},
           {"GES_PrzewodWodociagowy", "", 2000, false, true},
           {"GES_PrzewodWodociagowy", "", 3499.6, false, false},  // read as 3500
           {"GES_PrzewodWodociagowy", "", 5000, false, false},
           {"GES_UrzadzeniaSiecWodociagowa", "SUWR", 5000, false, true},
           {"GES_UrzadzeniaSiecWodociagowa", "SUWU", 1000, false, true},
           {"GES_UrzadzeniaSiecWodociagowa", "SUWU", 1500, false, false},
           {"GES_UrzadzeniaSiecWodociagowa", "XXXX", 1000, false, true},  // a code not listed: below 1:1500
           {"GES_UrzadzeniaSiecWodociagowa", "XXXX", 1500, false, false},
           {"EGB_AdresNieruchomosci", "", 500, false, true},
           {"EGB_AdresNieruchomosci", "", 1000, false, false},
           {"EGB_AdresNieruchomosci", "", 1000, true, true},
           {"EGB_AdresNieruchomosci", "", 2000, true, false},
           {"APP_AktPlanowaniaPrzestrzennego", "", 5000, false, true},  // a class not listed
           {"OT_Komunikacja", "OTKJ", 2000, false, true},
           {"OT_Komunikacja", "OTKJ", 3500, false, false},
       }) {
    EXPECT_EQ(widoczny_w_skali(p.typ, p.kod, p.skala, p.pkt_adr), p.widoczny)
        << p.typ << " " << p.kod << " 1:" << p.skala << (p.pkt_adr ? " with addresses" : "");
  }
  bool caly = true;
  EXPECT_EQ(liczba_wiodaca("1000", &caly), 1000);
  EXPECT_TRUE(caly);
  EXPECT_EQ(liczba_wiodaca("500a", &caly), 500);
  EXPECT_FALSE(caly);
  EXPECT_EQ(liczba_wiodaca("", &caly), 0);
  EXPECT_FALSE(caly);
}

/// Per source object, the measure of its copies of that type on a frame map.
std::map<std::string, double> miary(kit::db::store& db, int64_t ramka, const std::string& typ, bool linie) {
  std::map<std::string, double> m;
  auto t = db.execute_list("select o.id, s.GML_Id from obj o join obj s on s.id=o.idOb where o.Dira=? and o.Typ=?",
                           {ramka, typ});
  for (const auto& w : t->rows) {
    const auto r = db.retrieve("Obj", var_int(w[0]));
    const auto s = obj_to_shp(*r);
    m[var_txt(w[1])] += linie ? s->length() : s->area();
  }
  return m;
}

class MapyPowiatu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { p = new test::projekt_gml({test::powiat()}); }
  static void TearDownTestSuite() {
    delete p;
    p = nullptr;
  }
  void SetUp() override {
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    m_db = &p->db();
  }
  void TearDown() override { opcje_sesji().wyczysc(); }

  /// A frame of w × h metres at (easting, northing) of the atlas, at scale `skala`.
  int64_t ramka(const std::string& atlas, double e, double n, double w, double h, int skala,
                const std::string& okno = "dodi_500") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ_atlasu(atlas);
    r["Dira"] = int64_t{0};
    r["Visible"] = true;
    ustaw_tablice_obj(r, "X", {1e20, 2, n + h / 2, n - h / 2, n - h / 2, n + h / 2, n + h / 2});
    ustaw_tablice_obj(r, "Y", {1e20, 2, e + w / 2, e + w / 2, e - w / 2, e - w / 2, e + w / 2});
    r["Attr"] = std::string("{}");
    const int64_t id = m_db->add("Obj", r);
    auto a = kit::json::doc::object();
    a.root().set_int("Skala", skala);
    a.root().set_text("__oznRamki", okno);
    a.root().set_text("__dataMod", "2026-01-01T10:00:00");
    a.root().set_int("__idMapy", id);
    m_db->update_field("Obj", id, "Attr", a.write());
    return id;
  }
  /// The main map as the surveyor has it: every object layer, the atlas layers among them.
  void wczytaj() { m_mapa.wczytaj_mape(p->k(), 0); }
  int64_t licz(const std::string& sql, const kit::db::params& par = {}) {
    return var_int(m_db->execute_list(sql, par)->rows[0][0]);
  }
  std::string attr(int64_t id, const char* n) {
    const auto a = kit::json::doc::parse(var_txt(m_db->retrieve("Obj", id, "id,attr")->operator[]("Attr")));
    return json_txt(n, &*a);
  }
  wynik_map_atlasu generuj(const std::string& atlas, const opcje_map_atlasu& o = {},
                           zakres_map_atlasu zakres = zakres_map_atlasu::wszystkie,
                           std::function<bool(int, int)> postep = {}) {
    zlecenie_map_atlasu z;
    z.atlas = atlas;
    z.zakres = zakres;
    z.teraz = "2026-02-02T12:00:00";
    z.postep = std::move(postep);
    return generuj_mapy_atlasu(*m_db, m_map, z, o);
  }

  static test::projekt_gml* p;
  kit::db::store* m_db = nullptr;
  gis::map m_map;
  mapa_projektu m_mapa{m_map};
};

test::projekt_gml* MapyPowiatu::p = nullptr;

/// Each object's clipped measure by its gml_id, as GDAL clips the county's GML by the frame.
std::map<std::string, double> gdal_clip(const std::string& warstwa, const gis::shape& f, bool linie) {
  std::map<std::string, double> m;
  test::temp_dir dir;
  const auto out = dir / "clip.gpkg";
  const auto r = kit::io::run(*kit::io::find_program("ogr2ogr"),
                              {"-f", "GPKG", out.string(), test::powiat().string(), warstwa, "-clipsrc", f.to_wkt(),
                               "-nlt", "CONVERT_TO_LINEAR"},
                              std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  gis::detail::gdal_init();
  GDALDatasetUniquePtr ds(GDALDataset::Open(out.string().c_str(), GDAL_OF_VECTOR));
  if (!ds) return m;
  for (auto& feat : *ds->GetLayer(0)) {
    std::vector<std::unique_ptr<gis::shape>> parts;
    gis::detail::shapes_of(feat->GetGeometryRef(), parts);
    double v = 0;
    for (const auto& s : parts) v += linie ? s->length() : s->area();
    // The project knows an object by its gml:id less "_" and the version's time.
    const std::string g = feat->GetFieldAsString("gml_id");
    if (v > 1e-9) m[g.substr(0, g.size() - 20)] += v;
  }
  return m;
}

std::unique_ptr<gis::shape> obszar(double e, double n, double w, double h) {
  return gis::shape::from_wkt("POLYGON ((" + std::to_string(e - w / 2) + " " + std::to_string(n - h / 2) + ", " +
                              std::to_string(e + w / 2) + " " + std::to_string(n - h / 2) + ", " +
                              std::to_string(e + w / 2) + " " + std::to_string(n + h / 2) + ", " +
                              std::to_string(e - w / 2) + " " + std::to_string(n + h / 2) + ", " +
                              std::to_string(e - w / 2) + " " + std::to_string(n - h / 2) + "))");
}

TEST_F(MapyPowiatu, TheFramesPiecesAreGdalsClipOfTheGmlWithNoEdgeAlongTheFrame) {
  if (!kit::io::find_program("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
  struct arkusz {
    double w, h;
    int skala;
  };
  const double e = 7478580, n = 5792250;
  std::vector<std::pair<int64_t, arkusz>> ramki;
  for (const auto a : {arkusz{90, 135, 500}, arkusz{180, 270, 1000}})
    ramki.emplace_back(ramka("Gdal", e, n, a.w, a.h, a.skala), a);
  wczytaj();
  const auto w = generuj("Gdal");
  ASSERT_FALSE(w.blad);
  EXPECT_EQ(w.zbudowane, 2);
  for (const auto& [id, a] : ramki) {
    const std::string arkusz = "1:" + std::to_string(a.skala);
    const auto f = obszar(e, n, a.w, a.h);
    for (const auto& [klasa, typ, linie] :
         {std::tuple{"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna_Z_ATLAS", false},
          {"GES_PrzewodWodociagowy", "GES_PrzewodWodociagowy_ATLAS", true}}) {
      const auto gdal = gdal_clip(klasa, *f, linie);
      auto nasze = miary(*m_db, id, typ, linie);
      if (!linie) {
        // Parcels wholly inside are copied as they are, not as a cut area.
        for (const auto& [g, v] : miary(*m_db, id, "EGB_DzialkaEwidencyjna_ATLAS", false)) nasze[g] += v;
      }
      ASSERT_FALSE(gdal.empty()) << arkusz << " " << klasa;
      EXPECT_EQ(nasze.size(), gdal.size()) << arkusz << " " << klasa;
      for (const auto& [g, v] : gdal) EXPECT_NEAR(nasze[g], v, 0.01) << arkusz << " " << klasa << " " << g;
    }
    // No copied line runs along the frame.
    auto ramka_linia = std::make_unique<gis::shape>(gis::shape_type::line);
    ramka_linia->add_part();
    for (int i = 0; i < f->part_size(0); ++i) ramka_linia->add_point(f->get_point(0, i));
    ASSERT_TRUE(ramka_linia);
    int linii = 0;
    auto t = m_db->execute_list("select id from obj where Dira=? and Typ like '%_ATLAS' and Typ not like '%Ramka_ATLAS'",
                                {id});
    for (const auto& r : t->rows) {
      const auto s = obj_to_shp(*m_db->retrieve("Obj", var_int(r[0])));
      if (!s || s->type() != gis::shape_type::line) continue;
      ++linii;
      for (int c = 0; c < s->part_count(); ++c)
        for (int i = 0; i + 1 < s->part_size(c); ++i) {
          const auto p0 = s->get_point(c, i), p1 = s->get_point(c, i + 1);
          EXPECT_GT(ramka_linia->distance_to({(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}), 1e-4) << arkusz << " row " << var_int(r[0]);
        }
    }
    EXPECT_GT(linii, 10) << arkusz;
    EXPECT_EQ(licz("select count(*) from obj where Dira=? and Typ like 'EGB_ObrebEwidencyjny_Z%'", {id}), 0)
        << "a precinct keeps only its boundary lines";
    EXPECT_EQ(licz("select count(*) from obj where Dira=? and Typ='RED_Ramka_ATLAS'", {id}), 1);
    EXPECT_EQ(attr(id, "__dataMapy"), "2026-02-02T12:00:00");
  }
}

TEST_F(MapyPowiatu, ClassesFollowTheScaleAndBuildingsStayWholeOnRequest) {
  const double e = 7478580, n = 5792250;
  std::map<int, int64_t> r;
  for (int s : {1000, 2000, 5000}) r[s] = ramka("Skale", e, n, 180, 270, s);
  wczytaj();
  ASSERT_FALSE(generuj("Skale").blad);
  const auto ile = [&](int s, const char* typ) {
    return licz("select count(*) from obj where Dira=? and Typ like ?", {r[s], std::string(typ) + "%"});
  };
  EXPECT_GT(ile(1000, "EGB_PunktGraniczny_ATLAS"), 0);
  EXPECT_EQ(ile(2000, "EGB_PunktGraniczny_ATLAS"), 0);
  EXPECT_GT(ile(2000, "GES_PrzewodWodociagowy_ATLAS"), 0);
  EXPECT_EQ(ile(5000, "GES_PrzewodWodociagowy_ATLAS"), 0);
  for (int s : {1000, 2000, 5000}) {
    EXPECT_GT(ile(s, "EGB_DzialkaEwidencyjna"), 0) << s;
    EXPECT_GT(ile(s, "EGB_Budynek"), 0) << s;
  }

  // A frame whose west side runs through a building: cut, or whole with "budynki pozostaw w całości".
  auto* bud = dynamic_cast<gis::vector_layer*>(m_map.get(u"EGB_Budynek"));
  ASSERT_TRUE(bud);
  const gis::shape* b = nullptr;
  bud->for_each([&](gis::shape& s) {
    if (!b && s.area() > 50) b = &s;
  });
  ASSERT_TRUE(b);
  const auto be = b->bounds();
  const double cx = be.centre().x + 45, cy = be.centre().y, pole = b->area();
  const int64_t id_b = var_int(b->get_field("id_obj"));
  const int64_t ciety = ramka("Budynki", cx, cy, 90, 135, 500);
  wczytaj();
  ASSERT_FALSE(generuj("Budynki").blad);
  const auto cala = [&](int64_t ramka_id, const char* typ) {
    double s = 0;
    auto t = m_db->execute_list("select id from obj where Dira=? and idOb=? and Typ=?", {ramka_id, id_b, std::string(typ)});
    for (const auto& w : t->rows) s += obj_to_shp(*m_db->retrieve("Obj", var_int(w[0])))->area();
    return s;
  };
  const double w_ramce = cala(ciety, "EGB_Budynek_Z_ATLAS");
  EXPECT_GT(w_ramce, 0.1);
  EXPECT_LT(w_ramce, pole - 0.1) << "only the inside piece";
  opcje_map_atlasu o;
  o.bud_ciecie = true;
  ASSERT_FALSE(generuj("Budynki", o).blad);
  EXPECT_NEAR(cala(ciety, "EGB_Budynek_ATLAS"), pole, 1e-6) << "the whole building";
  EXPECT_EQ(cala(ciety, "EGB_Budynek_Z_ATLAS"), 0);
}

// A frame made for a parcel: its outline and its red fill; the fill is the parcel's part in
// the frame, whole, and the outline of a cut parcel has no line along the frame.
TEST_F(MapyPowiatu, TheFramesParcelGetsItsOutlineAndFill) {
  wczytaj();
  auto* dz = dynamic_cast<gis::vector_layer*>(m_map.get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(dz);
  const gis::shape* d = nullptr;
  dz->for_each([&](gis::shape& s) {
    if (!d && s.area() > 2000) d = &s;
  });
  ASSERT_TRUE(d);
  const auto dzialka = d->copy(true);  // the map's shapes go when it reloads
  const int64_t id_dz = var_int(d->get_field("id_obj"));
  const auto a = kit::json::doc::parse(var_txt(m_db->retrieve("Obj", id_dz, "id,attr")->operator[]("Attr")));
  const std::string idd = json_txt("idDzialki", &*a);
  ASSERT_FALSE(idd.empty());
  // The frame's west side through the parcel's middle.
  const auto b = d->bounds();
  const double w = 90, h = 135, e = b.centre().x + w / 2, n = b.centre().y;
  const int64_t r = ramka("Dzialka", e, n, w, h, 500);
  auto at = kit::json::doc::parse(var_txt(m_db->retrieve("Obj", r, "id,attr")->operator[]("Attr")));
  json_ustaw("idDzialki", &*at, kit::value(idd));
  m_db->update_field("Obj", r, "Attr", at->write());
  wczytaj();
  opcje_map_atlasu o;
  o.obwodka = o.wypelnienie = true;
  ASSERT_FALSE(generuj("Dzialka", o).blad);
  const auto f = obszar(e, n, w, h);
  kit::gis::topology topo;
  const auto w_ramce = topo.combine(*dzialka, *f, kit::gis::combine_op::intersection);
  ASSERT_TRUE(w_ramce);
  double wyp = 0;
  const auto wiersze = m_db->execute_list("select id from obj where Dira=? and Typ='Wypelnienie_dzialki_ATLAS'", {r});
  for (const auto& row : wiersze->rows) wyp += obj_to_shp(*m_db->retrieve("Obj", var_int(row[0])))->area();
  EXPECT_NEAR(wyp, w_ramce->area(), 0.01) << "the fill: the parcel's part in the frame";
  EXPECT_EQ(licz("select count(*) from obj where Dira=? and Typ='Obwodka_dzialki_Z_ATLAS'", {r}), 1);
  EXPECT_GE(licz("select count(*) from obj where Dira=? and Typ='Obwodka_dzialki_ATLAS'", {r}), 1) << "its own edges";
}

// Labels come with their objects: a cut parcel's number moves into each piece that remains,
// the frame's own parcel's number is crossed out, buildings lose their labels below 1:1500, and
// the redaction symbols grow with the sheet's scale about their anchors.
TEST_F(MapyPowiatu, LabelsFollowTheirObjectsAndSymbolsGrowWithTheScale) {
  const double e = 7478580, n = 5792250;
  std::map<int, int64_t> r;
  for (int s : {500, 1000, 2000}) r[s] = ramka("Opisy", e, n, s * 0.18, s * 0.27, s);
  // A redaction symbol of the first parcel near the frames' centre, anchored at its first point.
  {
    auto red = m_db->new_record("Obj");
    red["Typ"] = std::string("RED_EGBZ01");
    red["Visible"] = true;
    red["Redakcja"] = var_int(m_db->execute_list("select min(id) from obj where typ='EGB_DzialkaEwidencyjna'")->rows[0][0]);
    ustaw_tablice_obj(red, "X", {1e20, 2, n + 1, n + 2, n + 1.5});
    ustaw_tablice_obj(red, "Y", {1e20, 2, e + 1, e + 3, e + 4});
    ustaw_tablice_obj(red, "Xp", {1e20, 0, n});
    ustaw_tablice_obj(red, "Yp", {1e20, 0, e});
    m_db->add("Obj", red);
    // And one of the boundary point nearest the centre: shown with its point (to 1:1499) only.
    red["Typ"] = std::string("RED_EGBP01");
    int64_t punkt = 0;
    auto c = m_db->fill_prepare("Obj", "(typ='EGB_PunktGraniczny') and (ifnull(Dira,0)=0)", {});
    for (kit::db::record p; !punkt && c.fill_one(p);)
      if (const auto s = obj_to_shp(p); s && std::abs(s->get_point(0, 0).x - e) < 40 && std::abs(s->get_point(0, 0).y - n) < 60)
        punkt = p.id;
    ASSERT_GT(punkt, 0) << "a boundary point in the 1:500 frame";
    red["Redakcja"] = punkt;
    m_db->add("Obj", red);
  }
  wczytaj();
  // Sheet 1:500 made for the first parcel with a label in it.
  const auto dz = m_db->execute_list(
      "select d.id, jsonget(d.attr,'idDzialki') from obj d join obj l on l.ref=d.gml_id "
      "where d.typ='EGB_DzialkaEwidencyjna' and ifnull(d.Dira,0)=0 and l.etykieta<>'' order by d.id");
  ASSERT_GT(dz->rows.size(), 1u) << "parcels with labels";
  {
    auto a = kit::json::doc::parse(var_txt(m_db->retrieve("Obj", r[500], "id,attr")->operator[]("Attr")));
    json_ustaw("idDzialki", &*a, dz->rows[0][1]);
    m_db->update_field("Obj", r[500], "Attr", a->write());
  }
  ASSERT_FALSE(generuj("Opisy").blad);
  const auto etykiety = [&](int64_t ramka_id, const std::string& klasa) {
    return m_db->execute_list("select l.id, l.idOb, l.etykieta from obj l join obj s on s.id=l.idOb "
                              "where l.Dira=? and l.typ='Etykieta_ATLAS' and s.typ=?",
                              {ramka_id, klasa});
  };
  for (int s : {500, 1000}) {
    SCOPED_TRACE(s);
    const auto l = etykiety(r[s], "EGB_DzialkaEwidencyjna");
    ASSERT_GT(l->rows.size(), 0u);
    int w_kawalkach = 0;
    for (const auto& w : l->rows) {
      // A cut parcel (it has pieces here, all above 2 m²): each label lies in one of its pieces.
      const auto kawalki = m_db->execute_list(
          "select id from obj where Dira=? and idOb=? and typ='EGB_DzialkaEwidencyjna_Z_ATLAS'", {r[s], w[1]});
      if (kawalki->rows.empty()) continue;
      std::vector<std::unique_ptr<gis::shape>> k;
      bool duze = true;
      for (const auto& kw : kawalki->rows) {
        k.push_back(obj_to_shp(*m_db->retrieve("Obj", var_int(kw[0]))));
        duze = duze && k.back()->area() > 2;
      }
      if (!duze) continue;
      const auto p = obj_to_shp(*m_db->retrieve("Obj", var_int(w[0])));
      EXPECT_TRUE(std::any_of(k.begin(), k.end(), [&](const auto& x) { return x->contains(*p); }))
          << "label " << var_txt(w[2]) << " of a cut parcel";
      ++w_kawalkach;
    }
    EXPECT_GT(w_kawalkach, 0) << "cut parcels' labels";
  }
  // The frame's own parcel crossed out on its sheet only.
  const int64_t wlasna = var_int(dz->rows[0][0]), inna = var_int(dz->rows[1][0]);
  const auto tekst = [&](int64_t ramka_id, int64_t dzialka) {
    const auto t = m_db->execute_list("select etykieta from obj where Dira=? and idOb=? and typ='Etykieta_ATLAS'",
                                      {ramka_id, dzialka});
    return t->rows.empty() ? std::string("-") : var_txt(t->rows[0][0]);
  };
  EXPECT_EQ(tekst(r[500], wlasna).substr(0, 1), "|");
  EXPECT_NE(tekst(r[500], inna).substr(0, 1), "|");
  EXPECT_NE(tekst(r[1000], wlasna).substr(0, 1), "|") << "a sheet made for no parcel";
  EXPECT_EQ(etykiety(r[2000], "EGB_Budynek")->rows.size(), 0u) << "no building labels at 1:2000";
  const auto b1000 = etykiety(r[1000], "EGB_Budynek")->rows.size();
  const auto bud_z_opisem = licz("select count(*) from obj b join obj l on l.ref=b.gml_id where b.typ='EGB_Budynek' "
                                 "and ifnull(b.Dira,0)=0 and l.etykieta<>''");
  if (bud_z_opisem > 0) EXPECT_GT(b1000, 0u) << "building labels at 1:1000";

  // A symbol follows its object: tied to the object's copy on the sheet (0 when it has none),
  // and gone where its object's class does not show.
  for (int s : {500, 1000, 2000}) {
    const auto t = m_db->execute_list("select c.Redakcja, z.Redakcja, z.Typ from obj c join obj z on z.id=c.idOb "
                                      "where c.Dira=? and c.typ like 'RED_EGB%'",
                                      {r[s]});
    int punktow = 0;
    for (const auto& w : t->rows) {
      const auto kopia = m_db->execute_list("select id from obj where Dira=? and idOb=? and typ not like 'RED_%'",
                                            {r[s], w[1]});
      EXPECT_EQ(var_int(w[0]), kopia->rows.empty() ? 0 : var_int(kopia->rows[0][0])) << "1:" << s;
      punktow += var_txt(w[2]) == "RED_EGBP01";
    }
    EXPECT_EQ(punktow, s < 1500 ? 1 : 0) << "the boundary point's symbol at 1:" << s;
  }

  // Symbols: at 1:1000 every offset from the anchor is 1.5 times the main map's; at 1:500 as it is.
  for (const auto& [s, k] : {std::pair{500, 1.0}, {1000, 1.5}}) {
    const auto t = m_db->execute_list("select id, idOb from obj where Dira=? and typ like 'RED_%' and typ<>'RED_Ramka_ATLAS'",
                                      {r[s]});
    int porownane = 0;
    for (const auto& w : t->rows) {
      const auto c = m_db->retrieve("Obj", var_int(w[0]));
      const auto z = m_db->retrieve("Obj", var_int(w[1]));
      const auto xp = tablica_obj(*z, "Xp"), yp = tablica_obj(*z, "Yp");
      const auto xs = tablica_obj(*z, "X"), ys = tablica_obj(*z, "Y"), xc = tablica_obj(*c, "X"), yc = tablica_obj(*c, "Y");
      if (xp.size() < 3 || xs.size() != xc.size()) continue;  // no anchor, or cut by the frame
      for (size_t i = 2; i < xs.size(); ++i) {
        if (xs[i] > 1e19) {
          ++i;
          continue;
        }
        EXPECT_NEAR(xc[i] - xp[2], k * (xs[i] - xp[2]), 1e-6) << "1:" << s;
        EXPECT_NEAR(yc[i] - yp[2], k * (ys[i] - yp[2]), 1e-6) << "1:" << s;
      }
      ++porownane;
    }
    EXPECT_GT(porownane, 0) << "symbols on the 1:" << s << " sheet";
  }
}

TEST_F(MapyPowiatu, EachFrameIsItsOwnTransactionAndAStoppedOrFailedRunKeepsTheRest) {
  const double e = 7478580, n = 5792250;
  std::vector<int64_t> r;
  for (int i = 0; i < 5; ++i) r.push_back(ramka("Piec", e - 200 + i * 90, n, 90, 135, 500));
  // Each frame's map of an earlier run: one row it must lose when rebuilt.
  for (const int64_t id : r) {
    auto s = m_db->new_record("Obj");
    s["Typ"] = std::string("Stara_ATLAS");
    s["Dira"] = id;
    m_db->add("Obj", s);
  }
  const auto stara = [&](int64_t id) { return licz("select count(*) from obj where Dira=? and Typ='Stara_ATLAS'", {id}); };
  wczytaj();
  // "Przerwij" clicked while frame 2 is built: its click is seen before frame 3, which is still built.
  const auto w = generuj("Piec", {}, zakres_map_atlasu::wszystkie, [](int k, int) { return k == 3; });
  EXPECT_TRUE(w.przerwano);
  EXPECT_EQ(w.w_zakresie, 5);
  EXPECT_EQ(w.zbudowane, 3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(stara(r[i]), i < 3 ? 0 : 1) << "frame " << i + 1;
    EXPECT_EQ(attr(r[i], "__dataMapy"), i < 3 ? "2026-02-02T12:00:00" : "") << "frame " << i + 1;
  }

  // The range of frames not yet built: 4 and 5 only.
  const auto w3 = generuj("Piec", {}, zakres_map_atlasu::nieaktualne);
  EXPECT_EQ(w3.w_zakresie, 2);
  EXPECT_EQ(stara(r[3]) + stara(r[4]), 0);

  // A write refused on frame 2: its old map stays, the run stops there, writes are FULL again.
  for (const int64_t id : {r[1], r[2]}) {
    auto s = m_db->new_record("Obj");
    s["Typ"] = std::string("Stara_ATLAS");
    s["Dira"] = id;
    m_db->add("Obj", s);
  }
  const int64_t przed = licz("select count(*) from obj where Dira=?", {r[1]});
  ASSERT_TRUE(m_db->execute("create trigger odmowa before insert on obj when new.Dira=" + std::to_string(r[1]) +
                            " and new.Typ='RED_Ramka_ATLAS' begin select raise(abort, 'odmowa'); end"));
  const auto wb = generuj("Piec");
  EXPECT_TRUE(wb.blad);
  EXPECT_EQ(wb.zbudowane, 1);
  EXPECT_EQ(stara(r[1]), 1) << "the old map of the failed frame";
  EXPECT_EQ(stara(r[2]), 1) << "the run stopped";
  EXPECT_EQ(licz("select count(*) from obj where Dira=?", {r[1]}), przed) << "the failed frame's map as it was";
  EXPECT_EQ(licz("pragma synchronous"), 2) << "FULL";
  ASSERT_TRUE(m_db->execute("drop trigger odmowa"));

  // A frame without its picture name: the old map goes, none comes, no stamp.
  auto a = kit::json::doc::parse(var_txt(m_db->retrieve("Obj", r[4], "id,attr")->operator[]("Attr")));
  json_ustaw("__oznRamki", &*a, kit::value(std::string()));
  json_ustaw("__dataMapy", &*a, kit::value(std::string()));
  m_db->update_field("Obj", r[4], "Attr", a->write());
  const auto wo = generuj("Piec", {}, zakres_map_atlasu::nieaktualne);
  EXPECT_EQ(wo.w_zakresie, 1);
  EXPECT_EQ(licz("select count(*) from obj where Dira=?", {r[4]}), 0);
  EXPECT_EQ(attr(r[4], "__dataMapy"), "");
}

}  // namespace

namespace {

/// The grid and the arrow of a frame as an independent reading of their rules computes them
/// with shapely: "arm e0 n0 e1 n1", "label text e n align", "arrow part e n".
constexpr const char* siatka_py = R"(
import sys, json
from shapely.geometry import Polygon, LineString
s = float(sys.argv[1]); wys = float(sys.argv[2]); rogi = json.loads(sys.argv[3])
f = Polygon(rogi)
a = s * 0.1; r = round(a); h = s * 0.005; o = s * 0.0005
def q(v):
    n = round(v)
    return int(n / r) if n >= 0 else -int(-n / r)
minx, miny, maxx, maxy = f.bounds
n0 = q(miny) * a; e0 = q(minx) * a
opis = False
for j in range(q(maxy - miny) + 2):
    for i in range(q(maxx - minx) + 2):
        n = n0 + j * a; e = e0 + i * a; cale = 0
        for seg in (LineString([(e - h, n), (e + h, n)]), LineString([(e, n - h), (e, n + h)])):
            x = f.intersection(seg)
            if x.is_empty or x.length == 0: continue
            c = list(x.coords)
            print("arm %.6f %.6f %.6f %.6f" % (c[0][0], c[0][1], c[-1][0], c[-1][1]))
            if f.covers(seg): cale += 1
        if not opis and cale == 2 and n > miny and e > minx:
            opis = True
            print("label X=%d %.6f %.6f 1" % (round(n), e + o, n + o))
            print("label Y=%d %.6f %.6f 7" % (round(e), e + o, n - o))
d = wys / 1000 * s / 10
if d / s > 0.03: d = s * 0.03
g = d * 0.2
top = rogi[0]
for p in rogi[:4]:
    if p[1] > top[1]: top = p
nt = top[1] - s * 0.01
x = top[0] - 2 * g
for i in range(21):
    if f.contains(LineString([(x + i * g / 5, nt), (x + i * g / 5 + g, nt)])):
        x += i * g / 5
        break
else:
    x += 4 * g
for p in [(x + g/2, nt - d), (x + g/2, nt), (x, nt - d/2), (x + 4*g/5, nt - d/2)]: print("arrow 0 %.6f %.6f" % p)
for p in [(x + g/4, nt - d), (x + g/4, nt - d + d/4), (x + 3*g/4, nt - d), (x + 3*g/4, nt - d + d/4)]: print("arrow 1 %.6f %.6f" % p)
)";

/// The system's Python, which has the system's shapely, before one found first in PATH.
std::optional<std::filesystem::path> python() {
  if (auto p = kit::io::find_program("/usr/bin/python3")) return p;
  return kit::io::find_program("python3");
}

std::vector<std::string> linie_pythona(double skala, double wys, const std::vector<punkt_mapy>& rogi) {
  test::temp_dir dir;
  test::write_file(dir / "siatka.py", siatka_py);
  std::string js = "[";
  for (const auto& p : rogi) js += (js.size() > 1 ? "," : "") + std::string("[") + liczba_txt(p.x, 9) + "," + liczba_txt(p.y, 9) + "]";
  js += "]";
  const auto r = kit::io::run(*python(),
                              {(dir / "siatka.py").string(), liczba_txt(skala, 3), liczba_txt(wys, 3), js},
                              std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string tekst(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

TEST(MapyAtlasu, TheGridAndTheArrowAreThoseOfTheirRulesAsPythonReadsThem) {
  if (!python() || kit::io::run(*python(), {"-c", "import shapely"}, std::chrono::minutes(1)).exit_code != 0)
    GTEST_SKIP() << "python3-shapely is not installed";
  struct przypadek {
    int skala;
    double w, h, wys_mm, obrot;
    double krok, ramie, dlugosc_strzalki;
  };
  const double e = 7478583.4, n = 5792251.7;
  for (const auto& p : std::vector<przypadek>{{500, 90, 135, 200, 0, 50, 2.5, 10},
                                              {1000, 180, 270, 270, 0, 100, 5, 27},
                                              {5000, 900, 1350, 400, 0, 500, 25, 150},
                                              {500, 90, 135, 200, 20, 50, 2.5, 10}}) {
    const std::string nazwa = "1:" + std::to_string(p.skala) + (p.obrot != 0 ? " turned" : "");
    // The corners as a frame stores them: north-east, south-east, south-west, north-west.
    std::vector<punkt_mapy> rogi;
    const double k = p.obrot * std::numbers::pi / 180;
    for (auto [dx, dy] : {std::pair{p.w / 2, p.h / 2}, {p.w / 2, -p.h / 2}, {-p.w / 2, -p.h / 2}, {-p.w / 2, p.h / 2},
                          {p.w / 2, p.h / 2}})
      rogi.push_back({e + dx * std::cos(k) - dy * std::sin(k), n + dx * std::sin(k) + dy * std::cos(k)});
    gis::shape f(gis::shape_type::polygon);
    f.add_part();
    for (const auto& r : rogi) f.add_point({r.x, r.y});

    std::vector<std::string> nasze;
    const auto g = siatka_krzyzy(p.skala, f, true);
    for (const auto& r : g.ramiona) {
      nasze.push_back("arm " + tekst(r.a.x) + " " + tekst(r.a.y) + " " + tekst(r.b.x) + " " + tekst(r.b.y));
      EXPECT_LE(std::hypot(r.b.x - r.a.x, r.b.y - r.a.y), 2 * p.ramie + 1e-9) << nazwa;
    }
    for (const auto& o : g.opisy)
      nasze.push_back("label " + o.tekst + " " + tekst(o.p.x) + " " + tekst(o.p.y) + " " + std::to_string(o.align));
    const auto s = strzalka_polnocy(p.skala, p.wys_mm, rogi, f);
    ASSERT_EQ(s.size(), 2u) << nazwa;
    for (size_t c = 0; c < s.size(); ++c)
      for (const auto& q : s[c]) nasze.push_back("arrow " + std::to_string(c) + " " + tekst(q.x) + " " + tekst(q.y));
    // The same rows; the labels may come after all arms.
    auto py = linie_pythona(p.skala, p.wys_mm, rogi);
    std::sort(py.begin(), py.end());
    auto posortowane = nasze;
    std::sort(posortowane.begin(), posortowane.end());
    EXPECT_EQ(posortowane, py) << nazwa;

    ASSERT_EQ(g.opisy.size(), 2u) << nazwa;
    EXPECT_EQ(g.opisy[0].tekst.substr(0, 2), "X=");
    EXPECT_EQ(std::fmod(txt_float(g.opisy[0].tekst.substr(2)), p.krok), 0) << nazwa << ": crosses every " << p.krok << " m";
    EXPECT_EQ(std::fmod(txt_float(g.opisy[1].tekst.substr(2)), p.krok), 0) << nazwa;
    EXPECT_NEAR(s[0][1].y - s[0][0].y, p.dlugosc_strzalki, 1e-9) << nazwa << ": the arrow's length";
    if (p.obrot == 0) {
      // Upright: 1 cm on paper below the north-east corner, its east edge one width west of the frame's.
      const double szer = p.dlugosc_strzalki * 0.2;
      EXPECT_NEAR(s[0][1].y, rogi[0].y - p.skala * 0.01, 1e-9) << nazwa;
      EXPECT_NEAR(s[0][2].x + szer, rogi[0].x - szer, 1e-9) << nazwa;
    }
  }
}

}  // namespace

namespace {

// A frame made for parcel 12, divided into 12/1 and 12/2 (already in the register, 12 only in
// the archive) by a line of the layer "Linie": the old parcel's outline from the archive with
// its number once, crossed out; the new parcels not copied but numbered in red; the division
// line inside the parcel and its two ends as new boundary points, the one on a stabilised
// boundary point marked so.
class MapaPodzialu : public dira::test::maly_projekt {
 protected:
  int64_t obiekt(const char* tabela, const std::string& typ, std::vector<double> x, std::vector<double> y,
                 const std::string& attr, int zgml = 0) {
    auto r = m_db->new_record(tabela);
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = attr;
    r["GML_Id"] = "g" + std::to_string(++m_n);
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    if (zgml) {
      r["zGML"] = int64_t{zgml};
      r["koniecWerObiekt"] = *kit::json::parse_iso8601("2024-05-01");
    }
    return m_db->add(tabela, r);
  }
  /// A rectangle of eastings e0..e1 and northings n0..n1 (rows hold northings in X).
  int64_t prostokat(const char* tabela, const std::string& typ, double e0, double n0, double e1, double n1,
                    const std::string& attr, int zgml = 0) {
    return obiekt(tabela, typ, {1e20, 1, n0, n0, n1, n1, n0}, {1e20, 1, e0, e1, e1, e0, e0}, attr, zgml);
  }
  int m_n = 0;
};

}  // namespace

TEST_F(MapaPodzialu, ADividedParcelsSheetShowsTheOldParcelTheNewNumbersAndTheDivision) {
  // The old parcel's register area under the 2015 schema's member name.
  prostokat("ArchObj", "EGB_DzialkaEwidencyjna", 0, 0, 100, 100,
            "{\"idDzialki\":\"P.12\",\"" + dira::nazwa_rej(dira::czlon_rej::pole_ewidencyjne, false) + "\":\"1.0000\"}", 5);
  const int64_t n1 = prostokat("Obj", "EGB_DzialkaEwidencyjna", 0, 0, 50, 100,
                               R"({"idDzialki":"P.12/1","idDzialkiDzielonej":"P.12","OFU_PROJ":"B"})");
  prostokat("Obj", "EGB_DzialkaEwidencyjna", 50, 0, 100, 100, R"({"idDzialki":"P.12/2","idDzialkiDzielonej":"P.12"})");
  obiekt("Obj", "Linie", {1e20, 2, -10, 110}, {1e20, 2, 50, 50}, "{}");
  // The kind of stabilisation under this project's schema's member name.
  const std::string stab = "{\"" + dira::nazwa_rej(dira::czlon_rej::stabilizacja, false) + "\":";
  obiekt("Obj", "EGB_PunktGraniczny", {1e20, 0, 0}, {1e20, 0, 50}, stab + "\"4\"}");
  obiekt("Obj", "EGB_PunktGraniczny", {1e20, 0, 100}, {1e20, 0, 50}, stab + "\"1\"}");
  const int64_t f = obiekt("Obj", dira::typ_atlasu("P"), {1e20, 2, 117.5, -17.5, -17.5, 117.5, 117.5},
                           {1e20, 2, 95, 95, 5, 5, 95}, "{}");
  m_db->update_field("Obj", f, "Attr",
                     std::string(R"({"Skala":500,"idDzialki":"P.12","__oznRamki":"dodi_500","__idMapy":)") +
                         std::to_string(f) + "}");
  gis::map m;
  mapa_projektu mp(m);
  mp.wczytaj_mape(m_k, 0);
  zlecenie_map_atlasu z;
  z.atlas = "P";
  z.zakres = zakres_map_atlasu::wszystkie;
  z.teraz = "2026-01-01T00:00:00";
  opcje_map_atlasu o;
  o.podzial_war = "Linie";
  o.siatka = false;
  ASSERT_FALSE(generuj_mapy_atlasu(*m_db, m, z, o).blad);
  const auto licz = [&](const std::string& w) {
    return var_int(m_db->execute_list("select count(*) from obj where Dira=" + std::to_string(f) + " and " + w)->rows[0][0]);
  };
  EXPECT_EQ(licz("idOb=" + std::to_string(n1)), 0) << "the new parcels are not copied";
  EXPECT_GT(licz("typ='EGB_DzialkaEwidencyjna_ATLAS'"), 0) << "the old parcel's edges from the archive";
  EXPECT_EQ(licz("typ='EGB_DzialkaEwidencyjna_Z_ATLAS'"), 0);
  const auto e = m_db->execute_list("select etykieta, kolor from obj where Dira=? and typ='Etykieta_ATLAS' order by id", {f});
  std::vector<std::pair<std::string, int64_t>> napisy;
  for (const auto& w : e->rows) napisy.emplace_back(var_txt(w[0]), var_int(w[1]));
  EXPECT_EQ(napisy, (std::vector<std::pair<std::string, int64_t>>{{"|12", 0}, {"12/1\r\nB", 255}, {"12/2", 255}}));
  EXPECT_EQ(licz("typ='Linia_tnaca_ATLAS'"), 1);
  EXPECT_EQ(licz("typ='Nowe_punkty_graniczne_ATLAS'"), 1);
  EXPECT_EQ(licz("typ='Nowe_punkty_graniczne_nie_stab_ATLAS'"), 1);
  // The line's part inside the parcel: 100 m.
  const auto l = m_db->execute_list("select id from obj where Dira=? and typ='Linia_tnaca_ATLAS'", {f});
  EXPECT_NEAR(obj_to_shp(*m_db->retrieve("Obj", var_int(l->rows[0][0])))->length(), 100, 1e-9);

  // Asked for, the old number carries the register area of a 2015 project.
  o.pow_dot_dz = true;
  ASSERT_FALSE(generuj_mapy_atlasu(*m_db, m, z, o).blad);
  const auto e2 = m_db->execute_list("select etykieta from obj where Dira=? and typ='Etykieta_ATLAS' and kolor=0", {f});
  ASSERT_EQ(e2->rows.size(), 1u);
  EXPECT_EQ(var_txt(e2->rows[0][0]), "|12\r\n1.0000 ha");
}

// A point drawn as a diagonal cross (a labelled marker) - by its own marker, else by its layer's -
// carries its size onto the sheet grown with the scale; other markers and lines keep theirs.
TEST_F(MapaPodzialu, ALabelledMarkersSizeGrowsWithTheSheetsScale) {
  struct punkt {
    const char* warstwa;
    const char* wlasny;  // the shape's own marker, or none
    bool linia, skalowany;
  };
  const punkt punkty[] = {
      {"EGB_Budynek", nullptr, false, true},
      {"EGB_Budynek", "STOCK:CIRCLE", false, false},
      {"EGB_KonturUzytkuGruntowego", nullptr, false, false},
      {"EGB_KonturUzytkuGruntowego", "STOCK:DIAGCROSS", false, true},
      {"EGB_Budynek", nullptr, true, false},
  };
  std::vector<int64_t> id;
  for (size_t i = 0; i < std::size(punkty); ++i) {
    const double n = 40 + i * 5;
    id.push_back(punkty[i].linia ? obiekt("Obj", punkty[i].warstwa, {1e20, 2, n, n}, {1e20, 2, 20, 30}, "{}")
                                 : obiekt("Obj", punkty[i].warstwa, {1e20, 0, n}, {1e20, 0, 20}, "{}"));
    m_db->update_field("Obj", id.back(), "Size", int64_t{7});
  }
  const int64_t f = obiekt("Obj", dira::typ_atlasu("P"), {1e20, 2, 95, 5, 5, 95, 95}, {1e20, 2, 95, 95, 5, 5, 95}, "{}");
  gis::map m;
  mapa_projektu mp(m);
  mp.wczytaj_mape(m_k, 0);
  for (const char* w : {"EGB_Budynek", "EGB_KonturUzytkuGruntowego"}) {
    auto* l = dynamic_cast<gis::vector_layer*>(m.get(QString::fromUtf8(w)));
    ASSERT_TRUE(l) << w;
    for (size_t i = 0; i < l->params().count(); ++i)
      l->params().at(i).marker.style.set_text(std::string(w) == "EGB_Budynek" ? "STOCK:DIAGCROSS" : "STOCK:BOX");
    l->for_each([&](gis::shape& s) {
      for (size_t i = 0; i < id.size(); ++i)
        if (var_int(s.get_field("id_obj")) == id[i] && punkty[i].wlasny)
          s.own_params().marker.style.set_text(punkty[i].wlasny);
    });
  }
  zlecenie_map_atlasu z;
  z.atlas = "P";
  z.zakres = zakres_map_atlasu::wszystkie;
  z.teraz = "2026-01-01T00:00:00";
  opcje_map_atlasu o;
  o.siatka = false;
  // 7 × 1100 / 500 = 15.4 and 7 × 2000 / 500 = 28.
  for (const auto& [skala, rozmiar] : {std::pair{500, 7}, {1100, 15}, {2000, 28}}) {
    m_db->update_field("Obj", f, "Attr",
                       R"({"Skala":)" + std::to_string(skala) + R"(,"__oznRamki":"dodi_500","__idMapy":)" +
                           std::to_string(f) + "}");
    ASSERT_FALSE(generuj_mapy_atlasu(*m_db, m, z, o).blad) << skala;
    for (size_t i = 0; i < id.size(); ++i) {
      const auto k = m_db->execute_list("select Size from obj where Dira=? and idOb=?", {f, id[i]});
      ASSERT_EQ(k->rows.size(), 1u) << skala << " " << i;
      EXPECT_EQ(var_int(k->rows[0][0]), punkty[i].skalowany ? rozmiar : 7) << skala << " " << i;
    }
  }
}

// An overhead line's ticks are spaced by the scale: on a sheet not within 100 of 1:500 its
// copy loses the symbols copied with it and is handed to the redaction, which is given the
// copy, its code, the scale and the sheet; nothing else of the project changes, the work marks
// (Tag) of its objects included. At 1:500 and 1:550, or with no redaction set, the copied
// symbols stay.
TEST_F(MapaPodzialu, OverheadLinesAreRedactedAgainAtTheSheetsScale) {
  const int64_t linia = obiekt("Obj", "GES_PrzewodElektroenergetyczny", {1e20, 2, 50, 50}, {1e20, 2, 20, 80}, "{}");
  m_db->update_field("Obj", linia, "Kod", std::string("SUEPN"));
  const int64_t rura = obiekt("Obj", "GES_PrzewodWodociagowy", {1e20, 2, 60, 60}, {1e20, 2, 20, 80}, "{}");
  m_db->update_field("Obj", rura, "Kod", std::string("SUWW"));
  for (const int64_t zrodlo : {linia, rura}) {
    const int64_t s = obiekt("Obj", zrodlo == linia ? "RED_SUEPN" : "RED_SUWW", {1e20, 0, 50}, {1e20, 0, 40}, "{}");
    m_db->update_field("Obj", s, "Redakcja", zrodlo);
  }
  m_db->execute("update obj set tag=7");
  const int64_t f = obiekt("Obj", dira::typ_atlasu("P"), {1e20, 2, 95, 5, 5, 95, 95}, {1e20, 2, 95, 95, 5, 5, 95}, "{}");
  gis::map m;
  mapa_projektu mp(m);
  mp.wczytaj_mape(m_k, 0);
  zlecenie_map_atlasu z;
  z.atlas = "P";
  z.zakres = zakres_map_atlasu::wszystkie;
  z.teraz = "2026-01-01T00:00:00";
  const auto kopia = [&](int64_t id) {
    const auto t = m_db->execute_list("select id from obj where Dira=? and idOb=? and typ not like 'RED%'", {f, id});
    return t->rows.size() == 1 ? var_int(t->rows[0][0]) : int64_t{-1};
  };
  const auto symbole = [&](int64_t id) {
    return var_int(m_db->execute_list("select count(*) from obj where Dira=? and Redakcja=? and typ like 'RED%'", {f, id})
                       ->rows[0][0]);
  };
  struct przypadek {
    int skala;
    bool z_redakcja, redagowana;
  };
  for (const auto& c : {przypadek{500, true, false}, {550, true, false}, {1000, false, false}, {1000, true, true},
                        {2000, true, true}}) {
    m_db->update_field("Obj", f, "Attr",
                       R"({"Skala":)" + std::to_string(c.skala) + R"(,"__oznRamki":"dodi_500","__idMapy":)" +
                           std::to_string(f) + "}");
    std::vector<linia_do_redakcji> wezwane;
    opcje_map_atlasu o;
    o.siatka = false;
    o.schemat = &kodek_obj::schemat_2021();
    if (c.z_redakcja)
      o.redakcja_linii = [&](kit::db::store& db, const linia_do_redakcji& l) {
        wezwane.push_back(l);
        // Handed over unredacted and without its old symbols, as the redaction takes it.
        EXPECT_FALSE(db.one_field_value("Obj", "id", "(id=?) and (Redakcja is not null)", {l.id}));
        EXPECT_EQ(symbole(l.id), 0);
        return true;
      };
    ASSERT_FALSE(generuj_mapy_atlasu(*m_db, m, z, o).blad) << c.skala;
    const int64_t kl = kopia(linia);
    ASSERT_GT(kl, 0) << c.skala;
    if (c.redagowana) {
      ASSERT_EQ(wezwane.size(), 1u) << c.skala;
      EXPECT_EQ(wezwane[0].id, kl);
      EXPECT_EQ(wezwane[0].kod, "SUEPN");
      EXPECT_EQ(wezwane[0].skala, c.skala);
      EXPECT_EQ(wezwane[0].mapa, f);
      EXPECT_TRUE(wezwane[0].schemat->gml2021());
      EXPECT_EQ(symbole(kl), 0);
    } else {
      EXPECT_TRUE(wezwane.empty()) << c.skala;
      EXPECT_EQ(symbole(kl), 1) << c.skala;
    }
    EXPECT_EQ(symbole(kopia(rura)), 1) << c.skala << ": not an overhead line";
    EXPECT_EQ(var_int(m_db->execute_list("select count(*) from obj where ifnull(Dira,0)=0 and tag<>7")->rows[0][0]), 0) << c.skala;
  }
  // A failed redaction fails the sheet.
  opcje_map_atlasu o;
  o.siatka = false;
  o.redakcja_linii = [](kit::db::store&, const linia_do_redakcji&) { return false; };
  EXPECT_TRUE(generuj_mapy_atlasu(*m_db, m, z, o).blad);
}

namespace {

// The old and new parcels' groups as networkx finds them: the components of the graph linking an
// old and a new parcel that overlap by more than 1.49 m² (shapely), less lone parcels and
// one-to-one pairs; each group its sorted identifiers, one line each.
constexpr const char* grupy_py = R"(
import sys, networkx, shapely.wkt
stare, nowe = [], []
for w in open(sys.argv[1], encoding='utf-8'):
    rodzaj, idd, wkt = w.rstrip('\n').split('|')
    (stare if rodzaj == 'old' else nowe).append((idd, shapely.wkt.loads(wkt)))
g = networkx.Graph()
for a, sa in stare:
    for b, sb in nowe:
        if sa.intersection(sb).area > 1.49:
            g.add_edge('o' + a, 'n' + b)
for c in networkx.connected_components(g):
    o = [n for n in c if n[0] == 'o']
    n = [n for n in c if n[0] == 'n']
    if len(o) == 1 and len(n) == 1:
        continue
    print(','.join(sorted(x[1:] for x in c)))
)";

}  // namespace

// The county with parcel "12" divided into 12/1 and 12/2, its touching neighbours "20" and "21"
// merged into "22", which also takes a sliver of 1.4 m² of the old "12", and two other touching
// parcels "30" and "31" merged into "32" and that divided again into 32/1 and 32/2, all after the
// date: the changes' groups are networkx's components of the overlaps above 1.49 m² (a boundary
// shared or the sliver linking nothing), each anchored at its old, its new or its merged parcel.
TEST(MapyAtlasu, TheChangesGroupsAreTheComponentsOfTheirOverlaps) {
  if (!python() ||
      kit::io::run(*python(), {"-c", "import shapely, networkx"}, std::chrono::minutes(1)).exit_code != 0)
    GTEST_SKIP() << "python3-shapely or python3-networkx is not installed";
  test::projekt_gml pr({test::powiat()});
  auto& db = pr.db();
  ASSERT_EQ(var_int(db.execute_list("select count(*) from ArchObj where typ='EGB_DzialkaEwidencyjna'")->rows[0][0]), 0)
      << "the county's archive is empty: every old parcel is one of this test's";
  std::vector<std::pair<int64_t, std::unique_ptr<gis::shape>>> dz;
  {
    const auto t = db.execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' and ifnull(Dira,0)=0");
    for (const auto& w : t->rows)
      if (auto s = obj_to_shp(*db.retrieve("Obj", var_int(w[0]))); s && s->type() == gis::shape_type::polygon)
        dz.emplace_back(var_int(w[0]), std::move(s));
  }
  // Touching parcels share a stretch of boundary: two vertices (a ring's first counted twice).
  const auto wierzcholki = [](const gis::shape& s) {
    std::vector<gis::point> w;
    for (int p = 0; p < s.part_count(); ++p)
      for (int i = 0; i < s.part_size(p); ++i) w.push_back(s.get_point(p, i));
    return w;
  };
  const auto stykaja = [&](const gis::shape& a, const gis::shape& b) {
    int n = 0;
    const auto wb = wierzcholki(b);
    for (const auto& p : wierzcholki(a))
      n += std::any_of(wb.begin(), wb.end(), [&](const gis::point& q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-3; });
    return n >= 3;
  };
  int i12 = -1, i20 = -1, i21 = -1;
  for (size_t a = 0; a < dz.size() && i12 < 0; ++a)
    for (size_t b = a + 1; b < dz.size() && i12 < 0; ++b) {
      if (!stykaja(*dz[a].second, *dz[b].second)) continue;
      for (size_t c = 0; c < dz.size(); ++c)
        if (c != a && c != b && stykaja(*dz[c].second, *dz[b].second)) {
          i20 = static_cast<int>(a), i21 = static_cast<int>(b), i12 = static_cast<int>(c);
          break;
        }
    }
  ASSERT_GE(i12, 0) << "three touching parcels";
  gis::topology topo;
  const auto pole_wspolne = [&](const gis::shape& a, const gis::shape& c) {
    const auto w = topo.combine(a, c, gis::combine_op::intersection);
    return w ? w->area() : 0.0;
  };
  // The shape's part west (or east) of the middle of its bounds.
  const auto pol = [&](const gis::shape& s, bool zachodnia) {
    const auto b = s.bounds();
    const double srodek = (b.xmin + b.xmax) / 2, x0 = zachodnia ? b.xmin - 1 : srodek,
                 x1 = zachodnia ? srodek : b.xmax + 1;
    gis::shape r(gis::shape_type::polygon);
    r.add_part();
    for (auto [x, y] : {std::pair{x0, b.ymin - 1}, {x1, b.ymin - 1}, {x1, b.ymax + 1}, {x0, b.ymax + 1}, {x0, b.ymin - 1}})
      r.add_point({x, y});
    return topo.combine(s, r, gis::combine_op::intersection);
  };
  const auto& s12 = *dz[i12].second;
  // The sliver: a triangle of 1.4 m² on the longest edge 12 shares with 21, reaching into 12.
  std::unique_ptr<gis::shape> klin;
  {
    const auto w21 = wierzcholki(*dz[i21].second);
    const auto wspolny = [&](const gis::point& p) {
      return std::any_of(w21.begin(), w21.end(), [&](const gis::point& q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-3; });
    };
    double najdluzsza = 0;
    gis::point p, q;
    for (int i = 0; i + 1 < s12.part_size(0); ++i) {
      const auto a = s12.get_point(0, i), c = s12.get_point(0, i + 1);
      if (wspolny(a) && wspolny(c) && std::hypot(c.x - a.x, c.y - a.y) > najdluzsza)
        najdluzsza = std::hypot(c.x - a.x, c.y - a.y), p = a, q = c;
    }
    ASSERT_GT(najdluzsza, 1) << "an edge of 12 along 21";
    const double h = 2 * 1.4 / najdluzsza;
    for (const double strona : {1.0, -1.0}) {
      const gis::point r{(p.x + q.x) / 2 - strona * (q.y - p.y) / najdluzsza * h,
                         (p.y + q.y) / 2 + strona * (q.x - p.x) / najdluzsza * h};
      auto t = std::make_unique<gis::shape>(gis::shape_type::polygon);
      t->add_part();
      for (const auto& v : {p, q, r, p}) t->add_point(v);
      if (std::abs(pole_wspolne(s12, *t) - 1.4) < 0.01) klin = std::move(t);
    }
    ASSERT_TRUE(klin) << "the sliver lies inside 12";
  }
  auto scalona = topo.combine(*dz[i20].second, *dz[i21].second, gis::combine_op::union_);
  ASSERT_TRUE(scalona);
  scalona = topo.combine(*scalona, *klin, gis::combine_op::union_);
  ASSERT_TRUE(scalona);
  ASSERT_NEAR(pole_wspolne(s12, *scalona), 1.4, 0.01) << "22 takes the sliver of 12 alone";
  // Two other touching parcels whose merged parcel's halves each overlap both.
  int i30 = -1, i31 = -1;
  std::unique_ptr<gis::shape> s32;
  for (size_t a = 0; a < dz.size() && i30 < 0; ++a)
    for (size_t c = a + 1; c < dz.size() && i30 < 0; ++c) {
      const auto inna = [&](size_t i) { return static_cast<int>(i) != i12 && static_cast<int>(i) != i20 && static_cast<int>(i) != i21; };
      if (!inna(a) || !inna(c) || !stykaja(*dz[a].second, *dz[c].second)) continue;
      auto u = topo.combine(*dz[a].second, *dz[c].second, gis::combine_op::union_);
      if (!u) continue;
      const auto zach = pol(*u, true), wsch = pol(*u, false);
      if (!zach || !wsch) continue;
      bool obie = true;
      for (const auto* stara : {dz[a].second.get(), dz[c].second.get()})
        for (const auto* nowa : {zach.get(), wsch.get()}) obie = obie && pole_wspolne(*stara, *nowa) > 10;
      if (!obie) continue;
      i30 = static_cast<int>(a), i31 = static_cast<int>(c);
      s32 = std::move(u);
    }
  ASSERT_GE(i30, 0) << "two more touching parcels";
  const auto zapisz = [&](const char* tabela, const std::string& idd, const gis::shape& s, bool stara,
                          const char* poczatek = "2020-01-01", int zgml = 5, const std::string& laczone = {}) {
    auto r = db.new_record(tabela);
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    r["GML_Id"] = "g" + idd;
    r["Attr"] = R"({"idDzialki":")" + idd + "\"" + (laczone.empty() ? "" : R"(,"idDzialekLaczonych":")" + laczone + "\"") + "}";
    r["startWerObiekt"] = *kit::json::parse_iso8601(stara ? poczatek : "2024-05-01");
    if (stara) {
      r["koniecWerObiekt"] = *kit::json::parse_iso8601("2024-05-01");
      r["zGML"] = int64_t{zgml};
    }
    ASSERT_TRUE(shp_to_obj(s, r));
    ASSERT_GT(db.add(tabela, r), 0);
  };
  zapisz("ArchObj", "12", s12, true);
  zapisz("ArchObj", "20", *dz[i20].second, true);
  zapisz("ArchObj", "21", *dz[i21].second, true);
  zapisz("ArchObj", "30", *dz[i30].second, true);
  zapisz("ArchObj", "31", *dz[i31].second, true);
  // The merged parcel lived between the date and its division.
  zapisz("ArchObj", "32", *s32, true, "2024-03-01", 7, "30; 31");
  zapisz("Obj", "12/1", *pol(s12, true), false);
  zapisz("Obj", "12/2", *pol(s12, false), false);
  zapisz("Obj", "22", *scalona, false);
  zapisz("Obj", "32/1", *pol(*s32, true), false);
  zapisz("Obj", "32/2", *pol(*s32, false), false);
  for (int i : {i12, i20, i21, i30, i31}) ASSERT_TRUE(db.remove("Obj", dz[i].first));

  const auto od = *kit::json::parse_iso8601("2024-01-01");
  std::vector<std::string> nasze;
  std::map<std::string, std::pair<rodzaj_zmiany, std::string>> kotwice;
  for (const auto& z : zmiany_dzialek(db, od)) {
    auto g = z.stare_idd;
    g.insert(g.end(), z.nowe_idd.begin(), z.nowe_idd.end());
    std::sort(g.begin(), g.end());
    std::string t;
    for (const auto& x : g) t += (t.empty() ? "" : ",") + x;
    nasze.push_back(t);
    kotwice[t] = {z.rodzaj, z.idd};
    EXPECT_TRUE(z.kotwica) << t;
  }
  std::sort(nasze.begin(), nasze.end());
  EXPECT_EQ(nasze, (std::vector<std::string>{"12,12/1,12/2", "20,21,22", "30,31,32/1,32/2"}));
  EXPECT_EQ(kotwice, (std::map<std::string, std::pair<rodzaj_zmiany, std::string>>{
                         {"12,12/1,12/2", {rodzaj_zmiany::podzial, "12"}},
                         {"20,21,22", {rodzaj_zmiany::scalenie, "22"}},
                         {"30,31,32/1,32/2", {rodzaj_zmiany::scalenie_i_podzial, "32"}}}));

  // Python's groups from the archive's parcels begun before the date (the state before) and the
  // current ones begun after it (the state after).
  test::temp_dir dir;
  std::string stany;
  for (const char* tabela : {"ArchObj", "Obj"}) {
    const auto t = db.execute_list(std::string("select id from ") + tabela + " where typ='EGB_DzialkaEwidencyjna'");
    for (const auto& w : t->rows) {
      const auto r = db.retrieve(tabela, var_int(w[0]));
      const auto a = kit::json::doc::parse(var_txt((*r)["Attr"]));
      const auto* p = std::get_if<kit::date_time>(&(*r)["startWerObiekt"]);
      const bool po = p && p->days > od.days;
      if (std::string(tabela) == "Obj" ? !po : po) continue;
      stany += std::string(std::string(tabela) == "ArchObj" ? "old" : "new") + "|" + json_txt("idDzialki", &*a) + "|" +
               obj_to_shp(*r)->to_wkt() + "\n";
    }
  }
  test::write_file(dir / "stany.txt", stany);
  test::write_file(dir / "grupy.py", grupy_py);
  const auto r = kit::io::run(*python(), {(dir / "grupy.py").string(), (dir / "stany.txt").string()},
                              std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> py;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) py.push_back(l);
  std::sort(py.begin(), py.end());
  EXPECT_EQ(nasze, py);
}
