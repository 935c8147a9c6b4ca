// Writing a division to an area on a generated 2021 project: the parcel with the most
// neighbours halved by a line parallel to its first side, written; parcels and land-use and
// classification contours stay gap-free (shapely: each layer's union area unchanged, no
// overlap, every vertex lying on another object's boundary a vertex of it too) and share the
// new boundary points exactly; the numbers
// go past those already taken and a second division goes on from the stored counters; a
// failure forced at each step leaves the project file as it was, every table and counter;
// the undo takes back every row.

#include "topology/opcje_wpisy.h"
#include "topology/podzial_pow_zapis.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/zaznaczenia.h"
#include "registers/projekt_gml.h"
#include "topology/etykieta_nowej_dzialki.h"
#include "support/porownanie_plikow.h"
#include "support/test_support.h"
#include "topology/podzial.h"
#include "topology/podzial_pow.h"
#include "topology/podzial_zapis.h"

namespace gis = kit::gis;

namespace {

std::optional<std::filesystem::path> python() {
  if (auto p = kit::io::find_program("/usr/bin/python3")) return p;
  return kit::io::find_program("python3");
}

// Per class: the union's area, the sum of the areas, and the vertices lying within 1 mm of
// another object's boundary without being a vertex of it (within 1 cm).
constexpr const char* szwy_py = R"(
import sys, shapely.wkt
from shapely.ops import unary_union
from shapely.geometry import Point
klasy = {}
for w in open(sys.argv[1]):
    k, t = w.rstrip('\n').split('|')
    klasy.setdefault(k, []).append(shapely.wkt.loads(t))
for k in sorted(klasy):
    g = klasy[k]
    wierz = []
    for p in g:
        v = []
        for poly in getattr(p, 'geoms', [p]):
            for r in [poly.exterior] + list(poly.interiors): v += list(r.coords)
        wierz.append(v)
    luki = 0
    for i, p in enumerate(g):
        b = p.boundary
        for j, v in enumerate(wierz):
            if i == j or not p.buffer(0.01).intersects(Point(v[0]).buffer(1e9)): continue
            for q in v:
                if b.distance(Point(q)) < 0.001 and not any(abs(q[0]-r[0]) < 0.01 and abs(q[1]-r[1]) < 0.01 for r in wierz[i]):
                    luki += 1
    print(k, '%.4f %.4f %d' % (unary_union(g).area, sum(x.area for x in g), luki))
)";

struct szwy {
  double suma_unii = 0, suma_pol = 0;
  int luki = 0;
};

