// The style bar: what it shows for a clicked label, line, area and point (the widths in mm as
// the bar writes them), which editors it offers, and the writing of an attribute into the
// selected objects' shapes and rows.

#include "map/styl_obiektu.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "model/helpers/maly_projekt.h"

namespace {

namespace gis = kit::gis;

class StylObiektu : public dira::test::maly_projekt {
 protected:
  gis::vector_layer* warstwa(const char* nazwa) {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = QString::fromUtf8(nazwa);
    for (const char* f : {"id_obj", "style", "rozmiar", "linestyle", "kolor"}) l->add_field(f, gis::field_type::number, 10);
    return static_cast<gis::vector_layer*>(m.add(std::move(l)));
  }
  gis::shape* ksztalt(gis::vector_layer* l, const char* wkt, int64_t id) {
    auto* s = l->add_shape(*gis::shape::from_wkt(wkt));
    s->set_field("id_obj", id);
    return s;
  }
  int64_t obj(const char* typ, int style, int size, int linestyle, int kolor) {
    const int64_t id = obiekt(typ);
    auto r = wiersz("Obj", id);
    r["Style"] = int64_t{style};
    r["Size"] = int64_t{size};
    r["LineStyle"] = int64_t{linestyle};
    r["Kolor"] = int64_t{kolor};
    EXPECT_TRUE(m_db->update("Obj", r));
    return id;
  }
  int kol(int64_t id, const char* c) { return dira::var_int(wiersz("Obj", id)[c]); }
  gis::map m;
};

TEST_F(StylObiektu, WhatTheBarShows) {
  auto* et = warstwa("Etykieta");
  auto* ln = warstwa("GES_PrzewodGazowy");
  auto* dz = warstwa("EGB_DzialkaEwidencyjna");
  auto* pk = warstwa("Punkty");
  dz->params().at(0).area.outline_width.set_text("SIZE:40 twips");
  dz->params().at(0).area.outline_color.set_text("ARGB:FF00FF00");
  struct {
    const char* nazwa;
    gis::vector_layer* l;
    const char* wkt;
    int style, size, linestyle, kolor;
    bool domyslne;
    const char *grubosc, *wys;
    int styl_linii, kolor_paska;
  } przypadki[] = {
      // A label's Size 18 is 1.80 mm of text; it has a look of its own even with Style 0.
      {"etykieta", et, "POINT (0 0)", 0, 18, 2, 255, false, "", "1.80", 2, 255},
      // 20 twips are 0.3528 mm.
      {"linia z własnym stylem", ln, "LINESTRING (0 0, 1 1)", 1, 20, 3, 0x00FF00, false, "0.35", "", 3, 0x00FF00},
      // An area following its layer: the layer's outline width and colour, a solid line.
      {"obszar warstwy", dz, "POLYGON ((0 0, 1 0, 1 1, 0 0))", 0, 99, 5, 7, true, "0.71", "", 1, 0x00FF00},
      {"punkt warstwy", pk, "POINT (0 0)", 0, 57, 4, 9, true, "1.01", "", 4, 9},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = obj(p.nazwa, p.style, p.size, p.linestyle, p.kolor);
    auto* s = ksztalt(p.l, p.wkt, id);
    const auto b = dira::odczytaj_styl(*m_db, id, *s, 500);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->domyslne, p.domyslne);
    EXPECT_EQ(b->grubosc, QString::fromUtf8(p.grubosc));
    EXPECT_EQ(b->wys_tekstu, QString::fromUtf8(p.wys));
    EXPECT_EQ(b->styl_linii, p.styl_linii);
    EXPECT_EQ(b->kolor, p.kolor_paska);
    EXPECT_EQ(b->warstwa, QString::fromUtf8(p.nazwa));
  }
  // A row that is gone leaves the bar as it was.
  EXPECT_FALSE(dira::odczytaj_styl(*m_db, 999, *ksztalt(ln, "POINT (0 0)", 999), 500));
}

