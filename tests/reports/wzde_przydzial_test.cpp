// The old and new states of a division on small layers of rectangles: which old parcel holds a
// new one (more than half of it, more than a sliver), the smallest of each old parcel, parcels
// left out by name, and the settlement choice the areas propose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "model/geometria_obj.h"
#include "reports/wzde_przydzial.h"
#include "reports/wzde_stan_nowy.h"

namespace {

using namespace dira;

// One rectangle of a test layer, easting first: e0 to e1, then n0 to n1, in metres. The attr text
// goes into the object's Attr as it stands.
struct prost {
  std::string attr;
  double e0, e1, n0, n1;
};

class przydzial : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    // Built only after the base SetUp, because it takes the project store m_db that the base class
    // provides.
    m_mapa = std::make_unique<test::mapa_z_projektu>(*m_db);
  }
  // Stores each rectangle as an object of type typ and returns its id with the shape read back
  // from the stored row. The result keeps the order of p, so expectations can be matched by index.
  std::vector<ksztalt_warstwy> warstwa(const std::string& typ, const std::vector<prost>& p) {
    std::vector<ksztalt_warstwy> out;
    for (const auto& r : p) {
      auto o = m_db->new_record("Obj");
      o["Typ"] = typ;
      o["Attr"] = r.attr;
      // X takes the northings and Y the eastings, the reverse of the order in prost. Two leading
      // entries come before the corners, and the fifth corner repeats the first to close the ring.
      ustaw_tablice_obj(o, "X", {1e20, 1, r.n0, r.n1, r.n1, r.n0, r.n0});
      ustaw_tablice_obj(o, "Y", {1e20, 1, r.e0, r.e0, r.e1, r.e1, r.e0});
      const int64_t id = m_db->add("Obj", o);
      out.push_back({id, *m_mapa->obj_to_shp(wiersz("Obj", id))});
    }
    return out;
  }
  std::unique_ptr<test::mapa_z_projektu> m_mapa;
};

TEST_F(przydzial, each_new_parcel_goes_to_the_old_one_holding_more_than_half) {
  const std::string a = R"({"idDzialki":"146501_1.0001.5"})", b = R"({"idDzialki":"146501_1.0001.6"})";
  const struct {
    const char* opis;
    std::vector<prost> stare, nowe;
    // When true, the new parcels are stored as ordinary parcels and the same list is passed as
    // both old and new state; stare is then not used.
    bool ta_sama;
    // One entry for each new parcel, in layer order; an empty entry means no old parcel holds it.
    // The last flag marks the smallest: widths of 50, 30 and 20 m at 10 m depth give 500, 300 and
    // 200 m2, so the third has it.
    std::vector<przydzial_nowej> wynik;
    // Only the beginnings of the expected texts; a new parcel without an identifier is reported
    // with a text starting with "obiekt".
    std::vector<std::string> bez_starej;
    size_t podzielonych;
  } przypadki[] = {
      {"three new parcels, the smallest marked",
       {{a, 0, 100, 0, 10}},
       {{R"({"idDzialki":"146501_1.0001.5/1"})", 0, 50, 0, 10}, {"{}", 50, 80, 0, 10}, {"{}", 80, 100, 0, 10}},
       false,
       {{"146501_1.0001.5", true, false}, {"146501_1.0001.5", true, false}, {"146501_1.0001.5", true, true}},
       {},
       1},
      {"40 % in one, 60 % in the other", {{a, 0, 100, 0, 10}, {b, 100, 200, 0, 10}}, {{"{}", 60, 160, 0, 10}}, false,
       {{"146501_1.0001.6", true, true}}, {}, 1},
      // 0.80 m2 of which 0.45 m2 lies in the old parcel: a sliver, and nothing else holds it.
      {"0.45 m2 of a 0.80 m2 parcel",
       {{a, 0, 100, 0, 10}},
       {{R"({"idDzialki":"146501_1.0001.7"})", 99.55, 100.35, 0, 1}},
       false,
       {{}},
       {"146501_1.0001.7"},
       0},
      {"an archived old parcel holds none",
       {{R"({"idDzialki":"146501_1.0001.5","koniecWersjaObiekt":"2020-01-01T00:00:00"})", 0, 100, 0, 10}},
       {{"{}", 0, 50, 0, 10}},
       false,
       {{}},
       {"obiekt"},
       0},
      {"the parcel layer as its own new state", {}, {{a, 0, 100, 0, 10}, {b, 100, 150, 0, 10}}, true,
       {{"146501_1.0001.5", true, false}, {"146501_1.0001.6", true, false}}, {}, 2},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    // The cases share one database, so the previous case's rectangles are removed first.
    m_db->execute("delete from obj");
    const auto stare = warstwa("EGB_DzialkaEwidencyjna", p.stare);
    const auto nowe = warstwa(p.ta_sama ? "EGB_DzialkaEwidencyjna" : "_dz_nowe", p.nowe);
    const auto w = przypisz_nowe_dzialki(m_k, p.ta_sama ? nowe : stare, nowe, p.ta_sama);
    EXPECT_EQ(w.nowe, p.wynik);
    // Stops here on a different size, since the loop below indexes both lists together.
    ASSERT_EQ(w.bez_starej.size(), p.bez_starej.size());
    for (size_t i = 0; i < p.bez_starej.size(); ++i) EXPECT_TRUE(w.bez_starej[i].starts_with(p.bez_starej[i]));
    // Counts the old parcels that received a new one, not all old ones: in the 40/60 case two go
    // in and one comes out.
    EXPECT_EQ(w.stare.size(), p.podzielonych);
  }
  // The divided parcel's centroid (northing first) and plane area.
  m_db->execute("delete from obj");
  const auto stare = warstwa("EGB_DzialkaEwidencyjna", {{a, 0, 100, 0, 10}});
  const auto w = przypisz_nowe_dzialki(m_k, stare, warstwa("_dz_nowe", {{"{}", 0, 100, 0, 10}}), false);
  ASSERT_TRUE(w.stare.contains(stare[0].id_obj));
  const auto& d = w.stare.at(stare[0].id_obj);
  // Northing (0 + 10) / 2 = 5, easting (0 + 100) / 2 = 50, area 100 x 10 = 1000 m2.
  EXPECT_DOUBLE_EQ(d.xx, 5);
  EXPECT_DOUBLE_EQ(d.yy, 50);
  EXPECT_DOUBLE_EQ(d.pow_mat, 1000);
}