class ZapisPodzialuPow : public testing::Test {
 protected:
  void SetUp() override {
    const auto tool = dira::test::shared_dir() / "tools" / "gen_gml.py";
    const auto gml = dir / "egib.gml";
    const std::string cmd = "python3 '" + tool.string() + "' --quiet --model egib2021 --parcels 30 --seed 5 --epsg 2178 --out '" +
                            gml.string() + "'";
    if (!std::filesystem::exists(tool) || std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no generator";
    p = std::make_unique<dira::test::projekt_gml>(std::vector<std::filesystem::path>{gml});
    odswiez();
  }
  void TearDown() override { dira::opcje_sesji().wyczysc(); }
  void odswiez() {
    k = p->k();
    k.schemat = &dira::kodek_obj::schemat_2021();
    dira::opcje_sesji().ustaw_projekt(&p->db());
    (void)dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  int64_t licz(const std::string& sql) { return dira::var_int(p->db().execute_list(sql)->rows[0][0]); }

  /// The live parcel with the most neighbours sharing a side, halved parallel to its first side.
  struct podzial {
    int64_t ido = 0;
    std::unique_ptr<gis::shape> dz;
    dira::wynik_podzialu_pow w;
    std::vector<dira::punkt_dzielonej> punkty;
  };
  podzial przygotuj(int64_t tylko = 0) {
    podzial u;
    auto warstwa = dira::warstwa_dzialek(k);
    int najwiecej = -1;
    warstwa->for_each([&](const gis::shape& s) {
      const int64_t id = dira::int_or0(s.get_field("id_obj"));
      if (tylko && id != tylko) return;
      int n = 0;
      warstwa->for_each([&](const gis::shape& t) { n += &t != &s && s.relate(t, "****1****"); });
      if (n > najwiecej) {
        najwiecej = n;
        u.ido = id;
        u.dz = s.copy(false);
      }
    });
    if (!u.dz) return u;
    gis::topology topo;
    auto o = dira::podziel_na_powierzchnie(
        *u.dz, {.pow_ha = u.dz->area() / 20000, .p1 = u.dz->get_point(0, 0), .p2 = u.dz->get_point(0, 1)}, topo);
    if (o.wynik) u.w = std::move(*o.wynik);
    dira::mapa_zapisu mapa(p->db());
    const dira::kodek_obj kod(true);
    for (int64_t id : dira::pkt_gran_obj(p->db(), &mapa, u.ido)) {
      const auto r = p->db().retrieve("Obj", id);
      const auto x = dira::tablica_obj(*r, "X"), y = dira::tablica_obj(*r, "Y");
      const auto a = dira::kol_json(*r, "Attr");
      if (x.size() >= 3) u.punkty.push_back({id, kod.txt(a ? &*a : nullptr, dira::czlon_rej::id_punktu), x[2], y[2]});
    }
    return u;
  }
  std::map<std::string, szwy> szwy_projektu() {
    std::string t;
    for (const char* typ : {"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego", "EGB_KonturKlasyfikacyjny"}) {
      auto kursor = p->db().fill_prepare("Obj", "typ=?", {std::string(typ)}, "id,typ,x,y");
      kit::db::record r;
      while (kursor.fill_one(r))
        if (const auto s = dira::obj_to_shp(r)) t += std::string(typ) + "|" + s->to_wkt() + "\n";
    }
    dira::test::write_file(dir / "szwy.txt", t);
    dira::test::write_file(dir / "szwy.py", szwy_py);
    const auto r = kit::io::run(*python(), {(dir / "szwy.py").string(), (dir / "szwy.txt").string()},
                                std::chrono::minutes(2), true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, szwy> w;
    std::istringstream in(r.out);
    std::string klasa;
    szwy s;
    while (in >> klasa >> s.suma_unii >> s.suma_pol >> s.luki) w[klasa] = s;
    return w;
  }
  /// What differs between the file `a` and the project's file now (of `tabele` alone when given).
  std::string roznice(const std::filesystem::path& a, const std::vector<std::string>& tabele = {}) {
    p->zamknij();
    auto r = dira::test::roznice_plikow(a, p->plik(), tabele);
    p->otworz();
    odswiez();
    return r;
  }
  std::filesystem::path kopia(const std::string& nazwa) {
    p->zamknij();
    const auto c = dir / nazwa;
    std::filesystem::copy_file(p->plik(), c, std::filesystem::copy_options::overwrite_existing);
    p->otworz();
    odswiez();
    return c;
  }

  dira::test::temp_dir dir;
  std::unique_ptr<dira::test::projekt_gml> p;
  dira::kontekst k;
};

}  // namespace

TEST_F(ZapisPodzialuPow, ParcelsNeighboursAndContoursStayGapFree) {
  if (!python() || kit::io::run(*python(), {"-c", "import shapely"}, std::chrono::minutes(1)).exit_code != 0)
    GTEST_SKIP() << "python3-shapely is not installed";
  const auto przed = szwy_projektu();
  ASSERT_EQ(przed.size(), 3u);
  auto u = przygotuj();
  ASSERT_TRUE(u.w.czesc1);
  const int64_t punkty_przed = licz("select count(*) from Obj where typ='EGB_PunktGraniczny'");
  const auto w = dira::zapisz_podzial_pow(k, u.ido, *u.dz, *u.w.czesc1, *u.w.czesc2, u.punkty, {.epsg = "2178"});
  ASSERT_TRUE(w.zapisano);
  ASSERT_EQ(w.nowe_dzialki.size(), 2u);
  ASSERT_FALSE(w.nowe_punkty.empty());
  EXPECT_FALSE(w.zmienione.empty());  // the neighbours on the cut sides got the new points
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_PunktGraniczny'"),
            punkty_przed + static_cast<int64_t>(w.nowe_punkty.size()));
  EXPECT_FALSE(p->db().retrieve("Obj", u.ido, "id"));
  // Every object that got a vertex got a new boundary point itself, to the last digit: a point
  // moved later takes along the parcels and the contours around it.
  std::vector<std::pair<double, double>> pkt;
  for (const int64_t id : w.nowe_punkty) {
    const auto r = p->db().retrieve("Obj", id, "id,x,y");
    ASSERT_TRUE(r);
    const auto x = dira::tablica_obj(*r, "X"), y = dira::tablica_obj(*r, "Y");
    ASSERT_EQ(x.size(), 3u);
    pkt.emplace_back(x[2], y[2]);
  }
  int konturow = 0;
  for (const int64_t id : w.zmienione) {
    const auto r = p->db().retrieve("Obj", id, "id,typ,x,y");
    ASSERT_TRUE(r);
    const std::string typ = dira::var_txt((*r)["Typ"]);
    SCOPED_TRACE(typ + " " + std::to_string(id));
    if (typ != "EGB_DzialkaEwidencyjna") ++konturow;
    const auto x = dira::tablica_obj(*r, "X"), y = dira::tablica_obj(*r, "Y");
    bool wspolny = false;
    for (size_t i = 2; i < x.size() && i < y.size(); ++i)
      for (const auto& [px, py] : pkt) wspolny = wspolny || (x[i] == px && y[i] == py);
    EXPECT_TRUE(wspolny);
  }
  EXPECT_GT(konturow, 0);
  const auto po = szwy_projektu();
  for (const auto& [klasa, s] : przed) {
    SCOPED_TRACE(klasa);
    ASSERT_TRUE(po.contains(klasa));
    // The parcels' outer boundary stays where it was; a contour a few millimetres off the cut
    // side bends to the point there (at most 1 cm by the segment test), a few hundredths of a
    // square metre on these sides.
    EXPECT_NEAR(po.at(klasa).suma_unii, s.suma_unii, klasa == "EGB_DzialkaEwidencyjna" ? 0.01 : 0.1);
    // No overlap comes (the generated contours have some of their own).
    EXPECT_NEAR(po.at(klasa).suma_pol - po.at(klasa).suma_unii, s.suma_pol - s.suma_unii, 0.01);
    EXPECT_LE(po.at(klasa).luki, s.luki);
  }
  EXPECT_EQ(po.at("EGB_DzialkaEwidencyjna").luki, 0);
}

TEST_F(ZapisPodzialuPow, NumbersGoPastTakenOnesAndASecondDivisionGoesOnFromTheCounters) {
  // "PROJ2" held by a survey point already.
  auto s = p->db().new_record("Obj");
  s["Typ"] = std::string("Punkty");
  s["Attr"] = std::string("{\"Numer\":\"PROJ2\"}");
  p->db().add("Obj", s);
  auto u = przygotuj();
  ASSERT_TRUE(u.w.czesc1);
  const dira::kodek_obj kod(true);
  const auto a = dira::kol_json(*p->db().retrieve("Obj", u.ido), "Attr");
  const std::string idd = kod.txt(a ? &*a : nullptr, dira::czlon_rej::id_dzialki);
  const std::string prefiks = idd.substr(0, idd.rfind('.') + 1);
  auto w = dira::zapisz_podzial_pow(k, u.ido, *u.dz, *u.w.czesc1, *u.w.czesc2, u.punkty, {.epsg = "2178"});
  ASSERT_TRUE(w.zapisano);
  std::vector<std::string> numery;
  for (int64_t id : w.nowe_punkty) {
    const auto r = p->db().retrieve("Obj", id);
    const auto at = dira::kol_json(*r, "Attr");
    numery.push_back(kod.txt(at ? &*at : nullptr, dira::czlon_rej::id_punktu));
  }
  ASSERT_GE(numery.size(), 2u);
  EXPECT_EQ(numery[0], "PROJ1");
  EXPECT_EQ(numery[1], "PROJ3");
  EXPECT_EQ(w.idd_drugiej, prefiks + "PROJ2");
  ASSERT_EQ(w.nowe_dzialki.size(), 2u);
  dira::test::ma_etykiete_numeru(p->db(), w.nowe_dzialki[0], "PROJ1");
  dira::test::ma_etykiete_numeru(p->db(), w.nowe_dzialki[1], "PROJ2");
  EXPECT_EQ(licz("select count(*) from Obj where typ='Punkty' and jsonget(attr,'Numer')='PROJ3'"), 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj(dira::opc::autonr_dz), 2);
  const int ostatni_pkt = w.autonr_pkt;
  EXPECT_EQ(dira::opcje_sesji().czytaj(dira::opc::autonr_pkt), ostatni_pkt);

  // The second new parcel divided again: its numbers follow the stored ones.
  auto u2 = przygotuj(w.nowe_dzialki[1]);
  ASSERT_TRUE(u2.w.czesc1);
  const auto w2 = dira::zapisz_podzial_pow(k, u2.ido, *u2.dz, *u2.w.czesc1, *u2.w.czesc2, u2.punkty, {.epsg = "2178"});
  ASSERT_TRUE(w2.zapisano);
  EXPECT_EQ(w2.idd_drugiej, prefiks + "PROJ4");
  ASSERT_EQ(w2.nowe_dzialki.size(), 2u);
  dira::test::ma_etykiete_numeru(p->db(), w2.nowe_dzialki[0], "PROJ3");
  dira::test::ma_etykiete_numeru(p->db(), w2.nowe_dzialki[1], "PROJ4");
  const auto r = p->db().retrieve("Obj", w2.nowe_punkty.at(0));
  const auto at = dira::kol_json(*r, "Attr");
  EXPECT_EQ(kod.txt(at ? &*at : nullptr, dira::czlon_rej::id_punktu), "PROJ" + std::to_string(ostatni_pkt + 1));
  const auto e = p->db().retrieve("Obj", w2.nowe_dzialki.at(0), "id,etykieta");
  EXPECT_EQ(dira::var_txt((*e)["Etykieta"]), "P3");
}

TEST_F(ZapisPodzialuPow, AFailureAtAnyStepLeavesTheFileAsItWasAndTheUndoTakesBackEveryRow) {
  auto u = przygotuj();
  ASSERT_TRUE(u.w.czesc1);
  const auto przed = kopia("przed.kk5");
  for (int krok = 1; krok <= 6; ++krok) {
    SCOPED_TRACE(krok);
    dira::opcje_zapisu_podzialu_pow o{.epsg = "2178"};
    o.po_kroku = [krok](int n) { return n != krok; };
    const auto w = dira::zapisz_podzial_pow(k, u.ido, *u.dz, *u.w.czesc1, *u.w.czesc2, u.punkty, o);
    EXPECT_FALSE(w.zapisano);
    EXPECT_TRUE(w.nowe_dzialki.empty());
    EXPECT_EQ(dira::opcje_sesji().czytaj(dira::opc::autonr_pkt), 0);
    EXPECT_EQ(roznice(przed), "");
  }
  // The save that goes through, undone: every object and archive row back (the counters stay,
  // so that the numbers are not given again).
  const auto w = dira::zapisz_podzial_pow(k, u.ido, *u.dz, *u.w.czesc1, *u.w.czesc2, u.punkty, {.epsg = "2178"});
  ASSERT_TRUE(w.zapisano);
  ASSERT_TRUE(dira::przywroc_wiersze(p->db(), w.grupa));
  EXPECT_EQ(roznice(przed, {"Obj", "ArchObj"}), "");
  EXPECT_EQ(dira::opcje_sesji().czytaj(dira::opc::autonr_dz), 2);
}

TEST(WstawWierzcholek, TheFootOnTheRingsOwnSideKeepsARingOffTheOldSegmentWhereItWas) {
  // A ring 4 mm north of the old segment (0,0)-(0,10) (x northing, y easting).
  const std::vector<double> x0{1e20, 1, 0.004, 0.004, 10, 10, 0.004}, y0{1e20, 1, 0, 10, 10, 0, 0};
  for (bool rzut : {false, true}) {
    auto x = x0, y = y0;
    ASSERT_TRUE(dira::wstaw_wierzcholek(x, y, 0, 4, 0, 0, 0, 10, rzut));
    EXPECT_EQ(y, (std::vector<double>{1e20, 1, 0, 4, 10, 10, 0, 0}));
    EXPECT_DOUBLE_EQ(x[3], rzut ? 0.004 : 0) << rzut;
  }
}
