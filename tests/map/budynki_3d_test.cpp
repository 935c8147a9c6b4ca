// The buildings of the 3D view: their heights by the storeys above ground.

#include "map/budynki_3d.h"

#include <gtest/gtest.h>

#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

// Opens each part in the X and Y arrays. The number after it is the part's kind, 1 for the closed
// rings here, and the coordinates follow.
constexpr double M = 1e20;

TEST(Budynki3d, ThreeMetresAStoreyAndThreeForNoNumber) {
  const struct {
    const char* lk;
    // A whole number, spaces around it allowed, gives three metres a storey, so " 2 " is 6. Text
    // that is not wholly a number counts as one storey, but a plain "0" stays 0.
    double h;
  } przypadki[] = {{"4", 12}, {"1", 3}, {" 2 ", 6}, {"brak", 3}, {"", 3}, {"4a", 3}, {"0", 0}};
  for (const auto& c : przypadki) EXPECT_DOUBLE_EQ(dira::wysokosc_budynku(c.lk), c.h) << '"' << c.lk << '"';
}

class Budynki3dProjekt : public dira::test::maly_projekt {};

TEST_F(Budynki3dProjekt, TheBlocksOfTheBuildingLayerByOneSelect) {
  const int64_t b4 = obiekt("EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"4"})");
  const int64_t brak = obiekt("EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"brak"})");
  const int64_t bez = obiekt("EGB_Budynek", R"({"rodzajWgKST":"110"})");
  // A parcel with storeys of its own would add a fourth entry, 27 m high, if the select did not
  // filter by type.
  obiekt("EGB_DzialkaEwidencyjna", R"({"liczbaKondygnacjiNadziemnych":"9"})");
  const auto w = dira::wysokosci_budynkow(*m_db);
  ASSERT_EQ(w.size(), 3u) << "buildings only";
  EXPECT_EQ(w.at(b4), 12);
  EXPECT_EQ(w.at(brak), 3);
  EXPECT_EQ(w.at(bez), 3);

  kit::gis::vector_layer l;
  l.name = QStringLiteral("EGB_Budynek");
  dira::dodaj_pola_warstwy(l);
  for (const int64_t id : {b4, brak, int64_t{999}}) {
    // Id 999 borrows the row of b4 and then takes its own id, so its shape is in the layer but its
    // height is not in w.
    auto r = wiersz("Obj", id == 999 ? b4 : id);
    dira::ustaw_tablice_obj(r, "X", {M, 1, 0, 0, 8, 8, 0});
    dira::ustaw_tablice_obj(r, "Y", {M, 1, 0, 10, 10, 0, 0});
    r.id = id;
    dira::wczytaj_shp(r, l, false);
  }
  auto bryly = dira::bryly_budynkow(l, w);
  ASSERT_EQ(bryly.size(), 3u);
  std::vector<double> h;
  for (const auto& b : bryly) h.push_back(b.extrusion);
  // Sorted so that the check does not depend on the order of the blocks.
  std::sort(h.begin(), h.end());
  EXPECT_EQ(h, (std::vector<double>{3, 3, 12})) << "a shape the select did not give is 3 m";
  EXPECT_EQ(bryly[0].color, 0xFF808080u);
  EXPECT_EQ(bryly[0].outline, 0xFFD3D3D3u);
}

}  // namespace
