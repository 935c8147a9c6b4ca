// The address download: label angles by hand, and recorded answers of the address WFS on
// 127.0.0.1 (also empty, malformed, slow, failing) stored over the county's buildings.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <numbers>
#include <thread>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "kit/net/local_server.h"
#include "model/geometria_obj.h"
#include "points/adresy_emuia.h"
#include "points/punkty_fixture.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;
namespace gis = kit::gis;
constexpr double pi = std::numbers::pi;

std::string fixture(const std::string& name) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/points/emuia" / name);
}

// ---- angles ----

TEST(KatOdcinka, directions_by_hand) {
  struct przypadek {
    const char* nazwa;
    double x1, y1, x2, y2;
    bool flip;
    double kat;
  };
  const przypadek przypadki[] = {
      {"due east", 0, 0, 10, 0, true, 2 * pi},   // A = 3π/2, no fold applies
      {"due west", 10, 0, 0, 0, true, 0},        // A = π/2, π folded to 0
      {"due north", 0, 0, 0, 10, false, 3 * pi / 2},
      {"due south", 0, 10, 0, 0, false, pi / 2},
      {"zero length", 5, 5, 5, 5, false, 2 * pi},  // A = 3π/2
      {"north-east", 0, 0, 1, 1, false, 7 * pi / 4},
      {"south-west", 1, 1, 0, 0, false, -pi / 4},  // 3π/4 folded by π
      {"south-east without flip", 0, 1, 1, 0, false, 9 * pi / 4},
      {"south-east with flip", 0, 1, 1, 0, true, 5 * pi / 4},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_NEAR(kat_odcinka(p.x1, p.y1, p.x2, p.y2, p.flip), p.kat, 1e-12);
  }
}

TEST(KatSciany, the_long_wall_within_1_8_of_the_nearest) {
  // A building 20 m along x, 5 m along y, its ring running north on the short west wall first.
  gis::vector_layer budynki;
  auto* b = budynki.create_shape(gis::shape_type::polygon);
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 5.0}, {20.0, 5.0}, {20.0, 0.0}, {0.0, 0.0}}) b->add_point({x, y});
  struct przypadek {
    const char* nazwa;
    gis::point p;
    bool w_budynku;
    double kat;
  };
  const przypadek przypadki[] = {
      // 0.5 from the west wall, 1.5 farther the south wall (running west: angle 0).
      {"a long wall 1.5 farther takes the label", {0.5, 2.0}, true, 0},
      // 0.5 from the west wall, both long walls 2.0 farther: the short wall (running north).
      {"a long wall 2 farther does not", {0.5, 2.5}, true, 3 * pi / 2},
      {"nearest to the north wall (running east)", {10, 4.5}, true, 2 * pi},
      {"outside every building", {30, 2}, false, 0},
      {"outside but within the box of one metre", {20.5, 2}, false, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const auto k = kat_sciany(&budynki, c.p);
    EXPECT_EQ(k.w_budynku, c.w_budynku);
    EXPECT_NEAR(k.kat, c.kat, 1e-12);
  }
  EXPECT_FALSE(kat_sciany(nullptr, {0.5, 2}).w_budynku);
}

TEST(WyborAdresow, words_in_any_order) {
  struct przypadek {
    const char* tekst;
    bool nra, ulc, plc, bud;
  };
  const przypadek przypadki[] = {
      {"nra|ulc|plc|bud|", true, true, true, true},
      {"bud|plc|", false, false, true, true},
      {"ulc", false, true, false, false},
      {"", false, false, false, false},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.tekst);
    const auto w = wybor_adresow::z_tekstu(p.tekst);
    EXPECT_EQ(w.nra, p.nra);
    EXPECT_EQ(w.ulc, p.ulc);
    EXPECT_EQ(w.plc, p.plc);
    EXPECT_EQ(w.bud, p.bud);
  }
}

// ---- the recorded service over the county ----

