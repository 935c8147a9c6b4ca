// Moving, scaling and rotating objects by a drag: the affine maps of the drags, the arrays
// carried through them, and the write-back as one operation that an undo takes back exactly.

#include "map_service/naprawa.h"
#include "map/przeksztalcenia.h"

#include "model/etykiety.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <numbers>

#include "common/konwersje.h"
#include "kit/db/array_codec.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/rekordy.h"

namespace {

using dira::przeciagniecie;
using dira::rodzaj_przeksztalcenia;
using V = std::vector<double>;
constexpr double M = 1e20;

// A 10 x 20 m rectangle, northings in x and eastings in y, its corner at (100 N, 200 E).
const V kx{M, 1, 100, 100, 120, 120, 100};
const V ky{M, 1, 200, 210, 210, 200, 200};

double pole(const V& x, const V& y) {
  auto s = dira::obj_to_shp(x, y);
  return s ? s->area() : -1;
}

struct przypadek {
  const char* nazwa;
  rodzaj_przeksztalcenia r;
  przeciagniecie d;
  V x, y;  // the rectangle's image
};

// The drags all start at the rectangle's corner (200 E, 100 N) on pixel column 200.
const przypadek przypadki[] = {
    // 90 px to the right: a quarter turn counter-clockwise about the press point, to the bit.
    {"obrót o 90 px", rodzaj_przeksztalcenia::obrot, {{200, 100}, {260, 300}, 200, 290},
     {M, 1, 100, 110, 110, 100, 100}, {M, 1, 200, 200, 180, 180, 200}},
    // Columns 200 -> 300: 1.5 times, whatever the vertical movement.
    {"skala 200 -> 300", rodzaj_przeksztalcenia::skalowanie, {{200, 100}, {0, 0}, 200, 300},
     {M, 1, 100, 100, 130, 130, 100}, {M, 1, 200, 215, 215, 200, 200}},
    // A move by the map difference: 5 m east, 2.5 m south.
    {"przesunięcie", rodzaj_przeksztalcenia::przesuniecie, {{200, 100}, {205, 97.5}, 200, 213},
     {M, 1, 97.5, 97.5, 117.5, 117.5, 97.5}, {M, 1, 205, 215, 215, 205, 205}},
};

TEST(Przeksztalcenia, TheTableOfDrags) {
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    V x = kx, y = ky;
    const auto a = dira::afinicznie(p.r, p.d);
    ASSERT_TRUE(a);
    dira::przeksztalc_tablice(x, y, p.d.start, *a);
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
  }
  // Areas: a move and a turn keep them, a scale by 1.5 makes them 2.25 times larger.
  for (const auto& p : przypadki) {
    V x = kx, y = ky;
    dira::przeksztalc_tablice(x, y, p.d.start, *dira::afinicznie(p.r, p.d));
    EXPECT_DOUBLE_EQ(pole(x, y), p.r == rodzaj_przeksztalcenia::skalowanie ? 200 * 2.25 : 200) << p.nazwa;
  }
}

TEST(Przeksztalcenia, CirclesKeepTheirShapeAndMarkersStay) {
  // A circle of radius 4 about (110 N, 205 E): the centre moves, the radius is a length.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    V x{M, 5, 110, 4}, y{M, 5, 205, 4};
    const auto a = *dira::afinicznie(p.r, p.d);
    dira::przeksztalc_tablice(x, y, p.d.start, a);
    const auto c = a.apply(p.d.start, {205, 110});
    EXPECT_DOUBLE_EQ(x[2], c.y);
    EXPECT_DOUBLE_EQ(y[2], c.x);
    const double r = p.r == rodzaj_przeksztalcenia::skalowanie ? 6 : 4;
    EXPECT_DOUBLE_EQ(x[3], r);
    EXPECT_DOUBLE_EQ(y[3], r);
  }
  // A second part's marker and code are no point.
  V x{M, 2, 0, 1, M, 9, 2, 3}, y{M, 2, 0, 1, M, 9, 2, 3};
  dira::przeksztalc_tablice(x, y, {0, 0}, kit::gis::affine::translation(10, 100));
  EXPECT_EQ(x, (V{M, 2, 100, 101, M, 9, 102, 103}));
  EXPECT_EQ(y, (V{M, 2, 10, 11, M, 9, 12, 13}));
}

