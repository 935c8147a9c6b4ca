// Selection by intersection: shapes sharing a point with a cutter, or missing every cutter;
// the target layers; the buffer and its stored object.

#include "map/przeciecie.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "kit/gis/layer.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

namespace gis = kit::gis;

std::unique_ptr<gis::shape> prostokat(double x0, double y0, double x1, double y1) {
  auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
  for (const auto& p : {gis::point{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) s->add_point(p);
  return s;
}

TEST(Przeciecie, CrossingAndMissingEveryCutter) {
  gis::map m;
  auto nowa = std::make_unique<gis::vector_layer>();
  nowa->name = QStringLiteral("B");
  auto* l = static_cast<gis::vector_layer*>(m.add(std::move(nowa)));
  // Along the x axis: a square at 0, one touching it at 10, one at 30 and one at 60.
  const int64_t u0 = l->add_shape(*prostokat(0, 0, 5, 5))->uid();
  const int64_t u1 = l->add_shape(*prostokat(10, 0, 15, 5))->uid();
  const int64_t u2 = l->add_shape(*prostokat(30, 0, 35, 5))->uid();
  const int64_t u3 = l->add_shape(*prostokat(60, 0, 65, 5))->uid();
  // Two cutters: one reaching from 4 to 10 (a shared edge point with u1 only at x = 10), one at 30.
  auto c1 = prostokat(4, 1, 10, 2);
  auto c2 = prostokat(32, 1, 33, 2);
  const std::vector<const gis::shape*> tnace{c1.get(), c2.get()};
  const auto wybrane = [&] {
    std::vector<int64_t> r;
    for (auto* s : l->query({}))
      if (s->selected()) r.push_back(s->uid());
    for (auto* s : l->query({})) s->set_selected(false);
    return r;
  };
  EXPECT_EQ(dira::zaznacz_przecieciem(m, tnace, {QStringLiteral("B"), QStringLiteral("brak")}, true), 3);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{u0, u1, u2}));
  // "Not crossing": only what misses both cutters, not what misses one of them.
  EXPECT_EQ(dira::zaznacz_przecieciem(m, tnace, {QStringLiteral("B")}, false), 1);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{u3}));
}

TEST(Przeciecie, TargetLayers) {
  const std::vector<QString> lista{"A", "B", "C"};
  EXPECT_EQ(dira::warstwy_docelowe(dira::wszystkie_warstwy, lista, "B"), (std::vector<QString>{"A", "C"}));
  EXPECT_EQ(dira::warstwy_docelowe("", lista, ""), lista);  // the selected objects' own layers too
  EXPECT_EQ(dira::warstwy_docelowe("C;A", lista, "A"), (std::vector<QString>{"C", "A"}));
}

class Bufor : public dira::test::maly_projekt {};

TEST_F(Bufor, TheBufferIsStoredWithANewIdentityOnARegisterLayer) {
  gis::shape p(gis::shape_type::point);
  p.add_point({100, 200});
  EXPECT_FALSE(dira::bufor(p, 0, 9));
  auto b = dira::bufor(p, 2, 9);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->type(), gis::shape_type::polygon);
  EXPECT_NEAR(b->area(), 3.14159 * 4, 0.1);
  const int64_t n = dira::zapisz_bufor(m_k, *b, QStringLiteral("Moje notatki"));
  ASSERT_GT(n, 0);
  EXPECT_EQ(dira::var_txt(wiersz("Obj", n)["GML_Id"]), "");
  const int64_t r = dira::zapisz_bufor(m_k, *b, QStringLiteral("EGB_Budynek"));
  ASSERT_GT(r, 0);
  const auto o = wiersz("Obj", r);
  EXPECT_NE(dira::var_txt(o["GML_Id"]), "");
  EXPECT_NE(dira::var_txt(o["GML_Id"]), dira::var_txt(wiersz("Obj", n)["GML_Id"]));
  EXPECT_NEAR(dira::obj_to_shp(o)->area(), b->area(), 1e-6);
}

}  // namespace
