// "Zapisz zmiany" of the geometry window: a changed geometry written on its own with its undo
// group, archive copy and redaction, a shared boundary point carried along, nothing written for
// an unchanged one, a new object of the map's layer, and nothing at all when a step fails.
#include "editor/zapis_geometrii.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "editor_fixture.h"
#include "gml/redakcja_mapy.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"

namespace dira {
namespace {

class ZapisGeometrii : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
    k.emplace(p.kontekst());
    k->redakcja = [](kit::db::store& db, int64_t id, const std::string& kod) {
      ustawienia_redakcji u;
      u.ob_id = id;
      u.kod_do_redakcji = kod;
      u.schemat = &kodek_obj::schemat_2021();
      return redakcja_mapy(db, u).ok;
    };
  }
  std::vector<double> x(int64_t id) { return tablica_obj(*p.db().retrieve("Obj", "id=?", {id}), "X"); }
  test::projekt_edycji p;
  std::optional<kontekst_edycji> k;
};

TEST_F(ZapisGeometrii, AChangedGeometryIsWrittenOnItsOwnAndUndoneExactly) {
  const int64_t id = p.pierwszy("EGB_Budynek");
  const auto o = p.db().retrieve("Obj", "id=?", {id});
  const auto stare = x(id);
  const std::string przed = test::zrzut_tabel(p.plik());
  if (przed.empty()) GTEST_SKIP() << "sqlite3 not available";

  // Unchanged: nothing written.
  auto g = czytaj_geometrie(*o);
  auto w = zapisz_geometrie_obiektu(*k, id, g, std::nullopt, "");
  ASSERT_TRUE(w.ok);
  EXPECT_FALSE(w.zmiana);
  EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);

  *g.elementy.at(0).wierzcholki.at(1).x += 0.5;
  w = zapisz_geometrie_obiektu(*k, id, g, std::nullopt, "");
  ASSERT_TRUE(w.ok) << w.szczegoly;
  EXPECT_TRUE(w.zmiana);
  EXPECT_FALSE(w.nowy);
  EXPECT_EQ(w.typ, "EGB_Budynek");
  EXPECT_DOUBLE_EQ(x(id).at(3), stare.at(3) + 0.5);
  EXPECT_EQ(tablica_obj(*p.db().retrieve("Obj", "id=?", {id}), "Xp"), stare);  // the first geometry kept
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), 1);
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa_cofania));
  EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);
}

TEST_F(ZapisGeometrii, ABoundaryPointCarriesTheChosenObjectsAlong) {
  // A parcel and the boundary point at one of its vertices.
  const int64_t dz = p.pierwszy("EGB_DzialkaEwidencyjna");
  const auto xd = x(dz), yd = tablica_obj(*p.db().retrieve("Obj", "id=?", {dz}), "Y");
  int64_t pkt = 0;
  const auto punkty = p.db().execute_list("select id from Obj where typ='EGB_PunktGraniczny' order by id");
  ASSERT_TRUE(punkty);
  for (const auto& r : punkty->rows) {
    const auto o = p.db().retrieve("Obj", "id=?", {r[0]});
    const auto px = tablica_obj(*o, "X"), py = tablica_obj(*o, "Y");
    if (px.size() > 2 && std::abs(px[2] - xd[2]) < 0.005 && std::abs(py[2] - yd[2]) < 0.005) pkt = o->id;
  }
  ASSERT_GT(pkt, 0);
  auto g = czytaj_geometrie(*p.db().retrieve("Obj", "id=?", {pkt}));
  *g.elementy[0].wierzcholki[0].x += 0.3;
  const auto w = zapisz_geometrie_obiektu(*k, pkt, g, std::nullopt, "", {dz});
  ASSERT_TRUE(w.ok) << w.szczegoly;
  EXPECT_EQ(w.obiekty, (std::vector<int64_t>{pkt, dz}));
  EXPECT_NEAR(x(dz)[2], xd[2] + 0.3, 0.006);
  EXPECT_NEAR(x(dz).back(), xd.back() + 0.3, 0.006);  // the ring's closing vertex with it
}

TEST_F(ZapisGeometrii, ANewObjectOfTheCurrentLayerAndAFailedSave) {
  auto g = nowa_geometria(element_poligon);
  ASSERT_TRUE(dodaj_wierzcholki(
      g, 0, {{5781000.0, 7523000.0}, {5781010.0, 7523000.0}, {5781010.0, 7523010.0}, {5781000.0, 7523000.0}}));
  auto w = zapisz_geometrie_obiektu(*k, 999999, g, std::nullopt, "");
  ASSERT_TRUE(w.ok);
  EXPECT_TRUE(w.nowy);
  EXPECT_EQ(w.typ, "Moje notatki");
  const auto o = p.db().retrieve("Obj", "id=?", {w.id});
  EXPECT_EQ(tablica_obj(*o, "X"), (std::vector<double>{1e20, 1, 5781000, 5781010, 5781010, 5781000}));
  EXPECT_EQ(var_int((*o)["Visible"]), 1);
  EXPECT_EQ(zapisz_geometrie_obiektu(*k, -1, g, std::nullopt, "EGB_Budynek").typ, "EGB_Budynek");

  // A redaction that fails leaves the project as it was.
  k->redakcja = [](kit::db::store&, int64_t, const std::string&) { return false; };
  const int64_t id = p.pierwszy("EGB_Budynek");
  const std::string przed = test::zrzut_tabel(p.plik());
  auto h = czytaj_geometrie(*p.db().retrieve("Obj", "id=?", {id}));
  *h.elementy.at(0).wierzcholki.at(1).y += 1;
  w = zapisz_geometrie_obiektu(*k, id, h, std::nullopt, "");
  EXPECT_FALSE(w.ok);
  if (!przed.empty()) EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);
}

}  // namespace
}  // namespace dira
