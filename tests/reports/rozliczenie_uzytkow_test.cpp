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
#include "reports/wzde_stan_nowy.h"

namespace {

using namespace dira;
using klucz = std::tuple<std::string, std::string, std::string, std::string>;  // idd, ofu, ozu, ozk

std::string n(const std::string& t) { return t == "(null)" ? std::string() : t; }
/// An area GDAL gives; no intersection (null) is none.
double pole(const std::string& t) { return t == "(null)" ? 0 : std::stod(t); }

/// The classes of each county parcel as GDAL's overlay gives them: a classification part counts
/// above `prog_czesci` m2 and is taken from the piece, whose rest counts above `prog_reszty`.
std::map<klucz, double> klasy_gdal(const std::string& plik, double prog_czesci, double prog_reszty) {
  // The pieces of each parcel and land-use contour, and their parts in each classification contour.
  const auto kawalki = test::ogr_wiersze(
      plik, "select p.idDzialki, u.gml_id, u.OFU, ST_Area(ST_Intersection(p.geom, u.geom)) from "
            "EGB_DzialkaEwidencyjna p, EGB_KonturUzytkuGruntowego u where ST_Intersects(p.geom, u.geom)");
  const auto czesci = test::ogr_wiersze(
      plik, "select p.idDzialki, u.gml_id, c.OZU, c.OZK, ST_Area(ST_Intersection(ST_Intersection(p.geom, "
            "u.geom), c.geom)) from EGB_DzialkaEwidencyjna p, EGB_KonturUzytkuGruntowego u, "
            "EGB_KonturKlasyfikacyjny c where ST_Intersects(p.geom, u.geom) and "
            "ST_Intersects(p.geom, c.geom) and ST_Intersects(u.geom, c.geom)");
  EXPECT_FALSE(kawalki.empty());
  std::map<klucz, double> gdal;
  for (const auto& k : kawalki) {
    double reszta = pole(k.at(3));
    if (reszta <= 0) continue;
    for (const auto& c : czesci) {
      if (c.at(0) != k.at(0) || c.at(1) != k.at(1)) continue;
      const double a = pole(c.at(4));
      if (a <= prog_czesci) continue;
      gdal[{k.at(0), n(k.at(2)), n(c.at(2)), n(c.at(3))}] += std::round(a);
      reszta -= a;
    }
    if (reszta > prog_reszty) gdal[{k.at(0), n(k.at(2)), "", ""}] += std::round(reszta);
  }

  return gdal;
}

TEST(rozliczenie_powiatu, classes_equal_the_overlay_gdal_makes) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin";
  const auto plik = test::powiat_gpkg();
  ASSERT_FALSE(plik.empty());
  ASSERT_EQ(test::ogr_wiersze(plik, "select count(*) from EGB_KonturUzytkuGruntowego").at(0).at(0), "166");
  ASSERT_EQ(test::ogr_wiersze(plik, "select count(*) from EGB_KonturKlasyfikacyjny").at(0).at(0), "74");
  const auto gdal = klasy_gdal(plik, 0.49, 0.5);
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

TEST(rozliczenie_powiatu, new_parcels_settle_as_the_overlay_with_the_sliver_threshold) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin";
  const auto plik = test::powiat_gpkg();
  ASSERT_FALSE(plik.empty());
  // A threshold of 2 m2 for parts and remainders alike, unlike the analysis's 0.49 and 0.5.
  const auto gdal = klasy_gdal(plik, 2, 2);
  auto& p = test::projekt_powiatu();
  test::mapa_z_projektu mapa(p.db());
  kontekst k = p.k();
  k.mapa = &mapa;
  kit::mem::table t;
  definiuj_trap3_wzde(t);
  int bez_numeru = 0;
  const auto dzialki = mapa.w_zasiegu("EGB_DzialkaEwidencyjna", {-1e12, -1e12, 1e12, 1e12});
  // Every parcel as a new parcel of its own identifier, into one table.
  for (const auto& d : *dzialki) rozlicz_uz(k, d.ksztalt, d.id_obj, "", 1, {.prog_m2 = 2}, "", bez_numeru, t);
  std::map<klucz, double> nasze;
  for (t.first(); !t.eof(); t.next()) {
    nasze[{t.as_text("idd"), t.as_text("ofu2"), t.as_text("ozu2"), t.as_text("ozk2")}] = txt_float(t.as_text("kl_pew2"));
    EXPECT_EQ(t.as_text("idd2"), t.as_text("idd"));
  }
  EXPECT_EQ(bez_numeru, 0);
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

TEST_F(rozliczenie_male, a_new_parcel_settles_under_its_old_parcel_and_number) {
  // Two land-use contours over 100 x 10 m; a classification strip of the east half.
  prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"Ls"})", -5, 50, -5, 15);
  prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", 50, 105, -5, 15);
  prostokat("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IVa"})", 50, 105, -5, 15);
  const int64_t z_numerem =
      prostokat("_dz_nowe", R"({"idDzialki":"146501_1.0001.5/2","OFU_PROJ":"B"})", 0, 100, 0, 10);
  const int64_t bez = prostokat("_dz_nowe", R"({})", 0, 100, 0, 10);
  const struct {
    const char* opis;
    int64_t dz;
    const char* idd_dot;
    int nowych;
    opcje_rozlicz_uz o;
    const char* wynik;  // the rows idd|nr_dz|ofu2|ozu2ozk2=kl_pew2;... in sort order
  } przypadki[] = {
      {"a numbered parcel", z_numerem, "146501_1.0001.5", 2, {}, "146501_1.0001.5|5/2|Ls|=500;146501_1.0001.5|5/2|R|RIVa=500"},
      {"no old parcel: its own", z_numerem, "", 2, {}, "146501_1.0001.5/2|5/2|Ls|=500;146501_1.0001.5/2|5/2|R|RIVa=500"},
      {"numberless, the only one", bez, "146501_1.0001.5", 1, {}, "146501_1.0001.5|5|Ls|=500;146501_1.0001.5|5|R|RIVa=500"},
      {"numberless, one of two", bez, "146501_1.0001.5", 2, {}, "146501_1.0001.5|X1|Ls|=500;146501_1.0001.5|X1|R|RIVa=500"},
      {"transitional copy", z_numerem, "146501_1.0001.5P", 1, {}, "146501_1.0001.5P|5/2P|Ls|=500;146501_1.0001.5P|5/2P|R|RIVa=500"},
      {"no classification layer", z_numerem, "146501_1.0001.5", 1, {.warstwy = {.kl = "Brak"}},
       "146501_1.0001.5|5/2|Ls|=500;146501_1.0001.5|5/2|R|=500"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    kit::mem::table t3;
    definiuj_trap3_wzde(t3);
    int licznik = 0;
    EXPECT_EQ(rozlicz_uz(m_k, ksztalt(p.dz), p.dz, p.idd_dot, p.nowych, p.o, "", licznik, t3), wynik_rozliczenia::dopisano);
    std::string w;
    for (t3.first(); !t3.eof(); t3.next()) {
      w += (w.empty() ? "" : ";") + t3.as_text("idd") + "|" + t3.as_text("nr_dz") + "|" + t3.as_text("ofu2") + "|" +
           t3.as_text("ozu2") + t3.as_text("ozk2") + "=" + t3.as_text("kl_pew2");
      EXPECT_EQ(t3.as_text("pew2"), "1000");
      EXPECT_EQ(t3.as_int("id_obj"), p.dz);
      EXPECT_EQ(t3.as_text("ofu_proj"), "");
    }
    EXPECT_EQ(w, p.wynik);
  }
  // Numberless parcels of one run count on: X1, X2; the planned land use when asked.
  kit::mem::table t3;
  definiuj_trap3_wzde(t3);
  int licznik = 0;
  for (int i = 0; i < 2; ++i) rozlicz_uz(m_k, ksztalt(bez), bez, "146501_1.0001.5", 2, {}, "", licznik, t3);
  EXPECT_EQ(licznik, 2);
  EXPECT_TRUE(t3.locate("nr_dz", {kit::value{std::string("X2")}}));
  rozlicz_uz(m_k, ksztalt(z_numerem), z_numerem, "146501_1.0001.5", 2, {.ofu_proj = true}, "", licznik, t3);
  ASSERT_TRUE(t3.locate("nr_dz", {kit::value{std::string("5/2")}}));
  EXPECT_EQ(t3.as_text("ofu_proj"), "B");
}

