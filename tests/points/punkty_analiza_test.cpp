// The boundary-point analysis on a hand-drawn fixture (coordinates x northing, y easting):
//
//   x=110  +---------+---------+        P1 the west half (90..110 x, 90..100 y), P2 the south-east
//          |         |   P3    |        and P3 the north-east quarter; O = (100,100) is a vertex
//   x=100  |   P1    O---------+        of all three. U1 (land use) is P1 with one vertex more at
//          |         |   P2    |        (95,100); K1 (classification) is P3 with vertices on its
//   x=90   +---------+---------+        south edge O-(100,110): (100,103) on it, (100.009,104)
//        y=90      y=100     y=110      0.009 m off it and (100.02,106) 0.02 m off it.
//
// Expected values are hand counts: moving O to (100,98) makes the line O-(100,110) 12 m long
// instead of 10, so (100,103), 3 m along it, lands 3.6 m from the new O at (100,101.6); the
// midpoint (95,100) of O-(90,100) stays the midpoint of the new line, (95,99).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "points/punkty_aktualizacja.h"
#include "points/punkty_analiza.h"
#include "points/punkty_fixture.h"
#include "points/punkty_gra.h"
#include "registers/projekt_gml.h"
#include "support/porownanie_plikow.h"

namespace {

using namespace dira;
using pkt = std::pair<double, double>;  // x, y

class Analiza : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = p.db();
    std::map<pkt, std::string> gml;
    const auto punkt = [&](pkt v) {
      if (gml.contains(v)) return;
      const std::string g = "PL.PZGIK.1_p" + std::to_string(gml.size() + 1);
      const int64_t id = test::dodaj_punkt(db, R"({"idPunktu":"P)" + std::to_string(gml.size() + 1) + R"("})", v.first,
                                           v.second, "EGB_PunktGraniczny");
      db.update_field("Obj", id, "GML_Id", g);
      gml[v] = g;
      punkty[v] = id;
    };
    const auto obiekt = [&](const std::string& typ, const std::vector<pkt>& ring, const std::string& attr) {
      auto r = db.new_record("Obj");
      r["Typ"] = typ;
      r["Attr"] = attr;
      r["Visible"] = true;
      std::vector<double> x{brak_wartosci, 1}, y{brak_wartosci, 1};
      std::string links;
      for (const auto& v : ring) {
        x.push_back(v.first);
        y.push_back(v.second);
      }
      if (typ == "EGB_DzialkaEwidencyjna") {
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
          punkt(ring[i]);
          links += (links.empty() ? "\"" : ",\"") + gml[ring[i]] + "\"";
        }
        r["Links"] = R"({"punktGranicyDzialki":[)" + links + "]}";
      }
      ustaw_tablice_obj(r, "X", x);
      ustaw_tablice_obj(r, "Y", y);
      return db.add("Obj", r);
    };
    P1 = obiekt("EGB_DzialkaEwidencyjna", {{90, 90}, {90, 100}, {100, 100}, {110, 100}, {110, 90}, {90, 90}},
                R"({"idDzialki":"1"})");
    P2 = obiekt("EGB_DzialkaEwidencyjna", {{90, 100}, {90, 110}, {100, 110}, {100, 100}, {90, 100}}, R"({"idDzialki":"2"})");
    P3 = obiekt("EGB_DzialkaEwidencyjna", {{100, 100}, {100, 110}, {110, 110}, {110, 100}, {100, 100}},
                R"({"idDzialki":"3"})");
    U1 = obiekt("EGB_KonturUzytkuGruntowego",
                {{90, 90}, {90, 100}, {95, 100}, {100, 100}, {110, 100}, {110, 90}, {90, 90}}, R"({"OFU":"R"})");
    K1 = obiekt("EGB_KonturKlasyfikacyjny",
                {{100, 100}, {100, 103}, {100.009, 104}, {100.02, 106}, {100, 110}, {110, 110}, {110, 100}, {100, 100}},
                R"({"OZU":"R","OZK":"IIIa"})");
    make_tab_gra(tt);
  }

  kontekst k() { return test::kontekst_projektu(p, true); }

  /// A qualified row of the point table: old and new position (either may be missing).
  void wiersz(const std::string& nr, std::optional<pkt> stary, std::optional<pkt> nowy) {
    tt.append();
    if (stary) {
      tt.set("idpkt1", nr);
      tt.set("x1", stary->first);
      tt.set("y1", stary->second);
      if (punkty.contains(*stary)) tt.set("ido", punkty[*stary]);
    }
    tt.set("idpkt2", nr);
    if (nowy) {
      tt.set("x2", nowy->first);
      tt.set("y2", nowy->second);
    }
    if (!nowy) tt.set("uwagi", std::string(uwaga_do_usuniecia));
    if (!stary) tt.set("uwagi", std::string(uwaga_nowy));
    tt.set("jest", true);
    ASSERT_TRUE(tt.post());
  }

  std::map<std::string, int> rodzaje() {
    std::map<std::string, int> out;
    for (bool ok = s.tz.first(); ok && !s.tz.eof(); ok = s.tz.next()) ++out[s.tz.as_text("typ")];
    return out;
  }

  /// The vertices of the object's shape in the scene, as (x, y) rounded to centimetres.
  std::vector<pkt> wierzcholki(kit::gis::map& m, std::string_view warstwa, int64_t id) {
    std::vector<pkt> out;
    auto* l = static_cast<kit::gis::vector_layer*>(m.get(QString::fromUtf8(warstwa.data(), warstwa.size())));
    if (!l) return out;
    l->for_each([&](const kit::gis::shape& s) {
      if (var_int(s.get_field("id_obj")) != id) return;
      for (int c = 0; c < s.part_count(); ++c)
        for (int i = 0; i < s.part_size(c); ++i) {
          const auto v = s.get_point(c, i);
          out.emplace_back(std::round(v.y * 100) / 100, std::round(v.x * 100) / 100);
        }
    });
    return out;
  }
  bool ma(kit::gis::map& m, std::string_view warstwa, int64_t id, pkt v) {
    const auto w = wierzcholki(m, warstwa, id);
    return std::find(w.begin(), w.end(), v) != w.end();
  }
  /// The vertices of the stored object.
  std::vector<pkt> zapisane(int64_t id) {
    const auto r = p.db().retrieve("Obj", id, "id,x,y");
    std::vector<pkt> out;
    const auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i] < 1e19 && (i == 0 || x[i - 1] < 1e19)) out.emplace_back(x[i], y[i]);
    return out;
  }
  void zdejmij(std::string_view typ, std::optional<pkt> stary) {
    for (bool ok = s.tz.first(); ok && !s.tz.eof(); ok = s.tz.next())
      if (s.tz.as_text("typ") == typ &&
          (!stary || (s.tz.as_float("xold") == stary->first && s.tz.as_float("yold") == stary->second))) {
        s.tz.edit();
        s.tz.set("ok", false);
        ASSERT_TRUE(s.tz.post());
      }
  }

  test::projekt_gml p{{}};
  kit::mem::table tt;
  stan_analizy s;
  kit::gis::map scena;
  std::map<pkt, int64_t> punkty;
  int64_t P1 = 0, P2 = 0, P3 = 0, U1 = 0, K1 = 0;
};