class PobieranieAdresow : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.server().Get(std::string(sciezka_emuia), [this](const httplib::Request& req, httplib::Response& res) {
      std::string tryb_teraz;
      {
        std::lock_guard g(m);
        tryb_teraz = tryb;
        ++zapytan;
        bbox = req.get_param_value("BBOX");
      }
      if (tryb_teraz == "awaria") {
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return;
      }
      if (tryb_teraz == "wolna") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      const std::string typ = req.get_param_value("TYPENAMES");
      const std::map<std::string, std::string> pliki{
          {"ms:prg-adresy", "adresy.xml"}, {"ms:prg-ulice", "ulice.xml"}, {"ms:prg-place", "place.xml"}};
      std::string plik = pliki.count(typ) ? pliki.at(typ) : "pusta.xml";
      if (tryb_teraz == "pusta") plik = "pusta.xml";
      if (tryb_teraz == "bledna") plik = "bledna.xml";
      res.set_content(fixture(plik), "text/xml");
    });
    srv.start();
    // The county's buildings as the main map holds them (EPSG 2178).
    budynki.cs = *gis::coord_system::by_epsg(2178);
    auto kursor = p.db().fill_prepare("Obj", "(typ=?)", {std::string("EGB_Budynek")}, "id,x,y");
    kit::db::record r;
    while (kursor.fill_one(r))
      if (auto s = obj_to_shp(r)) budynki.add_shape(*s, false);
  }

  /// Loads the three layers from the test server and stores the choice.
  wynik_adresow pobierz(const std::string& wybor, QString* blad = nullptr) {
    auto warstwy = warstwy_emuia(srv.url(""));
    std::vector<gis::wfs_service_layer*> w;
    std::vector<gis::layer*> l;
    for (auto& x : warstwy) {
      w.push_back(x.get());
      l.push_back(x.get());
    }
    // The county's window in EPSG 2180.
    const QString b = wczytaj_warstwy_emuia(w, {614900, 489800, 615300, 490100});
    if (blad) *blad = b;
    zadanie_adresow z;
    z.wybor = wybor_adresow::z_tekstu(wybor);
    z.uklad = gis::coord_system::by_epsg(2178);
    z.budynki = &budynki;
    return zapisz_adresy(p.db(), l, z);
  }
  int ile(const std::string& typ) {
    return static_cast<int>(
        var_int(p.db().execute_list("select count(*) from obj where typ=?", {typ})->rows[0][0]));
  }
  struct obiekt {
    int64_t id;
    double x, y, kat;
    std::string etykieta, gml_id;
    int64_t size;
    bool visible;
  };
  std::map<std::string, obiekt> obiekty(const std::string& typ, const char* klucz = "etykieta") {
    std::map<std::string, obiekt> w;
    auto r = p.db().execute_list("select id, angle, etykieta, gml_id, size, visible from obj where typ=? order by id", {typ});
    for (const auto& row : r->rows) {
      const int64_t id = var_int(row[0]);
      obiekt o{id, *test::wsp_x(p.db(), id), *test::wsp_y(p.db(), id), var_float(row[1]), var_txt(row[2]),
               var_txt(row[3]), var_int(row[4]), var_int(row[5]) != 0};
      std::string k = std::string(klucz) == "etykieta" ? o.etykieta : test::atrybut(p.db(), id, klucz);
      while (w.count(k)) k += "'";
      w[k] = o;
    }
    return w;
  }
  void ustaw(const std::string& t) {
    std::lock_guard g(m);
    tryb = t;
  }

  test::local_server srv;
  std::mutex m;
  std::string tryb = "zwykla", bbox;
  int zapytan = 0;
  test::projekt_gml p{{test::powiat()}};
  gis::vector_layer budynki;
};