TEST_F(rozliczenie_male, slivers_at_the_dialog_threshold_stay_in_the_remainder_or_drop) {
  // 100 x 10 m under one land-use contour; a classification strip from the west; threshold 5 m2.
  const int64_t dz = prostokat("_dz_nowe", R"({"idDzialki":"146501_1.0001.7"})", 0, 100, 0, 10);
  prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", -5, 105, -5, 15);
  const struct {
    const char* opis;
    double klasa_do;
    std::map<std::string, std::string> wynik;
  } przypadki[] = {
      {"a part of exactly 5 m2", 0.5, {{"R|", "1000"}}},
      {"a part of 6 m2", 0.6, {{"R|RIIIa", "6"}, {"R|", "994"}}},
      {"a remainder of exactly 5 m2", 99.5, {{"R|RIIIa", "995"}}},
      {"a remainder of 6 m2", 99.4, {{"R|RIIIa", "994"}, {"R|", "6"}}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    m_db->execute("delete from obj where typ='EGB_KonturKlasyfikacyjny'");
    prostokat("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IIIa"})", -5, p.klasa_do, -5, 15);
    kit::mem::table t3;
    definiuj_trap3_wzde(t3);
    int licznik = 0;
    rozlicz_uz(m_k, ksztalt(dz), dz, "", 1, {.prog_m2 = 5}, "", licznik, t3);
    std::map<std::string, std::string> w;
    for (t3.first(); !t3.eof(); t3.next()) w[t3.as_text("ofu2") + "|" + t3.as_text("ozu2") + t3.as_text("ozk2")] = t3.as_text("kl_pew2");
    EXPECT_EQ(w, p.wynik);
  }
}