TEST_F(przydzial, the_assigned_new_parcels_settle_under_their_old_one_with_progress) {
  m_k.mapa = m_mapa.get();
  // The contour reaches past the old parcel on all sides, so each strip lies wholly in the single
  // class R and yields one row.
  warstwa("EGB_KonturUzytkuGruntowego", {{R"({"OFU":"R"})", -5, 200, -5, 15}});
  const auto stare = warstwa("EGB_DzialkaEwidencyjna", {{R"({"idDzialki":"146501_1.0001.5"})", 0, 120, 0, 10}});
  // Twelve numberless strips of 10 x 10 m and one parcel outside every old one.
  std::vector<prost> pasy;
  // Strip i runs from 10i to 10(i + 1), so the twelfth ends at 120, exactly the old parcel's
  // eastern edge.
  for (int i = 0; i < 12; ++i) pasy.push_back({"{}", 10.0 * i, 10.0 * (i + 1), 0, 10});
  pasy.push_back({"{}", 150, 160, 0, 10});
  const auto nowe = warstwa("_dz_nowe", pasy);
  const auto w = przypisz_nowe_dzialki(m_k, stare, nowe, false);
  kit::mem::table t3;
  definiuj_trap3_wzde(t3);
  std::vector<std::string> postep;
  EXPECT_EQ(ustaw_trap3(m_k, nowe, w, {}, "", t3, [&](int i, int n) { postep.push_back(msg_postep_rozliczenia(i, n)); }), "");
  // Progress comes at 0 and 10, not for each parcel, and the total is 12: the thirteenth parcel,
  // which has no old one, is not counted.
  EXPECT_EQ(postep, (std::vector<std::string>{"Rozliczenie użytków (0/12)", "Rozliczenie użytków (10/12)"}));
  ASSERT_EQ(t3.record_count(), 12);
  for (t3.first(); !t3.eof(); t3.next()) {
    EXPECT_EQ(t3.as_text("idd"), "146501_1.0001.5");
    EXPECT_EQ(t3.as_text("kl_pew2"), "100");
  }
  // Numberless parcels are numbered on through the run, so the twelfth strip becomes X12.
  EXPECT_TRUE(t3.locate("nr_dz", {kit::value{std::string("X12")}}));
  EXPECT_EQ(w.bez_starej.size(), 1u);
  // Without the land-use layer the run is told which layer is missing.
  m_db->execute("delete from obj where typ='EGB_KonturUzytkuGruntowego'");
  definiuj_trap3_wzde(t3);
  EXPECT_EQ(ustaw_trap3(m_k, nowe, w, {}, "", t3), "Na mapie brak warstwy EGB_KonturUzytkuGruntowego.");
}

TEST(wzde_propozycja, the_areas_propose_the_settlement_choice) {
  const struct {
    const char* opis;
    const char* pew;
    const char* uom;
    double zred;
    bool nie_zmieniaj;
    std::vector<double> nowe;
    double dp;
    int corobic;
  } przypadki[] = {
      {"1.2345 ha at 12345.4 m2", "1.2345", "ha", 12345.4, false, {12345.4}, 0, 1},
      {"1.2345 ha at 12347.6 m2", "1.2345", "ha", 12347.6, false, {12347.6}, -3, 2},
      {"the register area kept", "1.2345", "ha", 12347.6, true, {12347.6}, -3, 1},
      {"one square metre apart", "1000", "m2", 999.4, false, {999.4}, 1, 2},
      {"7000, 2000, 1000 of 10000", "10000", "", 10000, false, {7000, 2000, 1000}, 0, 4},
      {"6000, 2500, 1500 of 10000", "10000", "", 10002, false, {6000, 2500, 1500}, -2, 2},
      {"the others exactly a third", "0.9000", "ha", 9000, false, {6000, 2000, 1000}, 0, 4},
      {"a single new parcel", "1.0000", "ha", 10000, false, {10000}, 0, 1},
      {"in ares", "123", "a", 12300, false, {12300}, 0, 1},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    // dp is the register area less the rounded reduced area: 12345 - 12348 = -3. A difference
    // proposes 2, or 1 when the register area is to be kept. Without a difference it is 1, or 4
    // when the new parcels other than the largest make up no more than a third: 2000 + 1000 of
    // 9000 is exactly a third and still gives 4.
    const auto r = proponuj_rozliczenie(pow_ew_m2(p.pew, p.uom), p.zred, p.nie_zmieniaj, p.nowe);
    EXPECT_DOUBLE_EQ(r.dp, p.dp);
    EXPECT_EQ(r.corobic, p.corobic);
  }
  EXPECT_EQ(pow_ew_m2("1.2345", "ha"), 12345);
  EXPECT_DOUBLE_EQ(pow_zred_m2("", {5, 50, 12345.4}), 12345.4);
  // The message takes any count, such as 11; reporting only some of the parcels is left to the
  // settlement run.
  EXPECT_EQ(msg_postep_rozliczenia(11, 40), "Rozliczenie użytków (11/40)");
}

}  // namespace
