// Operations on whole layers: segments joined into polylines and the cut length of a line layer
// (both checked against ST_Union and ST_Length of GDAL's SQLite dialect on the same layer), the
// copy of a layer's objects under a new class, and the drawing order kept in the project.

#include "map/warstwy_operacje.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "kit/io/process.h"
#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/test_support.h"

namespace {

namespace gis = kit::gis;
using ksztalty = std::vector<std::unique_ptr<gis::shape>>;

ksztalty z_wkt(std::initializer_list<const char*> wkt) {
  ksztalty r;
  for (const auto* w : wkt) {
    r.push_back(gis::shape::from_wkt(w));
    EXPECT_TRUE(r.back()) << w;
  }
  return r;
}
std::vector<const gis::shape*> wsk(const ksztalty& k) {
  std::vector<const gis::shape*> r;
  for (const auto& s : k) r.push_back(s.get());
  return r;
}
std::vector<std::string> wkt(const ksztalty& k) {
  std::vector<std::string> r;
  for (const auto& s : k) r.push_back(s->to_wkt());
  return r;
}

TEST(PolaczOdcinki, SegmentsMeetingAtTheirEndsBecomeOnePolyline) {
  struct przypadek {
    const char* nazwa;
    std::initializer_list<const char*> wejscie;
    std::vector<std::string> wynik;
  } przypadki[] = {
      // A-B, C-B, C-D as drawn: the second one is turned round.
      {"A-B, C-B, C-D",
       {"LINESTRING (0 0, 10 0)", "LINESTRING (10 10, 10 0)", "LINESTRING (10 10, 20 10)"},
       {"LINESTRING (0 0, 10 0, 10 10, 20 10)"}},
      // Joined at the start of the polyline as well; a segment touching none stays alone.
      {"przed początkiem i osobny",
       {"LINESTRING (10 0, 20 0)", "LINESTRING (50 50, 60 60)", "LINESTRING (0 0, 10 0)"},
       {"LINESTRING (0 0, 10 0, 20 0)", "LINESTRING (50 50, 60 60)"}},
      // Ends equal to the centimetre after rounding are one point.
      {"zaokrąglenie do cm",
       {"LINESTRING (0 0, 10.001 0)", "LINESTRING (10.004 0.002, 20 0)"},
       {"LINESTRING (0 0, 10.001 0, 20 0)"}},
      {"5 mm to nie ten sam punkt", {"LINESTRING (0 0, 10 0)", "LINESTRING (10.006 0, 20 0)"},
       {"LINESTRING (0 0, 10 0)", "LINESTRING (10.006 0, 20 0)"}},
      // Points and areas of the layer are not put into the result.
      {"punkty i obszary pominięte",
       {"POINT (0 0)", "POLYGON ((0 0, 1 0, 1 1, 0 0))", "LINESTRING (0 0, 1 1)"},
       {"LINESTRING (0 0, 1 1)"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto we = z_wkt(p.wejscie);
    EXPECT_EQ(wkt(dira::polacz_odcinki(wsk(we))), p.wynik);
  }
}

TEST(RaportCiecia, ChainsClosedShapesAndTheReport) {
  struct przypadek {
    const char* nazwa;
    std::initializer_list<const char*> wejscie;
    std::vector<std::string> wynik;
    double dlugosc;
    int zamkniete;
  } przypadki[] = {
      {"A-B, C-B, C-D",
       {"LINESTRING (0 0, 10 0)", "LINESTRING (10 10, 10 0)", "LINESTRING (10 10, 20 10)"},
       {"LINESTRING (0 0, 10 0, 10 10, 20 10)"}, 30, 0},
      // Four sides drawn in any direction close into one area.
      {"kwadrat z czterech odcinków",
       {"LINESTRING (0 0, 10 0)", "LINESTRING (10 10, 0 10)", "LINESTRING (10 0, 10 10)", "LINESTRING (0 0, 0 10)"},
       {"POLYGON ((0 10, 0 0, 10 0, 10 10, 0 10))"}, 40, 1},
      // A closed line of 5 points is an area of 4.
      {"zamknięta linia", {"LINESTRING (0 0, 4 0, 4 3, 0 3, 0 0)"}, {"POLYGON ((0 0, 4 0, 4 3, 0 3, 0 0))"}, 14, 1},
      {"0.0009 łączy", {"LINESTRING (0 0, 10 0)", "LINESTRING (10.0009 0.0009, 20 0)"},
       {"LINESTRING (0 0, 10 0, 20 0)"}, 20, 0},
      {"0.001 nie łączy", {"LINESTRING (0 0, 10 0)", "LINESTRING (10.001 0, 20 0)"},
       {"LINESTRING (0 0, 10 0)", "LINESTRING (10.001 0, 20 0)"}, 19.999, 0},
      // A point stays and counts nothing; an area of the layer counts as closed.
      {"inne kształty zostają", {"POINT (5 5)", "POLYGON ((0 0, 1 0, 1 1, 0 0))"},
       {"POINT (5 5)", "POLYGON ((0 0, 1 0, 1 1, 0 0))"}, 2 + std::sqrt(2.0), 1},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto we = z_wkt(p.wejscie);
    const auto r = dira::policz_ciecie(wsk(we));
    EXPECT_EQ(wkt(r.ksztalty), p.wynik);
    EXPECT_NEAR(r.dlugosc, p.dlugosc, 1e-9);
    EXPECT_EQ(r.zamkniete, p.zamkniete);
  }
  dira::raport_ciecia r;
  r.dlugosc = 1234.5678;
  r.zamkniete = 2;
  EXPECT_EQ(dira::tekst_ciecia(r, QLatin1Char(',')), QString::fromUtf8("Długość cięcia: 1234,57, liczba zamkniętych: 2"));
}

// The same segments through GDAL: the length of their union and the number of lines its merge
// gives are what our join and cut length say.
TEST(RaportCiecia, AgreesWithTheUnionAndLengthOfGdal) {
  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // A bent line of five segments drawn in mixed directions, a closed plot of four sides, and
  // a segment on its own.
  const auto we = z_wkt({"LINESTRING (0 0, 12.5 0)", "LINESTRING (20.25 7.5, 12.5 0)", "LINESTRING (20.25 7.5, 31 7.5)",
                         "LINESTRING (40 0, 31 7.5)", "LINESTRING (40 0, 48.3 -3.7)",
                         "LINESTRING (100 100, 130 100)", "LINESTRING (130 100, 130 125)",
                         "LINESTRING (100 125, 130 125)", "LINESTRING (100 100, 100 125)",
                         "LINESTRING (200 0, 210 40)"});
  dira::test::temp_dir dir;
  const auto plik = dir / "odcinki.geojson";
  {
    std::ofstream o(plik);
    o << R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < we.size(); ++i) {
      o << (i ? "," : "") << R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[)";
      for (int k = 0; k < we[i]->part_size(0); ++k)
        o << (k ? "," : "") << "[" << we[i]->get_point(0, k).x << "," << we[i]->get_point(0, k).y << "]";
      o << "]}}";
    }
    o << "]}";
  }
  const auto r = kit::io::run(*ogr,
                              {"-q", "-dialect", "SQLite", "-sql",
                               "SELECT ST_Length(u) AS dl, ST_NumGeometries(ST_LineMerge(u)) AS n FROM "
                               "(SELECT ST_Union(geometry) AS u FROM odcinki)",
                               plik.string()},
                              std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_search(r.out, m1, std::regex(R"(dl \(Real\) = ([0-9.]+))"))) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, m2, std::regex(R"(n \(Integer\) = ([0-9]+))"))) << r.out;
  const double dl_gdal = std::stod(m1[1]);
  const int n_gdal = std::stoi(m2[1]);

