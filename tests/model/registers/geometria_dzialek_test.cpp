/*
 * Checks how parcel areas and land-use classes are recalculated when a parcel is divided, and how
 * an area is taken from the parcel's polygon. The division tests store a divided parcel of 1 ha
 * and the new parcels cut from it, run the rule and read the rows back from the store. The polygon
 * tests work on a row in memory holding encoded coordinate arrays, with the result written into
 * its Attr text.
 */
#include "model/geometria_dzialek.h"

#include <gtest/gtest.h>

#include <string>

#include "common/json_attr.h"
#include "common/session.h"
#include "kit/db/array_codec.h"
#include "model/registers/projekt_testowy.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

// Reads the row afresh, so it shows what a call has stored. The id must exist and Attr must hold
// text.
std::string attr_of(projekt_testowy& p, int64_t id) {
  return std::get<std::string>((*p.db().retrieve("Obj", id, "attr"))["Attr"]);
}

// An absent member reads as "", which the tests use to show that a class or a mark is not there.
std::string czlon(projekt_testowy& p, int64_t id, const char* name) {
  auto d = kit::json::doc::parse(attr_of(p, id));
  return json_txt(name, &*d);
}

TEST(zaokraglij_txt, two_decimals) {
  EXPECT_EQ(zaokraglij_txt(""), "");
  EXPECT_EQ(zaokraglij_txt("0.8003"), "0.80");
  EXPECT_EQ(zaokraglij_txt("1.2345"), "1.23");
  // Exactly halfway: the result goes down to 0.12, not up to 0.13.
  EXPECT_EQ(zaokraglij_txt("0.125"), "0.12");
}

