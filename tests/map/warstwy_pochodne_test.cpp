// The derived layers: the boundaries selected parcels share, the land-use class pieces and the
// completion of land-use contours, on small fixtures whose figures are counted by hand and on
// the county file against shapely's overlays of the same GML.

#include "map/warstwy_pochodne.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <map>
#include <set>

#include "../reports/analizy_wspolne.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/rekordy.h"
#include "nakladki_shapely.h"

namespace dira {
namespace {

namespace gis = kit::gis;

int64_t ile(kit::db::store& db, const std::string& typ) {
  return var_int(db.execute_list("select count(*) from obj where typ=?", {typ})->rows[0][0]);
}

std::vector<kit::db::record> wiersze(kit::db::store& db, const std::string& typ) {
  std::vector<kit::db::record> out;
  auto c = db.fill_prepare("Obj", "typ=? order by id", {typ});
  kit::db::record r;
  while (c.fill_one(r)) out.push_back(r);
  return out;
}

std::string attr(const kit::db::record& r, const char* n) {
  const auto d = kit::json::doc::parse(var_txt(r["Attr"]));
  return d ? json_txt(n, &*d) : std::string();
}

/// A small project whose objects carry their geometry, shown by a map that reads them back.
class MalePochodne : public test::maly_projekt {
 protected:
  void SetUp() override {
    test::maly_projekt::SetUp();
    mapa = std::make_unique<test::mapa_z_projektu>(*m_db);
  }
  /// An object of the class with the WKT's geometry (x the easting) and the attributes.
  int64_t ksztalt(const std::string& typ, const std::string& wkt, const std::string& a = "{}") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = a;
    const auto s = gis::shape::from_wkt(wkt);
    EXPECT_TRUE(s && shp_to_obj(*s, r)) << wkt;
    return m_db->add("Obj", r);
  }
  static std::string prostokat(double x1, double y1, double x2, double y2) {
    const auto t = [](double v) { return liczba_txt(v, 3); };
    return "POLYGON((" + t(x1) + " " + t(y1) + "," + t(x2) + " " + t(y1) + "," + t(x2) + " " + t(y2) + "," + t(x1) +
           " " + t(y2) + "," + t(x1) + " " + t(y1) + "))";
  }
  std::unique_ptr<test::mapa_z_projektu> mapa;
};

// ---------------------------------------------------------------- common boundaries

TEST_F(MalePochodne, common_boundaries_one_chain_per_shared_boundary_and_nothing_for_a_corner) {
  // A and B share the broken boundary (10,0)-(10,4)-(12,6)-(10,10); C touches B at (20,10) only;
  // D is not selected; 999 has no shape.
  const int64_t a = ksztalt("EGB_DzialkaEwidencyjna", "POLYGON((0 0,10 0,10 4,12 6,10 10,0 10,0 0))");
  const int64_t b = ksztalt("EGB_DzialkaEwidencyjna", "POLYGON((10 0,20 0,20 10,10 10,12 6,10 4,10 0))");
  const int64_t c = ksztalt("EGB_DzialkaEwidencyjna", prostokat(20, 10, 30, 20));
  ksztalt("EGB_DzialkaEwidencyjna", prostokat(-10, 0, 0, 10));
  auto w = wspolne_granice(m_k, *mapa, {a, 999, b, c}, "Granice|wspólne");
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.odcinkow, 1);
  EXPECT_EQ(w.styku_w_punkcie, 1);
  const auto r = wiersze(*m_db, "Granice|wspólne");
  ASSERT_EQ(r.size(), 1u) << "a sub-layer's whole entry is the class";
  const auto s = obj_to_shp(r[0]);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type(), gis::shape_type::line);
  EXPECT_EQ(s->part_count(), 1);
  EXPECT_EQ(s->part_size(0), 4);
  EXPECT_NEAR(s->length(), 4 + std::sqrt(8.0) + std::sqrt(20.0), 1e-6);
  // A second run adds to the layer; its undo takes only its own rows.
  w = wspolne_granice(m_k, *mapa, {b, a}, "Granice|wspólne");
  EXPECT_EQ(ile(*m_db, "Granice|wspólne"), 2);
  ASSERT_TRUE(przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(ile(*m_db, "Granice|wspólne"), 1);
  // Parcels that do not touch: nothing, but the run went through.
  w = wspolne_granice(m_k, *mapa, {a, c}, "Inne");
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.odcinkow, 0);
  // No name (the chooser cancelled) or no parcel layer: nothing at all.
  EXPECT_FALSE(wspolne_granice(m_k, *mapa, {a, b}, "").ok);
  mapa->bez_warstw = {"EGB_DzialkaEwidencyjna"};
  w = wspolne_granice(m_k, *mapa, {a, b}, "Inne");
  EXPECT_FALSE(w.warstwa_dzialek);
  EXPECT_EQ(ile(*m_db, "Inne"), 0);
}