const pkt O{100, 100};

TEST_F(Analiza, mode_one_lists_each_effect_and_shows_it_in_the_working_map) {
  struct przypadek {
    const char* nazwa;
    std::optional<pkt> stary, nowy;
    std::map<std::string, int> rodzaje;
  };
  const przypadek przypadki[] = {
      {"a point of three parcels moved", O, pkt{100, 98}, {{"pkt_move", 1}, {"uz_move", 2}, {"kl_move", 3}}},
      {"a move below a centimetre", pkt{100.001, 100}, pkt{100.004, 100}, {}},
      {"a new point 0.3 m off the shared edge", std::nullopt, pkt{100.3, 105}, {{"pkt_new", 2}}},
      {"a new point on the shared edge", std::nullopt, pkt{100, 105}, {{"pkt_new", 2}}},
      {"a new point at a vertex", std::nullopt, pkt{100, 110}, {}},
      {"a deleted point of two parcels", pkt{110, 100}, std::nullopt,
       {{"pkt_del", 2}, {"pkt_del_uz", 1}, {"pkt_del_kl", 1}}},
      {"a deleted first vertex", O, std::nullopt, {{"pkt_del", 3}}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    make_tab_gra(tt);
    wiersz("N1", c.stary, c.nowy);
    wczytaj_scene_analizy(k(), scena);
    analiza(k(), tt, s, scena, tryb_analizy::analiza);
    EXPECT_EQ(rodzaje(), c.rodzaje);
  }
}

TEST_F(Analiza, a_moved_point_moves_three_parcels_and_slides_contour_vertices_along_its_lines) {
  wiersz("N1", O, pkt{100, 98});
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::analiza);
  for (const int64_t id : {P1, P2, P3}) {
    EXPECT_TRUE(ma(scena, warstwa_dzialek_gra, id, {100, 98})) << id;
    EXPECT_FALSE(ma(scena, warstwa_dzialek_gra, id, O)) << id;
  }
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {100, 101.6}));   // 3 m of 10 → 3.6 m of 12
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {100, 102.8}));   // 0.009 m off: onto the new line
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {100.02, 106}));  // 0.02 m off: stays
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {100, 110}));     // the neighbour itself stays
  EXPECT_FALSE(ma(scena, warstwa_konturow_kl, K1, {100, 103}));
  EXPECT_TRUE(ma(scena, warstwa_konturow_uz, U1, {95, 99}));
  // The ring of K1 starts at O: it still closes on the moved vertex.
  const auto k1 = wierzcholki(scena, warstwa_konturow_kl, K1);
  EXPECT_EQ(k1.front(), (pkt{100, 98}));
  EXPECT_EQ(k1.back(), (pkt{100, 98}));
  // The three parcels and the point each once.
  EXPECT_EQ(s.s_arch, ";" + std::to_string(P1) + ";" + std::to_string(punkty[O]) + ";" + std::to_string(P2) + ";" +
                          std::to_string(P3) + ";");
  // Nothing of modes 1 and 2 is written.
  EXPECT_EQ(zapisane(P1)[2], O);
}

