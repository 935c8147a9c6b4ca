// The auto-fill actions. On the real county project each action is run on every object it is
// offered for and gives what the county office wrote into the file: the boundary points at a
// parcel's vertices, its precinct, the parcels under a building, its area; on small fixtures the
// rules of the free building number, the elevations and the premises areas.
#include "editor/autouzupelnianie.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "editor_fixture.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/xsd_schema.h"

namespace dira {
namespace {

std::vector<std::string> wartosci(const stan_edytora& s, std::string_view nazwa) {
  std::vector<std::string> out;
  for (const auto& w : s.wiersze)
    if (w.nazwa == nazwa && !w.wartosc.empty()) out.push_back(w.wartosc);
  return out;
}

std::vector<std::string> link_pliku(const kit::db::record& o, const char* nazwa) {
  return link_cele(wsk(kol_json(o, "Links")), nazwa);
}

/// The area two shapes share, by GEOS on its own.
double geos_pole_wspolne(const kit::gis::shape& a, const kit::gis::shape& b) {
  GEOSContextHandle_t h = GEOS_init_r();
  auto* r = GEOSWKTReader_create_r(h);
  auto* ga = GEOSWKTReader_read_r(h, r, a.to_wkt().c_str());
  auto* gb = GEOSWKTReader_read_r(h, r, b.to_wkt().c_str());
  auto* i = ga && gb ? GEOSIntersection_r(h, ga, gb) : nullptr;
  double pole = 0;
  if (i) GEOSArea_r(h, i, &pole);
  for (auto* g : {ga, gb, i})
    if (g) GEOSGeom_destroy_r(h, g);
  GEOSWKTReader_destroy_r(h, r);
  GEOS_finish_r(h);
  return pole;
}

std::multiset<std::string> zbior(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

class PowiatAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::projekt_powiatu();
    if (!db) GTEST_SKIP() << "the county file or its import is missing";
    mapa.emplace(*db);
    k.emplace(kontekst_edycji{*db, test::txsd_oficjalne()});
    // The editor's rows are those of the 2021 schemas' table: the objects are read and
    // written under its names.
    k->schemat = &kodek_obj::schemat_2021();
    k->epsg = "2178";
  }
  std::vector<kit::db::record> obiekty(const char* typ) {
    return obj_lista(db, "typ=? order by id", {std::string(typ)});
  }