TEST(WspolneGranice, county_all_27_parcels_give_shapelys_merged_boundary_intersections) {
  const auto oczekiwane = test::nakladki_shapely("granice", test::powiat());
  std::vector<double> dlugosci;
  int naroza = -1;
  for (const auto& l : oczekiwane) {
    if (l.rfind("L ", 0) == 0) dlugosci.push_back(std::stod(l.substr(2)));
    if (l.rfind("N ", 0) == 0) naroza = std::stoi(l.substr(2));
  }
  ASSERT_EQ(dlugosci.size(), 54u);
  ASSERT_EQ(naroza, 13);
  test::projekt_gml p({test::powiat()});
  test::mapa_z_projektu mapa(p.db());
  std::vector<int64_t> ids;
  for (const auto& r : wiersze(p.db(), "EGB_DzialkaEwidencyjna")) ids.push_back(r.id);
  ASSERT_EQ(ids.size(), 27u);
  const auto w = wspolne_granice(p.k(), mapa, ids, "Wspolne");
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.odcinkow, 54);
  EXPECT_EQ(w.styku_w_punkcie, 13);
  std::vector<double> nasze;
  for (const auto& r : wiersze(p.db(), "Wspolne")) nasze.push_back(obj_to_shp(r)->length());
  ASSERT_EQ(nasze.size(), dlugosci.size());
  std::sort(nasze.begin(), nasze.end());
  std::sort(dlugosci.begin(), dlugosci.end());
  for (size_t i = 0; i < nasze.size(); ++i) EXPECT_NEAR(nasze[i], dlugosci[i], 0.001) << i;
}

// ---------------------------------------------------------------- land-use classes

TEST(Klasouzytki, the_class_designation_and_the_register_area_of_a_class) {
  const struct {
    const char *ofu, *ozu, *ozk, *numer;
  } przypadki[] = {{"B", "R", "IV", "B-RIV"}, {"R", "R", "IIIa", "RIIIa"}, {"Ł", "", "III", "ŁIII"},
                   {"Ps", "Ł", "", "Ps-Ł"},   {"R", "", "", "R"}};
  for (const auto& p : przypadki) EXPECT_EQ(numer_uzytku(p.ofu, p.ozu, p.ozk), p.numer) << p.numer;
  const std::vector<klasa_rejestru> k{{"R", "R", "IIIa", 50}, {"R", "", "", 7}};
  EXPECT_EQ(pole_klasy(k, "R", "R", "IIIa"), 50);
  EXPECT_EQ(pole_klasy(k, "R", "", ""), 7);
  EXPECT_EQ(pole_klasy(k, "R", "R", "IV"), 0) << "only an exact match";
}