  const auto cie = dira::policz_ciecie(wsk(we));
  EXPECT_NEAR(cie.dlugosc, dl_gdal, 1e-6);
  EXPECT_EQ(static_cast<int>(cie.ksztalty.size()), n_gdal);
  EXPECT_EQ(cie.zamkniete, 1);
  const auto pol = dira::polacz_odcinki(wsk(we));
  EXPECT_EQ(static_cast<int>(pol.size()), n_gdal);
  double dl = 0;
  for (const auto& s : pol) dl += s->length();
  EXPECT_NEAR(dl, dl_gdal, 1e-6);
}

class KopiaWarstwy : public dira::test::maly_projekt {};

TEST_F(KopiaWarstwy, CopiesEveryObjectOfTheClassUnderTheNewName) {
  const int64_t a = obiekt("EGB_Budynek", R"({"idBudynku":"1"})", "", "PL.1");
  auto r = wiersz("Obj", a);
  r["Ref"] = std::string("PL.9");
  r["Dira"] = int64_t{3};
  ASSERT_TRUE(m_db->update("Obj", r));
  obiekt("EGB_Budynek", "", "", "PL.2");
  obiekt("EGB_DzialkaEwidencyjna", "", "", "PL.3");
  EXPECT_FALSE(dira::klasa_uzywana(*m_db, "EGB_Budynek_kopia"));

  EXPECT_EQ(dira::kopiuj_warstwe(*m_db, "EGB_Budynek", dira::nazwa_kopii("EGB_Budynek"), true), 2);
  EXPECT_TRUE(dira::klasa_uzywana(*m_db, "EGB_Budynek_kopia"));
  const auto t = m_db->execute_list(
      "select id, GML_Id, Ref, Dira, Attr from Obj where typ='EGB_Budynek_kopia' order by id");
  ASSERT_TRUE(t && t->rows.size() == 2);
  EXPECT_GT(std::get<int64_t>(t->rows[0][0]), 3);
  EXPECT_EQ(std::get<std::string>(t->rows[0][1]), "PL.1");
  EXPECT_EQ(std::get<std::string>(t->rows[0][2]), "PL.9");
  EXPECT_EQ(std::get<int64_t>(t->rows[0][3]), 3);
  EXPECT_EQ(std::get<std::string>(t->rows[0][4]), R"({"idBudynku":"1"})");
  EXPECT_EQ(std::get<std::string>(t->rows[1][1]), "PL.2");
  // Onto an existing class the copies are added to what is there; the source stays.
  EXPECT_EQ(dira::kopiuj_warstwe(*m_db, "EGB_Budynek", "EGB_Budynek_kopia", false), 2);
  EXPECT_EQ(m_db->execute_list("select id from Obj where typ='EGB_Budynek_kopia'")->rows.size(), 4u);
  EXPECT_EQ(m_db->execute_list("select id from Obj where typ='EGB_Budynek'")->rows.size(), 2u);
  // A quote in a class name is a name like any other.
  EXPECT_EQ(dira::kopiuj_warstwe(*m_db, "EGB_Budynek", "x' or '1'='1", false), 2);
  EXPECT_EQ(dira::kopiuj_warstwe(*m_db, "nie ma", "y", false), 0);
}

