// The land-use settlement of parcel shapes: the county's classes against GDAL's overlay of the
// parcels with the 166 land-use and 74 classification contours, and small shapes for the
// sliver rules (0.49 m2 for a classification part, 0.5 m2 for a remainder), a missing
// classification layer, a missing land-use layer and settling twice.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "reports/rozliczenie_uzytkow.h"

namespace {

using namespace dira;
using klucz = std::tuple<std::string, std::string, std::string, std::string>;  // idd, ofu, ozu, ozk

std::string n(const std::string& t) { return t == "(null)" ? std::string() : t; }
/// An area GDAL gives; no intersection (null) is none.
double pole(const std::string& t) { return t == "(null)" ? 0 : std::stod(t); }

TEST(rozliczenie_powiatu, classes_equal_the_overlay_gdal_makes) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin";
  const auto plik = test::powiat_gpkg();
  ASSERT_FALSE(plik.empty());
  ASSERT_EQ(test::ogr_wiersze(plik, "select count(*) from EGB_KonturUzytkuGruntowego").at(0).at(0), "166");
  ASSERT_EQ(test::ogr_wiersze(plik, "select count(*) from EGB_KonturKlasyfikacyjny").at(0).at(0), "74");
  // The pieces of each parcel and land-use contour, and their parts in each classification contour.
  const auto kawalki = test::ogr_wiersze(
      plik, "select p.idDzialki, u.gml_id, u.OFU, ST_Area(ST_Intersection(p.geom, u.geom)) from "
            "EGB_DzialkaEwidencyjna p, EGB_KonturUzytkuGruntowego u where ST_Intersects(p.geom, u.geom)");
  const auto czesci = test::ogr_wiersze(
      plik, "select p.idDzialki, u.gml_id, c.OZU, c.OZK, ST_Area(ST_Intersection(ST_Intersection(p.geom, "
            "u.geom), c.geom)) from EGB_DzialkaEwidencyjna p, EGB_KonturUzytkuGruntowego u, "
            "EGB_KonturKlasyfikacyjny c where ST_Intersects(p.geom, u.geom) and "
            "ST_Intersects(p.geom, c.geom) and ST_Intersects(u.geom, c.geom)");
  ASSERT_FALSE(kawalki.empty());
  std::map<klucz, double> gdal;
  for (const auto& k : kawalki) {
    double reszta = pole(k.at(3));
    if (reszta <= 0) continue;
    for (const auto& c : czesci) {
      if (c.at(0) != k.at(0) || c.at(1) != k.at(1)) continue;
      const double a = pole(c.at(4));
      if (a <= 0.49) continue;
      gdal[{k.at(0), n(k.at(2)), n(c.at(2)), n(c.at(3))}] += std::round(a);
      reszta -= a;
    }
    if (reszta > 0.5) gdal[{k.at(0), n(k.at(2)), "", ""}] += std::round(reszta);
  }

  auto& p = test::projekt_powiatu();
  test::mapa_z_projektu mapa(p.db());
  kontekst k = p.k();
  k.mapa = &mapa;
  std::map<klucz, double> nasze;
  kit::mem::table t;
  const auto dzialki = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {-1e12, -1e12, 1e12, 1e12});
  for (const auto& d : *dzialki) {
    def_tab_rozliczenia(t);
    rozlicz_uz_dz(k, d.ksztalt, d.id_obj, {}, "", t);
    for (t.first(); !t.eof(); t.next())
      nasze[{t.as_text("idd"), t.as_text("ofu"), t.as_text("ozu"), t.as_text("ozk")}] = txt_float(t.as_text("kl_pew"));
  }
  ASSERT_EQ(nasze.size(), gdal.size());
  for (const auto& [kl, p_gdal] : gdal) {
    SCOPED_TRACE(std::get<0>(kl) + " " + std::get<1>(kl) + std::get<2>(kl) + std::get<3>(kl));
    ASSERT_TRUE(nasze.contains(kl));
    EXPECT_NEAR(nasze.at(kl), p_gdal, 1.0);
  }
}

class rozliczenie_male : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    m_mapa = std::make_unique<test::mapa_z_projektu>(*m_db);
    m_k.mapa = m_mapa.get();
  }
  /// A rectangle from easting e0 to e1 and northing n0 to n1 as an object of the class.
  int64_t prostokat(const std::string& typ, const std::string& attr, double e0, double e1, double n0, double n1) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    ustaw_tablice_obj(r, "X", {1e20, 1, n0, n1, n1, n0, n0});
    ustaw_tablice_obj(r, "Y", {1e20, 1, e0, e0, e1, e1, e0});
    return m_db->add("Obj", r);
  }
  ksztalt_mapy ksztalt(int64_t id) { return *m_mapa->obj_to_shp(wiersz("Obj", id)); }
  std::map<std::string, std::string> rozlicz(int64_t dz, const warstwy_rozliczenia& w = {},
                                             wynik_rozliczenia* wynik = nullptr) {
    def_tab_rozliczenia(t);
    const auto r = rozlicz_uz_dz(m_k, ksztalt(dz), dz, w, "", t);
    if (wynik) *wynik = r;
    std::map<std::string, std::string> out;
    for (t.first(); !t.eof(); t.next())
      out[t.as_text("ofu") + "|" + t.as_text("ozu") + t.as_text("ozk")] = t.as_text("kl_pew");
    return out;
  }
  std::unique_ptr<test::mapa_z_projektu> m_mapa;
  kit::mem::table t;
};