  kit::db::store* db = nullptr;
  std::optional<test::mapa_projektu> mapa;
  std::optional<kontekst_edycji> k;
};

// What the file holds for every parcel and building, recomputed by the actions from geometry.
TEST_F(PowiatAuto, TheCountyFileIsFilledAgainFromItsGeometry) {
  const auto dzialki = obiekty("EGB_DzialkaEwidencyjna");
  const auto budynki = obiekty("EGB_Budynek");
  ASSERT_EQ(dzialki.size(), 27u);
  ASSERT_EQ(budynki.size(), 15u);
  const std::string obreb = var_txt(obiekty("EGB_ObrebEwidencyjny").at(0)["GML_Id"]);
  std::vector<std::string> rozne, rozne_klasy;
  for (const auto& o : dzialki) {
    auto s = otworz_obiekt(*k, o.id);
    SCOPED_TRACE(json_txt("idDzialki", wsk(kol_json(o, "Attr"))));
    // The boundary points at the vertices, in the order the office listed them.
    EXPECT_TRUE(auto_dz_pkt_gra(*k, s).empty());
    EXPECT_EQ(zbior(wartosci(s, "punktGranicyDzialki")), zbior(link_pliku(o, "punktGranicyDzialki")));
    // The precinct.
    auto_dz_obr(*k, s, &*mapa);
    EXPECT_EQ(wartosci(s, "lokalizacjaDzialki"), link_pliku(o, "lokalizacjaDzialki2"));
    EXPECT_EQ(wartosci(s, "lokalizacjaDzialki"), std::vector<std::string>{obreb});
    // The area from the geometry, reduced to the ellipsoid, in hectares with 4 decimals and
    // precision "1"; the office's area to within one unit of its last decimal (its rounding is
    // not ours: 0.09659 ha of plane area stands there as 0.0967).
    auto_rozlicz_kl(*k, s, &*mapa);
    const auto pole = wartosci(s, "poleEwidencyjne");
    ASSERT_EQ(pole.size(), 1u);
    EXPECT_EQ(pole[0].size() - pole[0].find('.'), 5u) << pole[0];
    EXPECT_EQ(wartosci(s, "dokladnoscReprezentacjiPola"), std::vector<std::string>{"1"});
    const std::string plik = json_txt("powierzchniaEwidencyjna", wsk(kol_json(o, "Attr")));
    const int miejsca = static_cast<int>(plik.size() - plik.find('.') - 1);
    const double tol = std::pow(10.0, -miejsca) + 1e-9;
    if (std::fabs(txt_float(pole[0]) - txt_float(plik)) > tol)
      rozne.push_back(json_txt("idDzialki", wsk(kol_json(o, "Attr"))));
    // The land-use classes from the contours: the office's classes of the parcel.
    std::set<std::string> klasy, klasy_pliku;
    for (const auto& w : wartosci(s, "klasouzytek")) klasy.insert(w.substr(0, w.rfind(';')));
    for (const auto& g : link_pliku(o, "klasouzytekWGranicachDzialki"))
      if (const auto kl = obj_po_gml_id(db, g)) {
        const auto a = kol_json(*kl, "Attr");
        klasy_pliku.insert(json_txt("OFU", wsk(a)) + ";" + json_txt("OZU", wsk(a)) + ";" + json_txt("OZK", wsk(a)));
      }
    if (klasy != klasy_pliku) rozne_klasy.push_back(json_txt("idDzialki", wsk(kol_json(o, "Attr"))));
  }
  // All but one parcel, whose outline holds 0.454 ha while the file says 0.30.
  EXPECT_EQ(rozne, std::vector<std::string>{"143204_2.0033.194"});
  // All but one parcel, which a ditch contour ("W", 40 m2 of it) crosses that the office left
  // out of its classes.
  EXPECT_EQ(rozne_klasy, std::vector<std::string>{"143204_2.0033.215"});

  for (const auto& o : budynki) {
    auto s = otworz_obiekt(*k, o.id);
    SCOPED_TRACE(json_txt("idBudynku", wsk(kol_json(o, "Attr"))));
    EXPECT_TRUE(auto_bud_dz(*k, s, &*mapa));
    // The parcels GEOS finds under the building by more than 0.5 m2 ...
    std::multiset<std::string> pod;
    for (const auto& d : dzialki)
      if (geos_pole_wspolne(*obj_to_shp(o), *obj_to_shp(d)) > 0.5) pod.insert(var_txt(d["GML_Id"]));
    EXPECT_EQ(zbior(wartosci(s, "dzialkaZabudowana")), pod);
    // ... are those the office linked, where its link names a parcel of the file (it also links
    // parcels beyond the extract).
    for (const auto& g : link_pliku(o, "dzialkaZabudowanaBudynkiem"))
      if (obj_po_gml_id(db, g)) EXPECT_TRUE(pod.contains(g)) << g;
    // The built-up area is the outline's area in whole square metres.
    EXPECT_TRUE(auto_bud_pow_zab(*k, s));
    EXPECT_EQ(wartosci(s, "powZabudowy"), std::vector<std::string>{liczba_txt(std::round(obj_to_shp(o)->area()), 0)});
  }
}

TEST_F(PowiatAuto, ABuildingNumberIsTheNextOfItsPrecinct) {
  // The county numbers buildings within parcels ("...213/2.1_BUD"); the highest number after the
  // last dot in the precinct is 3, so a building gets 4.
  auto s = otworz_obiekt(*k, obiekty("EGB_Budynek").at(0).id);
  std::vector<std::pair<std::string, std::string>> pytania;
  EXPECT_FALSE(auto_bud_id(*k, s, &*mapa, [&](const std::string& a, const std::string& b) {
    pytania.emplace_back(a, b);
    return false;
  }));
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], (std::pair<std::string, std::string>{"143204_2.0033.213/2.1_BUD", "143204_2.0033.4_BUD"}));
  EXPECT_EQ(wartosci(s, "idBudynku"), std::vector<std::string>{"143204_2.0033.213/2.1_BUD"});
  EXPECT_TRUE(auto_bud_id(*k, s, &*mapa, [](const std::string&, const std::string&) { return true; }));
  EXPECT_EQ(wartosci(s, "idBudynku"), std::vector<std::string>{"143204_2.0033.4_BUD"});
}