class podzial : public ::testing::Test {
 protected:
  // The parcel being divided: 1 ha, of which 0.6 is R IIIa and 0.4 is Ls. Expected class areas are
  // what remains of these after subtraction.
  projekt_testowy p;
  int64_t dzielona = 0;
  void SetUp() override {
    dzielona = p.dodaj("EGB_DzialkaEwidencyjna", "DZ0",
                       R"({"idDzialki":"A.1","poleEwidencyjne":"1.0000","OFU_1":"R","OZK_1":"IIIa","powierzchnia_1":"0.6000",)"
                       R"("OFU_2":"Ls","powierzchnia_2":"0.4000"})");
  }
  // The classes text has to begin with a comma or be empty, as it is appended inside the object.
  // Member x is there to show that unrelated members survive.
  int64_t nowa(const char* gml, const char* area, const char* classes) {
    return p.dodaj("EGB_DzialkaEwidencyjna", gml,
                   std::string(R"({"poleEwidencyjne":")") + area + R"(","x":"zostaje")" + classes + "}");
  }
};

// The small parcel, 0.2000, is under a third of 1.0000, so the big one gets the remainder, 0.8000,
// instead of its own 0.8500. Its classes are the divided parcel's less the small one's: R 0.6 -
// 0.1 = 0.5 and Ls 0.4 - 0.1 = 0.3. Its former B and the leftover OFU_3 must both go.
TEST_F(podzial, one_third_rule_with_subtracted_classes) {
  const auto small = nowa("DZ1", "0.2000", R"(,"OFU_1":"R","OZK_1":"IIIa","powierzchnia_1":"0.1000","OFU_2":"Ls","powierzchnia_2":"0.1000")");
  const auto big = nowa("DZ2", "0.8500", R"(,"OFU_1":"B","powierzchnia_1":"0.8500","OFU_3":"old")");
  dz_podzial_1_3(p.k(), static_cast<int>(dzielona), std::to_string(small) + "," + std::to_string(big), true);
  EXPECT_EQ(czlon(p, big, "poleEwidencyjne"), "0.8000");
  EXPECT_EQ(czlon(p, big, "OFU_1"), "R");
  EXPECT_EQ(czlon(p, big, "OZK_1"), "IIIa");
  EXPECT_EQ(czlon(p, big, "powierzchnia_1"), "0.5000");
  EXPECT_EQ(czlon(p, big, "OFU_2"), "Ls");
  EXPECT_EQ(czlon(p, big, "powierzchnia_2"), "0.3000");
  EXPECT_EQ(czlon(p, big, "powierzchnia#uom_2"), "ha");
  EXPECT_EQ(czlon(p, big, "OFU_3"), "");
  EXPECT_EQ(czlon(p, big, "x"), "zostaje");
  // The divided parcel is marked once the rule has been applied.
  EXPECT_EQ(czlon(p, dzielona, "podzial"), "1/3");
}

// The smaller parcel has 0.4000, more than a third of 1.0000, so both areas stay and no mark is
// set. An id without a row is passed over; in the second call that leaves one parcel, too few for
// the rule.
TEST_F(podzial, rule_not_applied_above_a_third) {
  const auto a = nowa("DZ1", "0.6000", "");
  const auto b = nowa("DZ2", "0.4000", "");
  dz_podzial_1_3(p.k(), static_cast<int>(dzielona), std::to_string(a) + "," + std::to_string(b) + ",999999", false);
  EXPECT_EQ(czlon(p, a, "poleEwidencyjne"), "0.6000");
  EXPECT_EQ(czlon(p, dzielona, "podzial"), "");
  dz_podzial_1_3(p.k(), static_cast<int>(dzielona), std::to_string(a) + ",999999", false);  // one parcel only
  EXPECT_EQ(czlon(p, dzielona, "podzial"), "");
}

TEST_F(podzial, small_correction_is_spread_not_rounded_away) {
  const auto big = nowa("DZ2", "0.8003", "");
  auto d = *kit::json::doc::parse(R"({"poleEwidencyjne":"0.8003","OFU_1":"x"})");
  auto divided = *kit::json::doc::parse(R"({"dokladnoscReprezentacjiPola":"1"})");
  const auto small = nowa("DZ1", "0.2000", R"(,"OFU_1":"R","OZK_1":"IIIa","powierzchnia_1":"0.1000","OFU_2":"Ls","powierzchnia_2":"0.1000")");
  // The 1 is the position in the list of the parcel being worked out, and the result goes into d.
  // Subtraction leaves 0.5 + 0.3 = 0.8 against an area of 0.8003, so the classes are scaled: 0.5
  // becomes 0.50019, written 0.5002, and 0.3 becomes 0.30011, written 0.3001.
  klu_po_podziale(p.k(), static_cast<int>(dzielona), &divided, true, {static_cast<int>(small), static_cast<int>(big)}, 1, d);
  EXPECT_EQ(json_txt("powierzchnia_1", &d), "0.5002");
  EXPECT_EQ(json_txt("powierzchnia_2", &d), "0.3001");
  // A class that falls to 0 disappears and the numbering closes up.
  auto d2 = *kit::json::doc::parse(R"({"poleEwidencyjne":"0.4000"})");
  const auto all_r = nowa("DZ3", "0.6000", R"(,"OFU_1":"R","OZK_1":"IIIa","powierzchnia_1":"0.6000")");
  // R falls to 0.6 - 0.6 = 0, so Ls moves up to number 1. The area comes from d2, not from the
  // 0.8003 stored for the parcel.
  klu_po_podziale(p.k(), static_cast<int>(dzielona), &divided, true, {static_cast<int>(all_r), static_cast<int>(big)}, 1, d2);
  EXPECT_EQ(json_txt("OFU_1", &d2), "Ls");
  EXPECT_EQ(json_txt("powierzchnia_1", &d2), "0.4000");
  EXPECT_EQ(json_txt("OFU_2", &d2), "");
  // Precision "2": two decimals.
  auto d3 = *kit::json::doc::parse(R"({"poleEwidencyjne":"0.80"})");
  auto divided2 = *kit::json::doc::parse(R"({"dokladnoscReprezentacjiPola":"2"})");
  klu_po_podziale(p.k(), static_cast<int>(dzielona), &divided2, true, {static_cast<int>(small), static_cast<int>(big)}, 1, d3);
  EXPECT_EQ(json_txt("powierzchnia_1", &d3), "0.50");
}

TEST(dz_pow_z_geometrii, a_ring_inside_another_is_a_hole_however_it_is_wound) {
  projekt_testowy p;
  // 100 x 100 m (1 ha); a 10 x 10 m ring inside it; a second 10 x 10 m ring beside it.
  const std::vector<double> zewn_x = {0, 100, 100, 0, 0}, zewn_y = {0, 0, 100, 100, 0};
  // The same square twice, its corners listed in opposite directions, so that the winding is the
  // sole difference between the two hole cases.
  const std::vector<double> zgodny_x = {40, 50, 50, 40, 40}, zgodny_y = {40, 40, 50, 50, 40};
  const std::vector<double> przeciwny_x = {40, 40, 50, 50, 40}, przeciwny_y = {40, 50, 50, 40, 40};
  const std::vector<double> obok_x = {200, 210, 210, 200, 200}, obok_y = {0, 0, 10, 10, 0};
  // Joins the rings into one pair of arrays: code 1 after the first marker, 9 after later ones,
  // with every vertex shifted to grid size.
  const auto pierscienie = [](std::initializer_list<std::pair<const std::vector<double>*, const std::vector<double>*>> r) {
    std::vector<double> x = {1e20, 1}, y = {1e20, 1};
    bool pierwszy = true;
    for (const auto& [px, py] : r) {
      if (!pierwszy) {
        x.insert(x.end(), {1e20, 9});
        y.insert(y.end(), {1e20, 9});
      }
      pierwszy = false;
      for (double v : *px) x.push_back(5'000'000 + v);
      for (double v : *py) y.push_back(6'500'000 + v);
    }
    return std::pair{x, y};
  };
  // In square metres: 10000 - 100 = 9900 with the hole, whichever way it is wound, and 10000 + 100
  // = 10100 with the separate ring.
  const struct {
    const char* nazwa;
    std::pair<std::vector<double>, std::vector<double>> g;
    const char* pole;
  } cases[] = {
      {"hole wound like the outer ring", pierscienie({{&zewn_x, &zewn_y}, {&zgodny_x, &zgodny_y}}), "0.9900"},
      {"hole wound against it", pierscienie({{&zewn_x, &zewn_y}, {&przeciwny_x, &przeciwny_y}}), "0.9900"},
      {"a second outer ring", pierscienie({{&zewn_x, &zewn_y}, {&obok_x, &obok_y}}), "1.0100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    auto r = p.db().new_record("Obj");
    r["X"] = kit::db::encode(c.g.first);
    r["Y"] = kit::db::encode(c.g.second);
    r["Attr"] = std::string("{}");
    dz_pow_z_geometrii(kodek_obj::schemat_2021(), r, "", "");
    auto d = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
    EXPECT_EQ(json_txt("poleEwidencyjne", &*d), c.pole);
  }
}

TEST(dz_pow_z_geometrii, area_from_the_polygon) {
  projekt_testowy p;
  auto r = p.db().new_record("Obj");
  // A 100 m x 123.45 m rectangle (12,345 m2), closed ring; northing first.
  const std::vector<double> x = {1e20, 1, 5000000, 5000100, 5000100, 5000000, 5000000};
  const std::vector<double> y = {1e20, 1, 6500000, 6500000, 6500123.45, 6500123.45, 6500000};
  r["X"] = kit::db::encode(x);
  r["Y"] = kit::db::encode(y);
  r["Attr"] = std::string(R"({"idDzialki":"A.1"})");
  // With "a" the area is held to whole ares but still written in hectares: 12345 m2 is 123.45 a,
  // hence 1.23 and precision 2.
  dz_pow_z_geometrii(kodek_obj::schemat_2021(), r, "a", "");
  auto d = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
  EXPECT_EQ(json_txt("poleEwidencyjne", &*d), "1.23");
  EXPECT_EQ(json_txt("dokladnoscReprezentacjiPola", &*d), "2");
  // The second call starts from the polygon again: the digits lost in 1.23 return as 1.2345, and
  // the precision goes back to 1.
  dz_pow_z_geometrii(kodek_obj::schemat_2021(), r, "", "");
  d = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
  EXPECT_EQ(json_txt("poleEwidencyjne", &*d), "1.2345");
  EXPECT_EQ(json_txt("dokladnoscReprezentacjiPola", &*d), "1");

  r["Links"] = std::string(R"({"a":["1"],"punktGranicyDzialki":["P1"]})");
  // Removes the member with its whole list; a name that is not there leaves the text as it is.
  ob_usun_link(r, "punktGranicyDzialki");
  EXPECT_EQ(std::get<std::string>(r["Links"]), R"({"a":["1"]})");
  ob_usun_link(r, "brak");
  EXPECT_EQ(std::get<std::string>(r["Links"]), R"({"a":["1"]})");
}

}  // namespace