TEST(StylObiektuEdytory, WhichEditorsAreOffered) {
  struct {
    bool domyslne;
    std::optional<bool> etykieta;
    bool styl, kolor, grubosc, wys;
  } przypadki[] = {
      {true, true, false, false, false, false},
      {true, std::nullopt, false, false, false, false},
      {false, true, false, true, false, true},
      {false, false, true, true, true, false},
      {false, std::nullopt, true, true, true, false},
  };
  for (const auto& p : przypadki) {
    const auto e = dira::ustaw_atr_enabled(p.domyslne, p.etykieta);
    EXPECT_EQ(e.styl_linii, p.styl);
    EXPECT_EQ(e.kolor, p.kolor);
    EXPECT_EQ(e.grubosc, p.grubosc);
    EXPECT_EQ(e.wys_tekstu, p.wys);
  }
  EXPECT_EQ(dira::style_linii().size(), 9);
  EXPECT_EQ(dira::style_linii().at(2), "przerywana 2/1");
}

TEST_F(StylObiektu, AttributesGoToTheSelectedObjectsOfShownLayers) {
  auto* et = warstwa("Etykieta");
  auto* ln = warstwa("GES_PrzewodGazowy");
  auto* ukryta = warstwa("EGB_Budynek");
  const int64_t e = obj("Etykieta", 0, 25, 1, 0), l = obj("GES_PrzewodGazowy", 0, 10, 1, 0),
                u = obj("EGB_Budynek", 0, 10, 1, 0), n = obj("GES_PrzewodGazowy", 0, 10, 1, 0);
  auto* se = ksztalt(et, "POINT (0 0)", e);
  auto* sl = ksztalt(ln, "LINESTRING (0 0, 1 1)", l);
  ksztalt(ln, "LINESTRING (5 5, 6 6)", n);
  auto* su = ksztalt(ukryta, "POINT (3 3)", u);
  ukryta->active = false;

  // Nothing selected: nothing written.
  EXPECT_EQ(dira::zapisz_atrybuty(m_k, m, dira::atrybut_stylu::kolor, {false, "", "", 3, 255}), 0);
  se->set_selected(true);
  sl->set_selected(true);
  su->set_selected(true);
  sl->own_params();
  // Unticking "Domyślne:" writes the look of the bar: each object its own size rule.
  ASSERT_EQ(dira::zapisz_atrybuty(m_k, m, dira::atrybut_stylu::style, {false, "0,5", "", 3, 255}), 2);
  EXPECT_EQ(kol(l, "Style"), 1);
  EXPECT_EQ(kol(l, "Size"), 28);  // 0.5 mm in twips
  EXPECT_EQ(kol(e, "Size"), 18);  // an empty text height is 1.8 mm
  EXPECT_EQ(kol(e, "Style"), 1);
  EXPECT_EQ(kol(l, "LineStyle"), 3);
  EXPECT_EQ(kol(l, "Kolor"), 255);
  EXPECT_EQ(dira::var_int(sl->get_field("rozmiar")), 28);
  EXPECT_EQ(sl->own_params_if_any(), nullptr);
  EXPECT_EQ(kol(n, "Style"), 0);  // not selected
  EXPECT_EQ(kol(u, "Style"), 0);  // on a hidden layer
  // Ticking it again writes only Style 0.
  ASSERT_EQ(dira::zapisz_atrybuty(m_k, m, dira::atrybut_stylu::style, {true, "4", "", 1, 0}), 2);
  EXPECT_EQ(kol(l, "Style"), 0);
  EXPECT_EQ(kol(l, "Size"), 28);
  // The text height of a label and the width of a line from one change.
  ASSERT_EQ(dira::zapisz_atrybuty(m_k, m, dira::atrybut_stylu::rozmiar, {false, "", "3.5", 1, 0}), 2);
  EXPECT_EQ(kol(e, "Size"), 35);
  EXPECT_EQ(kol(l, "Size"), 10);  // no width: 0.18 mm
}

}  // namespace