// The county project read as what it is, a 2015 project, with the 2015 schemas' table the
// program opens its objects with: the parcels under a building go into its 2015 link (they went
// into a 2021 link beside it, which the 2015 building does not have, and the old one stayed).
TEST(PowiatAuto2015, TheParcelsUnderABuildingGoIntoItsOwnLink) {
  auto* db = test::projekt_powiatu();
  if (!db) GTEST_SKIP() << "the county file or its import is missing";
  test::mapa_projektu mapa(*db);
  kit::mem::table t2015;
  wczytaj_xsd_2015(t2015, {std::filesystem::path(DIRA_SOURCE_DIR) / "data/xsd"});
  kontekst_edycji k{*db, t2015};
  k.schemat = &kodek_obj::schemat_2015();
  k.epsg = "2178";
  const auto dzialki = obj_lista(db, "typ=? order by id", {std::string("EGB_DzialkaEwidencyjna")});
  const auto budynki = obj_lista(db, "typ=? order by id", {std::string("EGB_Budynek")});
  ASSERT_FALSE(budynki.empty());
  for (const auto& o : budynki) {
    auto s = otworz_obiekt(k, o.id);
    SCOPED_TRACE(json_txt("idBudynku", wsk(kol_json(o, "Attr"))));
    std::multiset<std::string> pod;
    for (const auto& d : dzialki)
      if (geos_pole_wspolne(*obj_to_shp(o), *obj_to_shp(d)) > 0.5) pod.insert(var_txt(d["GML_Id"]));
    EXPECT_TRUE(auto_bud_dz(k, s, &mapa));
    EXPECT_EQ(zbior(wartosci(s, "dzialkaZabudowanaBudynkiem")), pod);
    EXPECT_TRUE(wartosci(s, "dzialkaZabudowana").empty());
  }
}

// The generated county project (2021 model): the elevations of utility objects, the premises of
// the block of flats and their rooms as the generator wrote them.
class GenerowanyAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
    mapa.emplace(p.db());
    k.emplace(p.kontekst());
  }
  test::projekt_edycji p;
  std::optional<test::mapa_projektu> mapa;
  std::optional<kontekst_edycji> k;
};