TEST_F(KopiaWarstwy, TheDrawingOrderMovesAndIsStored) {
  gis::map m;
  auto l = std::make_unique<gis::vector_layer>();
  l->name = "EGB_Budynek";
  auto* w = m.add(std::move(l));
  m.set_z_order(w, 2);
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m, w, true), dira::wynik_kolejnosci::przesunieta);
  EXPECT_EQ(w->z_order, 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "EGB_Budynek_zorder", 0), 1);
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m, w, true), dira::wynik_kolejnosci::na_gorze);
  EXPECT_STREQ(dira::msg_kolejnosc(dira::wynik_kolejnosci::na_gorze), "Warstwa jest już na samej górze!");
  // Down has no limit and is stored each time.
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m, w, false), dira::wynik_kolejnosci::przesunieta);
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m, w, false), dira::wynik_kolejnosci::przesunieta);
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "EGB_Budynek_zorder", 0), 3);
  EXPECT_EQ(dira::przesun_warstwe(dira::opcje_sesji(), m, nullptr, false), dira::wynik_kolejnosci::brak_warstwy);
}

}  // namespace

namespace {

class Pomocnicze : public dira::test::maly_projekt {};

TEST_F(Pomocnicze, OutlineOfSelectedShapesAndFillsOfAreas) {
  const auto we = z_wkt({"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))",
                         "LINESTRING (0 20, 5 25)"});
  const auto w = wsk(we);
  const int64_t ob = dira::dodaj_obwodke(*m_db, {w[0], w[1]}, 0);
  ASSERT_GT(ob, 0);
  auto o = wiersz("Obj", ob);
  EXPECT_EQ(dira::var_txt(o["Typ"]), "Obwodka_dzialki");
  const auto s = dira::obj_to_shp(o);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->area(), 200, 1e-6);  // the two adjacent parcels as one
  EXPECT_EQ(s->part_count(), 1);
  EXPECT_EQ(dira::dodaj_obwodke(*m_db, {}, 0), 0);
  // Two areas and a line on atlas sheet 4: two fills of the sheet.
  const auto f = dira::dodaj_wypelnienia(*m_db, w, 4);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", f[0])["Typ"]), "Wypelnienie_dzialki_ATLAS");
  EXPECT_EQ(dira::var_int(wiersz("Obj", f[1])["Dira"]), 4);
}

}  // namespace