TEST_F(rozliczenie_male, slivers_below_the_thresholds_count_for_nothing) {
  // A parcel of 100 x 10 m under one land-use contour; classification contours from the west.
  const int64_t dz = prostokat("EGB_DzialkaEwidencyjna", R"({"idDzialki":"146501_1.0001.5"})", 0, 100, 0, 10);
  prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", -5, 105, -5, 15);
  const struct {
    const char* opis;
    double klasa_do;  // the classification contour reaches this easting (from -5)
    std::map<std::string, std::string> wynik;
  } przypadki[] = {
      // 0.049 m x 10 m = 0.49 m2: no part; the whole parcel is the remainder (each area rounded).
      {"a part of 0.49 m2", 0.049, {{"R|", "1000"}}},
      {"a part of 0.6 m2", 0.06, {{"R|RIIIa", "1"}, {"R|", "999"}}},
      // The remainder of 0.49 m2 is dropped, of 0.6 m2 kept.
      {"a remainder of 0.49 m2", 99.951, {{"R|RIIIa", "1000"}}},
      {"a remainder of 0.6 m2", 99.94, {{"R|RIIIa", "999"}, {"R|", "1"}}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    m_db->execute("delete from obj where typ='EGB_KonturKlasyfikacyjny'");
    prostokat("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IIIa"})", -5, p.klasa_do, -5, 15);
    EXPECT_EQ(rozlicz(dz), p.wynik);
  }
  t.first();
  EXPECT_EQ(t.as_text("idd"), "146501_1.0001.5");
  EXPECT_EQ(t.as_text("nr_dz"), "5");
  EXPECT_EQ(t.as_text("pew"), "1000");
}

TEST_F(rozliczenie_male, overlapping_classes_count_once_and_missing_layers_are_told) {
  const int64_t dz = prostokat("EGB_DzialkaEwidencyjna", R"({"idDzialki":"146501_1.0001.6"})", 0, 100, 0, 10);
  prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"Ls"})", 0, 50, 0, 10);
  prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", 50, 100, 0, 10);
  wynik_rozliczenia w{};
  // Without a classification layer every piece counts, however small.
  EXPECT_EQ(rozlicz(dz, {}, &w), (std::map<std::string, std::string>{{"Ls|", "500"}, {"R|", "500"}}));
  EXPECT_EQ(w, wynik_rozliczenia::dopisano);
  // Two classification contours over one strip: the first takes it.
  prostokat("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IVa"})", 40, 100, 0, 10);
  prostokat("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"V"})", 0, 60, 0, 10);
  EXPECT_EQ(rozlicz(dz), (std::map<std::string, std::string>{
                             {"Ls|RIVa", "100"}, {"Ls|RV", "400"}, {"R|RIVa", "500"}}));
  // Settled twice into one table the areas add up, and no row is new.
  const auto r2 = rozlicz_uz_dz(m_k, ksztalt(dz), dz, {}, "", t);
  EXPECT_EQ(r2, wynik_rozliczenia::bez_nowych);
  ASSERT_TRUE(t.locate("ofu;ozk", {kit::value{std::string("R")}, kit::value{std::string("IVa")}}));
  EXPECT_EQ(t.as_text("kl_pew"), "1000");
  // A layer the map lacks (a sub-layer of a missing layer too) settles nothing and says so.
  for (const char* nazwa : {"Kontury", "Kontury|R"}) {
    EXPECT_EQ(rozlicz(dz, {.uz = nazwa}, &w), (std::map<std::string, std::string>{}));
    EXPECT_EQ(w, wynik_rozliczenia::brak_warstwy_uz);
  }
  EXPECT_EQ(msg_brak_warstwy("Kontury"), "Na mapie brak warstwy Kontury.");
  // A shape whose object is gone.
  const auto s = ksztalt(dz);
  m_db->execute("delete from obj where id=" + std::to_string(dz));
  def_tab_rozliczenia(t);
  EXPECT_EQ(rozlicz_uz_dz(m_k, s, dz, {}, "", t), wynik_rozliczenia::brak_obiektu);
  EXPECT_EQ(t.record_count(), 0);
}

}  // namespace