TEST_F(Analiza, a_deleted_first_vertex_leaves_closed_rings) {
  wiersz("N1", O, std::nullopt);
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::analiza);
  const auto p3 = wierzcholki(scena, warstwa_dzialek_gra, P3);
  ASSERT_EQ(p3.size(), 4u);
  EXPECT_EQ(p3.front(), (pkt{100, 110}));
  EXPECT_EQ(p3.back(), p3.front());
  EXPECT_EQ(wierzcholki(scena, warstwa_dzialek_gra, P1).size(), 5u);
  // K1's corner (110,110) sits between the two neighbours of O in P3, but is not at O: it stays.
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {110, 110}));
}

TEST_F(Analiza, cleared_decisions_keep_their_effects_out_of_modes_two_and_three) {
  wiersz("N1", O, pkt{100, 98});
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::analiza);
  ASSERT_EQ(s.tz.record_count(), 6);
  zdejmij("pkt_move", std::nullopt);
  zdejmij("kl_move", pkt{100, 103});
  // Mode 2 starts again from the unchanged shapes.
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::powtorz);
  EXPECT_EQ(s.tz.record_count(), 6);
  EXPECT_TRUE(ma(scena, warstwa_dzialek_gra, P1, O));
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {100, 103}));
  EXPECT_TRUE(ma(scena, warstwa_konturow_kl, K1, {100, 102.8}));

  const auto w = zastosuj_aktualizacje(k(), tt, s, true, scena);
  ASSERT_TRUE(w.ok);
  const auto p1 = zapisane(P1);
  EXPECT_NE(std::find(p1.begin(), p1.end(), O), p1.end());
  EXPECT_EQ(*test::wsp_x(p.db(), punkty[O]), 100);
  EXPECT_EQ(*test::wsp_y(p.db(), punkty[O]), 100);
  const auto k1 = zapisane(K1);
  EXPECT_NE(std::find(k1.begin(), k1.end(), pkt{100, 103}), k1.end());
  EXPECT_NE(std::find(k1.begin(), k1.end(), pkt{100, 102.8}), k1.end());
}