TEST(Przeksztalcenia, AScalePressedOnTheFirstColumnHasNoRatio) {
  EXPECT_FALSE(dira::afinicznie(rodzaj_przeksztalcenia::skalowanie, {{0, 0}, {5, 5}, 0, 40}));
  EXPECT_TRUE(dira::afinicznie(rodzaj_przeksztalcenia::skalowanie, {{0, 0}, {5, 5}, 1, 0}));
  // The tool set decides: the last of move, scale and rotate.
  using dira::Tgis_tool;
  EXPECT_EQ(dira::rodzaj_z_narzedzi({Tgis_tool::gtSelect, Tgis_tool::gtObjMove}), rodzaj_przeksztalcenia::przesuniecie);
  EXPECT_EQ(dira::rodzaj_z_narzedzi({Tgis_tool::gtObjMove, Tgis_tool::gtObjRotate}), rodzaj_przeksztalcenia::obrot);
  EXPECT_FALSE(dira::rodzaj_z_narzedzi({Tgis_tool::gtSelect}));
}

class Zapis : public dira::test::maly_projekt {
 protected:
  int64_t obiekt_xy(const std::string& typ, const V& x, const V& y, const std::string& attr = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    if (!attr.empty()) {
      r["Attr"] = attr;
      r["GML_Id"] = std::string("PL.PZGIK.1_") + typ;
      r["zGML"] = int64_t{1};
    }
    r["Redakcja"] = int64_t{77};
    return m_db->add("Obj", r);
  }
  /// Every row of the objects and their archive, every column as stored.
  std::vector<std::vector<kit::value>> zrzut() {
    auto t = m_db->execute_list("select * from Obj order by ID");
    auto a = m_db->execute_list("select * from ArchObj order by ID");
    auto w = t->rows;
    w.insert(w.end(), a->rows.begin(), a->rows.end());
    return w;
  }
};

TEST_F(Zapis, OneOperationKeptRowForRowAndArchived) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  const int64_t dz = obiekt_xy("EGB_DzialkaEwidencyjna", kx, ky, R"({"startWersjaObiekt":"2020-01-01T00:00:00"})");
  const int64_t et = obiekt_xy("Etykieta", {M, 0, 110}, {M, 0, 205});
  m_db->update_field("Obj", et, "Angle", 0.5);
  const auto przed = zrzut();

  const przeciagniecie d{{200, 100}, {0, 0}, 200, 290};
  const auto w = dira::przeksztalc_obiekty(m_k, {dz, et}, rodzaj_przeksztalcenia::obrot, d);
  ASSERT_TRUE(w.zapisane);
  EXPECT_EQ(w.przeksztalcone, (std::vector<int64_t>{dz, et}));
  auto o = wiersz("Obj", dz);
  EXPECT_EQ(dira::tablica_obj(o, "X"), (V{M, 1, 100, 110, 110, 100, 100}));
  EXPECT_EQ(dira::tablica_obj(o, "Xp"), kx) << "the geometry as it came is kept";
  EXPECT_EQ(dira::tablica_obj(o, "Yp"), ky);
  EXPECT_TRUE(kit::is_null(o["Redakcja"]));
  EXPECT_EQ(dira::var_int(o["zGML"]), 3) << "a new version of the parcel";
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from ArchObj")->rows[0][0]), 1);
  EXPECT_DOUBLE_EQ(dira::var_float(wiersz("Obj", et)["Angle"]), 0.5 - std::numbers::pi / 2);
  // One group under the rotation's name.
  const auto g = m_db->execute_list("select distinct UndoNazwa from Undo where UndoGrupa=?", {w.grupa});
  ASSERT_EQ(g->rows.size(), 1u);
  EXPECT_EQ(dira::var_txt(g->rows[0][0]), "Obrót obiektu(ów)");

  // Undo gives back every row exactly, the archive copy gone; redo the turned ones.
  const auto po = zrzut();
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_TRUE(zrzut() == przed);
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from ArchObj")->rows[0][0]), 0);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_TRUE(zrzut() == po);
}