TEST_F(GenerowanyAuto, ElevationsPremisesAndRoomsAsWritten) {
  int z_rzednymi = 0;
  for (const auto& o : obj_lista(&p.db(), "(typ like 'GES_%') and (typ<>'GES_Rzedna') order by id", {})) {
    const auto w_pliku = link_pliku(o, "rzednaObiektu");
    if (w_pliku.empty()) continue;
    ++z_rzednymi;
    auto s = otworz_obiekt(*k, o.id);
    SCOPED_TRACE(var_txt(o["Typ"]) + " " + var_txt(o["GML_Id"]));
    // Run twice: the second run finds the same and adds nothing.
    auto_find_ges_rzedna(*k, s, &*mapa);
    EXPECT_FALSE(auto_find_ges_rzedna(*k, s, &*mapa));
    EXPECT_EQ(zbior(wartosci(s, "rzednaObiektu")), zbior(w_pliku));
  }
  EXPECT_GT(z_rzednymi, 0);

  int lokale = 0;
  for (const auto& b : obj_lista(&p.db(), "typ='EGB_Budynek' order by id", {})) {
    const std::string w_pliku = json_txt("lacznaPowUzytkowaLokaliWyodrebnionych", wsk(kol_json(b, "Attr")));
    if (w_pliku.empty()) continue;
    auto s = otworz_obiekt(*k, b.id);
    EXPECT_TRUE(auto_bud_pow_lokali(*k, s) || wartosci(s, "lacznaPowUzytkowaLokaliWyodrebnionych").size() == 1);
    EXPECT_EQ(wartosci(s, "lacznaPowUzytkowaLokaliWyodrebnionych"), std::vector<std::string>{w_pliku});
    ++lokale;
  }
  EXPECT_GT(lokale, 0);

  int z_pomieszczeniem = 0;
  for (const auto& l : obj_lista(&p.db(), "typ='EGB_LokalSamodzielny' order by id", {})) {
    const auto a = kol_json(l, "Attr");
    auto s = otworz_obiekt(*k, l.id);
    // Cleared first, so that the action has to find what the generator wrote.
    for (auto& w : s.wiersze)
      if (w.nazwa == "liczbaPomieszczenPrzynaleznych" || w.nazwa == "powPomieszczenPrzynaleznychDoLokalu")
        w.wartosc.clear();
    auto_pom_przy(*k, s);
    const std::string liczba = json_txt("liczbaPomieszczenPrzynaleznych", wsk(a));
    if (liczba.empty() || liczba == "0") {
      EXPECT_TRUE(wartosci(s, "liczbaPomieszczenPrzynaleznych").empty());
      continue;
    }
    ++z_pomieszczeniem;
    EXPECT_EQ(wartosci(s, "liczbaPomieszczenPrzynaleznych"), std::vector<std::string>{liczba});
    EXPECT_EQ(wartosci(s, "powPomieszczenPrzynaleznychDoLokalu"),
              std::vector<std::string>{json_txt("powPomieszczenPrzynaleznychDoLokalu", wsk(a))});
  }
  EXPECT_GT(z_pomieszczeniem, 0);
}

// Small outlines that show the thresholds: an overlap of 0.4 m2 is no parcel of the building,
// one of 0.6 is; a ring's closing vertex asks for no second point and a point 2 cm off is no
// boundary point of the vertex; a room without a numeric area still counts.
class MalyProjektAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    mapa.emplace(*db);
    k.emplace(kontekst_edycji{*db, test::txsd_oficjalne()});
    k->epsg = "2178";
  }
  int64_t dodaj(const char* typ, const std::string& gml, std::vector<double> x, std::vector<double> y,
                const std::string& attr = "{}", const std::string& links = "null") {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string(typ);
    r["GML_Id"] = gml;
    r["Attr"] = attr;
    r["Links"] = links;
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    return db->add("Obj", r);
  }
  /// A rectangle from (n1, e1) to (n2, e2), closed.
  int64_t prostokat(const char* typ, const std::string& gml, double n1, double e1, double n2, double e2) {
    return dodaj(typ, gml, {1e20, 1, n1, n1, n2, n2, n1}, {1e20, 1, e1, e2, e2, e1, e1});
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::optional<test::mapa_projektu> mapa;
  std::optional<kontekst_edycji> k;
};

constexpr double N = 5781000, E = 7523000;