TEST_F(Analiza, applying_writes_parcels_point_objects_and_survey_points_and_one_undo_takes_it_back) {
  const auto stan = [this] {
    const auto t = p.db().execute_list("select id, typ, x, y, xp, yp, attr, links, kolor from obj order by id");
    std::string out;
    for (const auto& r : t->rows) {
      for (const auto& v : r) out += var_txt(v) + "|";
      out += "\n";
    }
    return out;
  };
  const std::string przed = stan();
  // Copies of the project file, written by SQLite itself (the file stays open).
  test::temp_dir kopie;
  const auto kopia = [&](const char* n) {
    const auto f = kopie.path() / n;
    EXPECT_TRUE(p.db().execute("VACUUM INTO ?", {f.string()}));
    return f;
  };
  const auto plik_przed = kopia("przed.kk5");
  wiersz("N1", O, pkt{100, 98});
  wiersz("N2", std::nullopt, pkt{100.3, 105});
  wiersz("N3", pkt{110, 100}, std::nullopt);
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::analiza);
  const auto w = zastosuj_aktualizacje(k(), tt, s, true, scena);
  ASSERT_TRUE(w.ok);
  // O moved once, its old place kept.
  EXPECT_EQ(*test::wsp_y(p.db(), punkty[O]), 98);
  const auto xp = tablica_obj(*p.db().retrieve("Obj", punkty[O], "id,xp"), "Xp");
  ASSERT_GE(xp.size(), 3u);
  EXPECT_EQ(xp[2], 100);
  // One object at the new point, linked by both parcels.
  ASSERT_EQ(w.analiza.nowe_punkty.size(), 1u);
  // The deleted point is gone, its parcels keep closed rings without it.
  EXPECT_FALSE(p.db().retrieve("Obj", punkty[{110, 100}], "id"));
  const auto p1 = zapisane(P1);
  EXPECT_EQ(std::count(p1.begin(), p1.end(), pkt{110, 100}), 0);
  EXPECT_EQ(p1.front(), p1.back());
  // A survey point per listed number; the deleted one at its old place.
  EXPECT_EQ(w.punkty_nowe, 3);
  const auto n3 = p.db().retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')='N3')", {}, "id,x,y,attr");
  ASSERT_TRUE(n3);
  EXPECT_EQ(tablica_obj(*n3, "X")[2], 110);
  EXPECT_EQ(test::atrybut(p.db(), n3->id, "KAT"), "Punkty usunięte z zasobu");
  EXPECT_NE(stan(), przed);
  EXPECT_NE(test::roznice_plikow(plik_przed, kopia("zmiana.kk5"), {"Obj", "ArchObj"}), "");

  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  EXPECT_EQ(stan(), przed);
  // Every column of every object and archive row as before (the undo list itself has changed).
  // sqldiff cannot read the project's collation; the repository's comparison of two files reads
  // their rows the same way.
  EXPECT_EQ(test::roznice_plikow(plik_przed, kopia("po.kk5"), {"Obj", "ArchObj"}), "");
}

TEST_F(Analiza, a_refused_deletion_keeps_the_point_object_and_its_link) {
  wiersz("N3", pkt{110, 100}, std::nullopt);
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::analiza);
  zdejmij("pkt_del", std::nullopt);
  const auto w = zastosuj_aktualizacje(k(), tt, s, true, scena);
  ASSERT_TRUE(w.ok);
  EXPECT_TRUE(p.db().retrieve("Obj", punkty[{110, 100}], "id"));
  const auto p1 = zapisane(P1);
  EXPECT_EQ(std::count(p1.begin(), p1.end(), pkt{110, 100}), 1);
  const auto links = var_txt((*p.db().retrieve("Obj", P1, "id,links"))["Links"]);
  const auto g = var_txt(*p.db().one_field_value("Obj", "GML_Id", "id=?", {punkty[{110, 100}]}));
  EXPECT_NE(links.find(g), std::string::npos);
}

TEST(AnalizaLinii, sliding_keeps_the_share_of_the_line_from_the_moved_end) {
  struct przypadek {
    pkt_xy p, stary, nowy, n, wynik;
  };
  const przypadek przypadki[] = {
      {{100, 103}, {100, 100}, {100, 98}, {100, 110}, {100, 101.6}},
      {{95, 100}, {100, 100}, {100, 98}, {90, 100}, {95, 99}},
      {{100, 105}, {100, 100}, {100, 100}, {100, 110}, {100, 105}},
  };
  for (const auto& c : przypadki) {
    const auto q = przesun_na_linii(c.p, c.stary, c.nowy, c.n);
    EXPECT_NEAR(q.x, c.wynik.x, 1e-9);
    EXPECT_NEAR(q.y, c.wynik.y, 1e-9);
  }
}

}  // namespace