TEST(Klasouzytki, many_parcels_cut_on_several_threads_come_back_whole_and_in_their_order) {
  // 300 parcels of 10 × 10 m in a row under one land-use contour R; a classification contour
  // R/IIIa over the west half of each: two pieces of 50 m² per parcel, RIIIa then R.
  const auto prostokat = [](double x1, double y1, double x2, double y2) {
    auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
    s->add_part();
    for (const auto& p : {gis::point{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}) s->add_point(p);
    return s;
  };
  constexpr int n = 300;
  std::vector<dzialka_klu> dzialki;
  std::vector<kontur_klu> uzytki, klasy;
  uzytki.push_back({prostokat(0, 0, 10 * n, 10), {}, "R", "", ""});
  uzytki[0].zasieg = uzytki[0].ksztalt->bounds();
  for (int i = 0; i < n; ++i) {
    dzialki.push_back({i + 1, "D" + std::to_string(i), prostokat(10 * i, 0, 10 * i + 10, 10), {}});
    klasy.push_back({prostokat(10 * i, 0, 10 * i + 5, 10), {}, "", "R", "IIIa"});
    klasy.back().zasieg = klasy.back().ksztalt->bounds();
  }
  const auto k = klasouzytki_licz(dzialki, uzytki, klasy);
  ASSERT_EQ(k.size(), 2u * n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(k[2 * i].idd, "D" + std::to_string(i));
    EXPECT_EQ(k[2 * i].numer_uzytku, "RIIIa");
    EXPECT_EQ(k[2 * i + 1].idd, "D" + std::to_string(i));
    EXPECT_EQ(k[2 * i + 1].numer_uzytku, "R");
    EXPECT_EQ(k[2 * i].pow_mat, 50);
    EXPECT_EQ(k[2 * i + 1].pow_mat, 50);
  }
}

class MaleKlasouzytki : public MalePochodne {
 protected:
  void SetUp() override {
    MalePochodne::SetUp();
    m_k.schemat = &kodek_obj::schemat_2021();
    // Areas read in square metres by the user: the register's must still come in m².
    m_k.opcje_usera.metry = true;
    // D1 (0..10 × 0..10) with its register classes; D2 (20..30 × 0..10) without any.
    ksztalt("EGB_DzialkaEwidencyjna", prostokat(0, 0, 10, 10),
            R"({"idDzialki":"D1","EGB_Klasouzytek_1":"","OFU_1":"R","OZU_1":"R","OZK_1":"IIIa",)"
            R"("powierzchnia#uom_1":"ha","powierzchnia_1":"0,0050","EGB_Klasouzytek_2":"","OFU_2":"R","OZU_2":"R",)"
            R"("OZK_2":"IVa","powierzchnia#uom_2":"ha","powierzchnia_2":"0.0030","EGB_Klasouzytek_3":"","OFU_3":"B",)"
            R"("OZU_3":"R","OZK_3":"IV","powierzchnia#uom_3":"ha","powierzchnia_3":"0.1234"})");
    ksztalt("EGB_DzialkaEwidencyjna", prostokat(20, 0, 30, 10), R"({"idDzialki":"D2"})");
  }
  void uzytki() {
    ksztalt("EGB_KonturUzytkuGruntowego", prostokat(0, 0, 10, 8), R"({"OFU":"R"})");
    ksztalt("EGB_KonturUzytkuGruntowego", prostokat(0, 8, 10, 10), R"({"OFU":"B"})");
    ksztalt("EGB_KonturUzytkuGruntowego", prostokat(20, 0, 29.5, 10), R"({"OFU":"Ps"})");
    // 0.5 m² of D2 exactly, without classification: not a piece.
    ksztalt("EGB_KonturUzytkuGruntowego", prostokat(29.5, 0, 30.5, 1), R"({"OFU":"dr"})");
  }
  void klasyfikacja() {
    ksztalt("EGB_KonturKlasyfikacyjny", prostokat(0, 0, 5, 8), R"({"OZU":"R","OZK":"IIIa"})");
    ksztalt("EGB_KonturKlasyfikacyjny", prostokat(5, 0, 8, 8), R"({"OZU":"R","OZK":"IVa"})");
    ksztalt("EGB_KonturKlasyfikacyjny", prostokat(0, 8, 10, 10), R"({"OZU":"R","OZK":"IV"})");
    // 0.495 m² of the Ps piece: a classified piece counts from 0.49.
    ksztalt("EGB_KonturKlasyfikacyjny", prostokat(20, 0, 20.495, 1), R"({"OZU":"Ps","OZK":"V"})");
  }
  /// The stored pieces as "IDD Numer POW_MAT POW_EW" in id order.
  std::vector<std::string> kawalki() {
    std::vector<std::string> out;
    for (const auto& r : wiersze(*m_db, warstwa_klasouzytkow))
      out.push_back(attr(r, "IDD") + " " + attr(r, "Numer_uzytku") + " " + attr(r, "POW_MAT") + " " +
                    attr(r, "POW_EW"));
    return out;
  }
};

TEST_F(MaleKlasouzytki, pieces_by_land_use_and_classification_with_their_thresholds_and_register_areas) {
  // Without the land-use layer: the message's state, nothing made; a rerun once it is there works.
  klasyfikacja();
  auto d = dane_klasouzytkow_z_mapy(m_k, *mapa);
  EXPECT_EQ(d.stan, stan_klasouzytkow::brak_uzytkow);
  EXPECT_EQ(ile(*m_db, warstwa_klasouzytkow), 0);
  uzytki();
  d = dane_klasouzytkow_z_mapy(m_k, *mapa);
  ASSERT_EQ(d.stan, stan_klasouzytkow::gotowe);
  // The computation works on its own copies: here on a worker, as the program runs it.
  auto zadanie = std::async(std::launch::async, [&d] { return klasouzytki_licz(d.dzialki, d.uzytki, d.klasyfikacja); });
  const auto k = zadanie.get();
  const auto w = zapisz_klasouzytki(m_k, k, true);
  ASSERT_EQ(w.stan, stan_klasouzytkow::gotowe);
  EXPECT_EQ(w.kawalkow, 6);
  EXPECT_EQ(kawalki(), (std::vector<std::string>{"D1 RIIIa 40 50", "D1 RIVa 24 30", "D1 R 16 0", "D1 B-RIV 20 1234",
                                                 "D2 PsV 0 0", "D2 Ps 95 0"}));  // 95 - 0.495 m²
  // Each piece a label of its designation, green, 2 mm, centred, tied to the piece.
  const auto et = wiersze(*m_db, "Etykieta");
  ASSERT_EQ(et.size(), 6u);
  EXPECT_EQ(w.etykiet, 6);
  const auto pk = wiersze(*m_db, warstwa_klasouzytkow);
  for (size_t i = 0; i < et.size(); ++i) {
    EXPECT_EQ(var_txt(et[i]["Etykieta"]), attr(pk[i], "Numer_uzytku"));
    EXPECT_EQ(var_txt(et[i]["Ref"]), var_txt(pk[i]["GML_Id"]));
    EXPECT_FALSE(var_txt(pk[i]["GML_Id"]).empty());
    EXPECT_EQ(var_int(et[i]["Kolor"]), 0x008000);
    EXPECT_EQ(var_int(et[i]["Size"]), 20);
    EXPECT_EQ(var_int(et[i]["Align"]), 5);
  }
  // The layer is there now: a second run stops before anything; the undo takes it all back.
  EXPECT_EQ(dane_klasouzytkow_z_mapy(m_k, *mapa).stan, stan_klasouzytkow::jest_warstwa);
  ASSERT_TRUE(przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(ile(*m_db, warstwa_klasouzytkow), 0);
  EXPECT_EQ(ile(*m_db, "Etykieta"), 0);
}

TEST_F(MaleKlasouzytki, without_classification_every_piece_is_parcel_and_land_use_and_a_stop_keeps_nothing) {
  uzytki();
  auto d = dane_klasouzytkow_z_mapy(m_k, *mapa);
  ASSERT_EQ(d.stan, stan_klasouzytkow::gotowe);
  EXPECT_TRUE(d.klasyfikacja.empty());
  auto w = zapisz_klasouzytki(m_k, klasouzytki_licz(d.dzialki, d.uzytki, d.klasyfikacja), false);
  EXPECT_EQ(kawalki(), (std::vector<std::string>{"D1 R 80 0", "D1 B 20 0", "D2 Ps 95 0"}));
  EXPECT_EQ(ile(*m_db, "Etykieta"), 0);
  // A stopped computation gives what it had; the parcel layer missing is told before anything.
  std::atomic<bool> stop{true};
  EXPECT_TRUE(klasouzytki_licz(d.dzialki, d.uzytki, d.klasyfikacja, &stop).empty());
  ASSERT_TRUE(przywroc_wiersze(*m_db, w.grupa));
  mapa->bez_warstw = {"EGB_DzialkaEwidencyjna"};
  EXPECT_EQ(dane_klasouzytkow_z_mapy(m_k, *mapa).stan, stan_klasouzytkow::brak_dzialek);
}

TEST(Klasouzytki, county_pieces_are_shapelys_overlay_and_their_register_areas_the_gmls_classes) {
  // "K idd numer area pow_ew" from the GML.
  struct kawalek {
    std::string idd, numer;
    double pole = 0, pow_ew = 0;
  };
  std::vector<kawalek> oczekiwane;
  for (const auto& l : test::nakladki_shapely("klasouzytki", test::powiat())) {
    std::istringstream s(l.substr(2));
    kawalek k;
    std::getline(s, k.idd, '\t');
    std::getline(s, k.numer, '\t');
    s >> k.pole >> k.pow_ew;
    oczekiwane.push_back(k);
  }
  ASSERT_EQ(oczekiwane.size(), 49u);
  EXPECT_EQ(std::count_if(oczekiwane.begin(), oczekiwane.end(),
                          [](const kawalek& k) { return k.numer.find_first_of("IV") != std::string::npos; }),
            25);
  test::projekt_gml p({test::powiat()});
  test::mapa_z_projektu mapa(p.db());
  const auto k = p.k();
  auto d = dane_klasouzytkow_z_mapy(k, mapa);
  ASSERT_EQ(d.stan, stan_klasouzytkow::gotowe);
  const auto w = zapisz_klasouzytki(k, klasouzytki_licz(d.dzialki, d.uzytki, d.klasyfikacja), false);
  ASSERT_EQ(w.stan, stan_klasouzytkow::gotowe);
  std::vector<kawalek> nasze;
  for (const auto& r : wiersze(p.db(), warstwa_klasouzytkow))
    nasze.push_back({attr(r, "IDD"), attr(r, "Numer_uzytku"), obj_to_shp(r)->area(), std::stod(attr(r, "POW_EW"))});
  ASSERT_EQ(nasze.size(), oczekiwane.size());
  const auto wg = [](const kawalek& a, const kawalek& b) {
    return std::tie(a.idd, a.numer, a.pole) < std::tie(b.idd, b.numer, b.pole);
  };
  std::sort(nasze.begin(), nasze.end(), wg);
  std::sort(oczekiwane.begin(), oczekiwane.end(), wg);
  int z_rejestru = 0;
  for (size_t i = 0; i < nasze.size(); ++i) {
    SCOPED_TRACE(oczekiwane[i].idd + " " + oczekiwane[i].numer);
    EXPECT_EQ(nasze[i].idd, oczekiwane[i].idd);
    EXPECT_EQ(nasze[i].numer, oczekiwane[i].numer);
    EXPECT_NEAR(nasze[i].pole, oczekiwane[i].pole, 0.01);
    EXPECT_NEAR(nasze[i].pow_ew, oczekiwane[i].pow_ew, 0.005);
    z_rejestru += oczekiwane[i].pow_ew > 0;
  }
  EXPECT_GT(z_rejestru, 20) << "most pieces meet a class of the register";
}

// ---------------------------------------------------------------- completion of land-use contours

TEST_F(MaleKlasouzytki, completion_fills_gaps_over_0_4_from_the_classification_once) {
  // D1: covered but for 0.3 m² (nothing) ; D2: 0.5 m² uncovered under Ps/V, and a contour-less
  // parcel D3 under two classification contours.
  ksztalt("EGB_KonturUzytkuGruntowego", "POLYGON((0 0,10 0,10 10,0.12 10,0 5,0 0))", R"({"OFU":"R"})");
  ksztalt("EGB_KonturUzytkuGruntowego", prostokat(20.05, 0, 30, 10), R"({"OFU":"Ps"})");
  ksztalt("EGB_DzialkaEwidencyjna", prostokat(40, 0, 50, 10), R"({"idDzialki":"D3"})");
  ksztalt("EGB_KonturKlasyfikacyjny", prostokat(0, 0, 10, 10), R"({"OZU":"R","OZK":"IIIa"})");
  ksztalt("EGB_KonturKlasyfikacyjny", prostokat(20, 0, 30, 10), R"({"OZU":"Ps","OZK":"V"})");
  ksztalt("EGB_KonturKlasyfikacyjny", prostokat(40, 0, 44, 10), R"({"OZU":"Ł","OZK":"III"})");
  ksztalt("EGB_KonturKlasyfikacyjny", prostokat(44, 0, 50, 10), R"({"OZU":"N","OZK":""})");
  const int64_t przed = ile(*m_db, "EGB_KonturUzytkuGruntowego");
  auto w = uzupelnij_uzytki(m_k, *mapa);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.dodanych, 3);
  std::map<std::string, double> nowe;
  for (const auto& r : wiersze(*m_db, "EGB_KonturUzytkuGruntowego")) {
    // The fixture's own contours have no label.
    if (var_txt(r["Etykieta"]).empty()) continue;
    const auto ofu = attr(r, "OFU");
    EXPECT_EQ(var_txt(r["Etykieta"]), ofu);
    nowe[ofu] = obj_to_shp(r)->area();
  }
  ASSERT_EQ(nowe.size(), 3u);
  EXPECT_NEAR(nowe["Ps"], 0.5, 1e-6);
  EXPECT_NEAR(nowe["Ł"], 40, 1e-6);
  EXPECT_NEAR(nowe["N"], 60, 1e-6);
  // Covered now: a rerun adds nothing; one undo takes the three away.
  EXPECT_EQ(uzupelnij_uzytki(m_k, *mapa).dodanych, 0);
  ASSERT_TRUE(przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(ile(*m_db, "EGB_KonturUzytkuGruntowego"), przed);
  // Without the classification layer: nothing, silently.
  mapa->bez_warstw = {"EGB_KonturKlasyfikacyjny"};
  w = uzupelnij_uzytki(m_k, *mapa);
  EXPECT_FALSE(w.warstwy);
  EXPECT_EQ(ile(*m_db, "EGB_KonturUzytkuGruntowego"), przed);
}

TEST(UzupelnienieUzytkow, county_with_five_contours_deleted_gets_shapelys_gaps_with_identities_and_one_undo) {
  const std::vector<std::string> usuniete{"143204_2.0033.UG.890", "143204_2.0033.UG.1017", "143204_2.0033.UG.12",
                                          "143204_2.0033.UG.779", "143204_2.0033.UG.932"};
  std::vector<std::pair<std::string, double>> lista;
  for (const auto& l : test::nakladki_shapely("uzupelnienie", test::powiat(), usuniete)) {
    std::istringstream s(l.substr(2));
    std::string idd, ozu;
    double pole = 0;
    std::getline(s, idd, '\t');
    std::getline(s, ozu, '\t');
    s >> pole;
    lista.push_back({ozu, pole});
  }
  ASSERT_EQ(lista.size(), 5u);
  test::projekt_gml p({test::powiat()});
  auto& db = p.db();
  int usunietych = 0;
  for (const auto& r : wiersze(db, "EGB_KonturUzytkuGruntowego"))
    if (std::find(usuniete.begin(), usuniete.end(), attr(r, "idUzytku")) != usuniete.end()) {
      ASSERT_TRUE(db.remove("Obj", r.id));
      ++usunietych;
    }
  ASSERT_EQ(usunietych, 5);
  const int64_t przed = ile(db, "EGB_KonturUzytkuGruntowego");
  // The symbol code the county's contours carry, so that the new ones are drawn alike.
  const auto kody = db.execute_list("select distinct kod from obj where typ='EGB_KonturUzytkuGruntowego'");
  ASSERT_EQ(kody->rows.size(), 1u);
  const std::string kod = var_txt(kody->rows[0][0]);
  ASSERT_FALSE(kod.empty());
  const int64_t max_id = var_int(db.execute_list("select max(id) from obj")->rows[0][0]);
  test::mapa_z_projektu mapa(db);
  const auto w = uzupelnij_uzytki(p.k(), mapa);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.dodanych, 5);
  std::vector<std::pair<std::string, double>> nasze;
  std::set<std::string> gml;
  for (const auto& r : wiersze(db, "EGB_KonturUzytkuGruntowego")) {
    if (r.id <= max_id) continue;
    EXPECT_EQ(attr(r, "OFU"), var_txt(r["Etykieta"]));
    EXPECT_FALSE(var_txt(r["GML_Id"]).empty());
    EXPECT_EQ(var_txt(r["Kod"]), kod);
    gml.insert(var_txt(r["GML_Id"]));
    nasze.push_back({attr(r, "OFU"), obj_to_shp(r)->area()});
  }
  EXPECT_EQ(gml.size(), 5u) << "each its own identity";
  std::sort(nasze.begin(), nasze.end());
  std::sort(lista.begin(), lista.end());
  ASSERT_EQ(nasze.size(), lista.size());
  for (size_t i = 0; i < nasze.size(); ++i) {
    EXPECT_EQ(nasze[i].first, lista[i].first);
    EXPECT_NEAR(nasze[i].second, lista[i].second, 0.01);
  }
  EXPECT_EQ(uzupelnij_uzytki(p.k(), mapa).dodanych, 0) << "a rerun adds none";
  ASSERT_TRUE(przywroc_wiersze(db, w.grupa));
  EXPECT_EQ(ile(db, "EGB_KonturUzytkuGruntowego"), przed);
}

}  // namespace
}  // namespace dira