TEST_F(Zapis, NothingIsWrittenWithoutAMap) {
  const int64_t dz = obiekt_xy("EGB_DzialkaEwidencyjna", kx, ky);
  const auto przed = zrzut();
  const auto w = dira::przeksztalc_obiekty(m_k, {dz}, rodzaj_przeksztalcenia::skalowanie, {{0, 0}, {1, 1}, 0, 50});
  EXPECT_FALSE(w.zapisane);
  EXPECT_TRUE(zrzut() == przed);
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from Undo")->rows[0][0]), 0);
}

TEST_F(Zapis, TopologyRepairWritesTheRepairedShapeOnly) {
  // A bow tie crossing itself at (5 E, 5 N).
  const V bx{M, 1, 0, 10, 0, 10, 0}, by{M, 1, 0, 10, 10, 0, 0};
  const int64_t id = obiekt_xy("EGB_DzialkaEwidencyjna", bx, by);
  kit::gis::vector_layer l;
  dira::dodaj_pola_warstwy(l);
  const auto shp_obj = [&](int64_t i) {
    auto* s = l.add_shape(*dira::obj_to_shp(wiersz("Obj", i)), false);
    s->set_field("id_obj", i);
    return s;
  };
  auto* s = shp_obj(id);
  ASSERT_EQ(dira::napraw_ksztalt(m_k, l, *s).naprawione.size(), 1u);
  EXPECT_NEAR(s->area(), 50, 1e-9) << "two triangles of 25 m2";
  auto o = wiersz("Obj", id);
  EXPECT_NE(dira::tablica_obj(o, "X"), bx);
  EXPECT_NEAR(dira::obj_to_shp(o)->area(), 50, 1e-9);
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from Undo")->rows[0][0]), 1);
  const auto grupa = dira::var_txt(m_db->execute_list("select UndoGrupa from Undo")->rows[0][0]);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, grupa));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", id), "X"), bx);

  // A valid polygon and a point are left alone; a shape whose object is gone writes nothing.
  const int64_t dobry = obiekt_xy("EGB_DzialkaEwidencyjna", kx, ky);
  EXPECT_TRUE(dira::napraw_ksztalt(m_k, l, *shp_obj(dobry)).naprawione.empty());
  const int64_t pkt = obiekt_xy("Punkty", {M, 0, 1}, {M, 0, 2});
  EXPECT_TRUE(dira::napraw_ksztalt(m_k, l, *shp_obj(pkt)).naprawione.empty());
  auto* sierota = shp_obj(id);
  m_db->remove("Obj", id);
  const auto przed = zrzut();
  // Repaired on the map and reported, nothing stored.
  EXPECT_EQ(dira::napraw_ksztalt(m_k, l, *sierota).naprawione.size(), 1u);
  EXPECT_TRUE(zrzut() == przed);
}