TEST_F(rozliczenie_male, the_parcel_layer_as_contours_gives_a_class_only_where_one_is_recorded) {
  m_k.schemat = &kodek_obj::schemat_2021();
  // Old parcels as the land-use layer: the west one records one class, the east one two.
  prostokat("EGB_DzialkaEwidencyjna", R"({"idDzialki":"146501_1.0001.8","OFU_1":"Ls","powierzchnia_1":"0.0500"})",
            -5, 50, -5, 15);
  const int64_t dz = prostokat("_dz_nowe", R"({"idDzialki":"146501_1.0001.8/1"})", 0, 40, 0, 10);
  const opcje_rozlicz_uz o{.warstwy = {.uz = "EGB_DzialkaEwidencyjna", .kl = "Brak"}};
  kit::mem::table t3;
  definiuj_trap3_wzde(t3);
  int licznik = 0;
  std::string blad;
  ASSERT_EQ(rozlicz_uz(m_k, ksztalt(dz), dz, "146501_1.0001.8", 1, o, "", licznik, t3, &blad), wynik_rozliczenia::dopisano);
  ASSERT_TRUE(t3.locate("ofu2", {kit::value{std::string("Ls")}}));
  EXPECT_EQ(t3.as_text("kl_pew2"), "400");
  // A new parcel reaching the east parcel of two classes: which one holds the piece is unknown.
  prostokat("EGB_DzialkaEwidencyjna",
            R"({"idDzialki":"146501_1.0001.9","OFU_1":"R","OZU_1":"R","OZK_1":"IVa","powierzchnia_1":"0.0300",)"
            R"("OFU_2":"Ls","powierzchnia_2":"0.0300"})",
            50, 105, -5, 15);
  const int64_t przez = prostokat("_dz_nowe", R"({"idDzialki":"146501_1.0001.8/2"})", 40, 60, 0, 10);
  definiuj_trap3_wzde(t3);
  EXPECT_EQ(rozlicz_uz(m_k, ksztalt(przez), przez, "146501_1.0001.8", 2, o, "", licznik, t3, &blad),
            wynik_rozliczenia::klasy_niejednoznaczne);
  EXPECT_EQ(t3.record_count(), 0);
  EXPECT_EQ(blad, "Działka 146501_1.0001.9 ma kilka klasoużytków, a ich granic nie ma na mapie: wybierz warstwę konturów.");
}

}  // namespace