TEST_F(MalyProjektAuto, OverlapsVerticesAndRooms) {
  // Parcels west and east of x = E + 10; the building reaches 0.04 and 0.06 m beyond it (10 m deep).
  const int64_t dz_w = prostokat("EGB_DzialkaEwidencyjna", "dz_w", N, E, N + 20, E + 10);
  prostokat("EGB_DzialkaEwidencyjna", "dz_e", N, E + 10, N + 20, E + 20);
  const int64_t b1 = prostokat("EGB_Budynek", "b1", N + 5, E + 2, N + 15, E + 10.04);
  const int64_t b2 = prostokat("EGB_Budynek", "b2", N + 5, E + 2, N + 15, E + 10.06);
  auto s = otworz_obiekt(*k, b1);
  auto_bud_dz(*k, s, &*mapa);
  EXPECT_EQ(wartosci(s, "dzialkaZabudowana"), std::vector<std::string>{"dz_w"});
  s = otworz_obiekt(*k, b2);
  auto_bud_dz(*k, s, &*mapa);
  EXPECT_EQ(wartosci(s, "dzialkaZabudowana"), (std::vector<std::string>{"dz_w", "dz_e"}));
  // Without geometry the old links go and none comes.
  s.geometria = {};
  EXPECT_TRUE(auto_bud_dz(*k, s, &*mapa));
  EXPECT_TRUE(wartosci(s, "dzialkaZabudowana").empty());

  // Four corners, the ring closed by a fifth vertex; one point stands 2 cm off its corner.
  dodaj("EGB_PunktGraniczny", "p1", {1e20, 0, N}, {1e20, 0, E});
  dodaj("EGB_PunktGraniczny", "p2", {1e20, 0, N}, {1e20, 0, E + 10});
  dodaj("EGB_PunktGraniczny", "p3", {1e20, 0, N + 20.02}, {1e20, 0, E + 10});
  dodaj("EGB_PunktGraniczny", "p4", {1e20, 0, N + 20}, {1e20, 0, E});
  s = otworz_obiekt(*k, dz_w);
  const auto braki = auto_dz_pkt_gra(*k, s);
  EXPECT_EQ(wartosci(s, "punktGranicyDzialki"), (std::vector<std::string>{"p1", "p2", "p4"}));
  ASSERT_EQ(braki.size(), 1u);
  EXPECT_DOUBLE_EQ(braki[0].x, N + 20);
  EXPECT_DOUBLE_EQ(braki[0].y, E + 10);

  dodaj("EGB_PomieszczeniePrzynalezneDoLokalu", "pom1", {}, {}, R"({"powierzchniaPomieszczeniaPrzynaleznego":"4,5"})");
  dodaj("EGB_PomieszczeniePrzynalezneDoLokalu", "pom2", {}, {}, R"({"powierzchniaPomieszczeniaPrzynaleznego":"brak"})");
  const int64_t lok = dodaj("EGB_LokalSamodzielny", "lok", {}, {}, R"({"idLokalu":"1.1_LOK"})",
                            R"({"pomPrzynalezne":["pom1","pom2","pom9"]})");
  s = otworz_obiekt(*k, lok);
  EXPECT_TRUE(auto_pom_przy(*k, s));
  EXPECT_EQ(wartosci(s, "liczbaPomieszczenPrzynaleznych"), std::vector<std::string>{"2"});
  EXPECT_EQ(wartosci(s, "powPomieszczenPrzynaleznychDoLokalu"), std::vector<std::string>{"4.50"});
}

TEST(Autouzupelnianie, OfferedByClass) {
  const auto& a = akcje_autouzupelniania();
  ASSERT_EQ(a.size(), 10u);
  const auto oferowane = [&](std::string_view klasa) {
    std::vector<akcja_auto> out;
    for (const auto& x : a)
      if (akcja_oferowana(x, klasa)) out.push_back(x.akcja);
    return out;
  };
  using A = akcja_auto;
  EXPECT_EQ(oferowane("EGB_DzialkaEwidencyjna"), (std::vector<A>{A::dz_pkt_gra, A::dz_obr, A::rozlicz_kl}));
  EXPECT_EQ(oferowane("EGB_ObrebEwidencyjny"), std::vector<A>{A::dz_pkt_gra});
  EXPECT_EQ(oferowane("GES_PrzewodGazowy"), std::vector<A>{A::find_ges_rzedna});
  EXPECT_TRUE(oferowane("GES_Rzedna").empty());
  EXPECT_EQ(oferowane("EGB_Budynek").size(), 5u);
  EXPECT_TRUE(oferowane("OT_Skarpa").empty());
}

}  // namespace
}  // namespace dira