TEST_F(PobieranieAdresow, address_points_street_and_square_names_stored_once) {
  const auto w = pobierz("nra|ulc|plc|");
  ASSERT_TRUE(w.blad.isEmpty()) << w.blad.toStdString();
  // ogrinfo -so of the answers: adresy.xml 3 features, ulice.xml 2 (the first of two parts),
  // place.xml 3 (two of them "Rynek" of Bolesławiec).
  EXPECT_EQ(w.punkty, 3);
  EXPECT_EQ(w.ulice, 3);
  EXPECT_EQ(w.place, 2);
  EXPECT_EQ(ile("Punkty_adresowe"), 3);
  EXPECT_EQ(ile("Nazwy_ulic"), 3);
  EXPECT_EQ(ile("Nazwy_placow_osiedli"), 2);
  // The rectangle asked for is the window in EPSG 2180.
  EXPECT_NE(bbox.find("614900"), std::string::npos) << bbox;

  // Positions: cs2cs -f %.3f EPSG:2180 EPSG:2178 of the answers' coordinates (northing first).
  // Angles: python's atan2 by the rule on the walls of the county file's buildings, their ends
  // in the order the project keeps the ring (the file's turned round); 0 outside.
  struct punkt {
    const char* numer;
    const char* gml_id;
    double x, y, kat;
  };
  const punkt punkty[] = {
      // nearest the long south wall of building 3 (4.62 m), from 7478605.13 5792260.04
      {"12a", "prg-adresy.PL.PZGIK.200.1001", 5792266.004, 7478600.505, 0.25112864712511973},
      // nearest the west wall of building 2 (3.23 m); the longer east wall 3.35 m away takes it,
      // from 7478615.29 5792246.47 to 7478610.19 5792224.85 (the west one would give -1.33451)
      {"14", "prg-adresy.PL.PZGIK.200.1002", 5792236.501, 7478609.498, -1.3391385616724238},
      {"7", "prg-adresy.PL.PZGIK.200.1003", 5792200.000, 7478569.998, 0},
  };
  const auto adr = obiekty("Punkty_adresowe");
  for (const auto& c : punkty) {
    SCOPED_TRACE(c.numer);
    ASSERT_TRUE(adr.count(c.numer));
    const auto& o = adr.at(c.numer);
    EXPECT_NEAR(o.x, c.x, 0.01);
    EXPECT_NEAR(o.y, c.y, 0.01);
    EXPECT_NEAR(o.kat, c.kat, 1e-9);
    EXPECT_EQ(o.gml_id, c.gml_id);
    EXPECT_EQ(o.size, 20);
    EXPECT_TRUE(o.visible);
  }
  // The attributes as the answer gives them: "teryt" from "tery", codes with their zeros.
  const int64_t id = adr.at("12a").id;
  const std::pair<const char*, const char*> atrybuty[] = {{"miejscowosc", "Bolesławiec"}, {"ulica", "Kościuszki"},
                                                         {"numer", "12a"},   {"teryt", "0201011"},
                                                         {"simc", "0985980"}, {"ulic", "09875"},
                                                         {"kod", "59-700"}};
  for (auto [n, v] : atrybuty) EXPECT_EQ(test::atrybut(p.db(), id, n), v) << n;

  // Streets: a name object per part at its longest segment's middle, along it (in EPSG 2180).
  struct nazwa {
    const char* klucz;
    double x, y, kat;
  };
  const nazwa ulice[] = {
      {"ul. Kościuszki", 5792311.871, 7478559.636, 2 * pi},  // the segment running due east
      {"ul. Kościuszki'", 5792215.206, 7478617.017, 0},      // the second part, running due west
      {"ul. Polna", 5792177.412, 7478535.906, 3 * pi / 2},   // due north
  };
  const auto ulc = obiekty("Nazwy_ulic");
  for (const auto& c : ulice) {
    SCOPED_TRACE(c.klucz);
    ASSERT_TRUE(ulc.count(c.klucz));
    EXPECT_NEAR(ulc.at(c.klucz).x, c.x, 0.01);
    EXPECT_NEAR(ulc.at(c.klucz).y, c.y, 0.01);
    EXPECT_NEAR(ulc.at(c.klucz).kat, c.kat, 1e-9);
    EXPECT_EQ(ulc.at(c.klucz).gml_id, "");
  }
  // Squares: "Rynek" of two towns, at their centres; the second of Bolesławiec is not stored.
  const auto plc = obiekty("Nazwy_placow_osiedli", "miejscowosc");
  ASSERT_EQ(plc.size(), 2u);
  EXPECT_NEAR(plc.at("Bolesławiec").x, 5792266.039, 0.01);
  EXPECT_NEAR(plc.at("Bolesławiec").y, 7478588.396, 0.01);
  EXPECT_NEAR(plc.at("Nowogrodziec").x, 5792263.277, 0.01);
  EXPECT_NEAR(plc.at("Nowogrodziec").y, 7478688.404, 0.01);
  EXPECT_EQ(plc.at("Nowogrodziec").etykieta, "Rynek");
  EXPECT_EQ(test::atrybut(p.db(), plc.at("Nowogrodziec").id, "teryt"), "0201054");

  // A rerun adds nothing.
  const auto ile_przed = var_int(p.db().execute_list("select count(*) from obj")->rows[0][0]);
  const auto w2 = pobierz("nra|ulc|plc|");
  EXPECT_TRUE(w2.blad.isEmpty());
  EXPECT_EQ(w2.punkty + w2.ulice + w2.place, 0);
  EXPECT_EQ(var_int(p.db().execute_list("select count(*) from obj")->rows[0][0]), ile_przed);
}

TEST_F(PobieranieAdresow, the_choice_decides_what_is_stored) {
  struct przypadek {
    const char* wybor;
    int punkty, ulice, place;
  };
  const przypadek przypadki[] = {
      {"nra|bud|", 2, 0, 0},  // number 7 lies in no building
      {"ulc|", 0, 3, 0},
      {"plc|", 0, 0, 2},
      {"", 0, 0, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.wybor);
    p.db().execute("delete from obj where typ in ('Punkty_adresowe','Nazwy_ulic','Nazwy_placow_osiedli')");
    const auto w = pobierz(c.wybor);
    EXPECT_TRUE(w.blad.isEmpty());
    EXPECT_EQ(ile("Punkty_adresowe"), c.punkty);
    EXPECT_EQ(ile("Nazwy_ulic"), c.ulice);
    EXPECT_EQ(ile("Nazwy_placow_osiedli"), c.place);
  }
  EXPECT_EQ(obiekty("Punkty_adresowe").count("7"), 0u);
}

TEST_F(PobieranieAdresow, empty_malformed_slow_failing_and_unreachable_answers) {
  struct przypadek {
    const char* tryb;
    bool blad;
    int punkty;
  };
  const przypadek przypadki[] = {
      {"pusta", false, 0},
      {"bledna", true, 0},
      {"awaria", true, 0},
      {"wolna", false, 3},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.tryb);
    p.db().execute("delete from obj where typ='Punkty_adresowe'");
    ustaw(c.tryb);
    QString blad;
    const auto w = pobierz("nra|", &blad);
    EXPECT_EQ(!blad.isEmpty(), c.blad) << blad.toStdString();
    EXPECT_TRUE(w.blad.isEmpty());
    EXPECT_EQ(ile("Punkty_adresowe"), c.punkty);
  }
  // Nothing listens: the failure is told, not passed over.
  const std::string adres = srv.url("");
  srv.stop();
  auto warstwy = warstwy_emuia(adres);
  const QString blad = wczytaj_warstwy_emuia({warstwy[0].get()}, {614900, 489800, 615300, 490100});
  EXPECT_FALSE(blad.isEmpty());
}

}  // namespace
