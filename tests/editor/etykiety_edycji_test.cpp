// The labels page's rules: the height typed in the label dialog and the default label's place.
#include "editor/etykiety_edycji.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(EtykietyEdycji, HeightTypedInMillimetresWithPointOrComma) {
  const struct {
    const char* tekst;
    int size;
  } przypadki[] = {
      {"1.8", 18}, {"1,8", 18},  // a Polish decimal comma is a decimal point
      {"2,5 mm", 25}, {"10.0", 100}, {"2.25", 22}, {"2.35", 24},  // half to even
      {"abc", 18}, {"", 18}, {"0", 18}, {"0,0", 18},
  };
  for (const auto& p : przypadki) EXPECT_EQ(wysokosc_etykiety(p.tekst), p.size) << p.tekst;
  EXPECT_EQ(wysokosc_txt(18), "1.8");
  EXPECT_EQ(wysokosc_txt(25), "2.5");
}

class DomyslnaEtykieta : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
  }
  kit::db::record obiekt(std::vector<double> x, std::vector<double> y) {
    auto r = db->new_record("Obj");
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    return r;
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
};

TEST_F(DomyslnaEtykieta, PositionAndAngleFollowTheShape) {
  constexpr double M = 1e20;
  // A line going to azimuth 250 grads (south-west): its label is turned by 250 - 100 - 200 grads.
  const double d = 100, a = 250 / 63.66197723675813;
  const auto linia = domyslne_polozenie(obiekt({M, 2, 0, d * std::cos(a)}, {M, 2, 0, d * std::sin(a)}));
  EXPECT_EQ(linia.align, 4);
  EXPECT_NEAR(linia.angle, -50 / 63.66197723675813, 1e-9);
  EXPECT_NEAR(linia.angle, -0.785, 0.001);
  ASSERT_TRUE(linia.x && linia.y);

  const auto punkt = domyslne_polozenie(obiekt({M, 0, 100}, {M, 0, 200}));
  EXPECT_EQ(punkt.align, 1);
  EXPECT_EQ(punkt.angle, 0);
  EXPECT_EQ(*punkt.x, 100);
  EXPECT_EQ(*punkt.y, 200);

  const auto poligon = domyslne_polozenie(obiekt({M, 1, 0, 0, 50, 50, 0}, {M, 1, 0, 50, 50, 0, 0}));
  EXPECT_EQ(poligon.align, 1);
  EXPECT_EQ(poligon.angle, 0);  // a point inside, off the outline

  EXPECT_FALSE(domyslne_polozenie(obiekt({}, {})).x);
}

TEST(EtykietyEdycji, LabelsShowingTheDerivedTextFollowIt) {
  std::vector<etykieta_edycji> e(3);
  e[0].etykieta = e[0].etykieta_old = "12/3";
  e[1].etykieta = "ręcznie";
  e[1].etykieta_old = "12/3";  // edited by hand in this editor, still loaded with the derived text
  e[2].etykieta = e[2].etykieta_old = "inna";
  EXPECT_EQ(zmien_etykiety(e, "12/3", "12/4"), 2);
  EXPECT_EQ(e[0].etykieta, "12/4");
  EXPECT_EQ(e[1].etykieta, "12/4");
  EXPECT_EQ(e[2].etykieta, "inna");
  EXPECT_EQ(zmien_etykiety(e, "x", "x"), 0);
}

}  // namespace
}  // namespace dira