TEST_F(Zapis, TheLeaderOfAMovedLabelKeepsItsAnchorAndFollowsTheLabel) {
  const int64_t et = obiekt_xy("Etykieta", {M, 0, 110}, {M, 0, 205});
  m_db->update_field("Obj", et, "Etykieta", std::string("12/3"));
  m_db->update_field("Obj", et, "Align", int64_t{7});
  m_db->update_field("Obj", et, "Size", int64_t{25});
  auto odn = m_db->new_record("Obj");
  odn["Typ"] = std::string("Odnosnik");
  odn["Redakcja"] = et;
  dira::odnosnik_geometria(m_k, odn, 100, 200);
  const V x0 = dira::tablica_obj(odn, "X"), y0 = dira::tablica_obj(odn, "Y");
  ASSERT_EQ(x0.size(), 5u);
  const int64_t id_odn = m_db->add("Obj", odn);
  const int64_t obok = obiekt_xy("Odnosnik", {M, 2, 0, 1}, {M, 2, 0, 1});  // another label's

  // The label moves 3 m north and 4 m east: the leader's anchor stays, its end goes with it.
  const auto w = dira::przeksztalc_obiekty(m_k, {et}, rodzaj_przeksztalcenia::przesuniecie, {{205, 110}, {209, 113}, 0, 0});
  ASSERT_TRUE(w.zapisane);
  EXPECT_EQ(w.odnosniki, (std::vector<int64_t>{id_odn}));
  const auto o = wiersz("Obj", id_odn);
  const V x1 = dira::tablica_obj(o, "X"), y1 = dira::tablica_obj(o, "Y");
  ASSERT_EQ(x1.size(), 5u);
  EXPECT_EQ(x1[2], 100);
  EXPECT_EQ(y1[2], 200);
  for (size_t i = 3; i < 5; ++i) {
    EXPECT_NEAR(x1[i], x0[i] + 3, 1e-9);
    EXPECT_NEAR(y1[i], y0[i] + 4, 1e-9);
  }
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", obok), "X"), (V{M, 2, 0, 1}));
  // One group: the undo puts the leader back too.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", id_odn), "X"), x0);
}

TEST(Kontur, PastItsLimitTheOutlineKeepsTheSelectionsExtent) {
  std::vector<std::unique_ptr<kit::gis::shape>> ksztalty;
  const auto poz = [&](double x0, double y0, double x1, double y1) {
    auto& s = ksztalty.emplace_back(std::make_unique<kit::gis::shape>(kit::gis::shape_type::polygon));
    for (const auto& p : {kit::gis::point{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) s->add_point(p);
    return dira::pozycja_konturu{nullptr, s.get(), s->bounds()};
  };
  std::vector<dira::pozycja_konturu> lista;
  // Four listed with a limit of four: two outer corners, two inside the union (the smaller 1x1).
  dira::dodaj_do_konturu(lista, poz(0, 0, 10, 10), 4);
  dira::dodaj_do_konturu(lista, poz(90, 90, 100, 100), 4);
  dira::dodaj_do_konturu(lista, poz(50, 50, 51, 51), 4);
  auto* maly = ksztalty.back().get();
  dira::dodaj_do_konturu(lista, poz(40, 40, 60, 60), 4);
  auto* sredni = ksztalty.back().get();
  ASSERT_EQ(lista.size(), 4u);
  const auto jest = [&](const kit::gis::shape* s) {
    return std::any_of(lista.begin(), lista.end(), [&](const auto& q) { return q.ksztalt == s; });
  };
  // An outer one takes the place of the smallest inner one.
  dira::dodaj_do_konturu(lista, poz(150, 0, 160, 10), 4);
  EXPECT_EQ(lista.size(), 4u);
  EXPECT_FALSE(jest(maly));
  EXPECT_TRUE(jest(ksztalty.back().get()));
  // The next takes the other inner one, not the place just given.
  dira::dodaj_do_konturu(lista, poz(0, 150, 10, 160), 4);
  EXPECT_FALSE(jest(sredni));
  EXPECT_TRUE(jest(ksztalty[4].get()));
  // The one at (90, 90) lies inside too, and goes for the next outer one.
  dira::dodaj_do_konturu(lista, poz(200, 200, 210, 210), 4);
  EXPECT_FALSE(jest(ksztalty[1].get()));
  // Now every listed one touches the edge of the union: nothing is replaced.
  dira::dodaj_do_konturu(lista, poz(70, 70, 75, 75), 4);
  EXPECT_FALSE(jest(ksztalty.back().get()));

  // A shape every listed extent holds changes nothing.
  std::vector<dira::pozycja_konturu> wielkie;
  for (int i = 0; i < 3; ++i) dira::dodaj_do_konturu(wielkie, poz(0, 0, 100, 100), 3);
  dira::dodaj_do_konturu(wielkie, poz(10, 10, 20, 20), 3);
  EXPECT_FALSE(std::any_of(wielkie.begin(), wielkie.end(), [&](const auto& q) { return q.ksztalt == ksztalty.back().get(); }));
}

}  // namespace
