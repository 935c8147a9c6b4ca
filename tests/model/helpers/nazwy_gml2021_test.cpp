/*
 * Checks the translation of element names to the 2021 GML schema, which a flag turns on, and of
 * point codes to two other code sets. The tests walk tables of cases and name the current input
 * with SCOPED_TRACE, so a failure shows which row broke.
 */
#include "model/nazwy_gml2021.h"

#include <gtest/gtest.h>


namespace {

using namespace dira;

TEST(nazwy_gml2021, off_leaves_every_name) {
  for (const char* name : {"RCW_Transakcja", "powierzchniaEwidencyjna#uom", "idDzialki", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nazwa_gml2021(name, false), name);
  }
}

TEST(nazwy_gml2021, on_maps_exact_names_only) {
  struct row {
    const char* in;
    const char* out;
  };
  // The pair nrlokalu and nrLokalu pins case-sensitive matching: the first stays as it is, the
  // second becomes numerLokalu.
  const row rows[] = {
      {"powierzchniaEwidencyjna#uom", "poleEwidencyjne#uom"},
      {"powierzchniaEwidencyjna", "poleEwidencyjne"},
      {"idDzialki", "idDzialki"},
      {"nrlokalu", "nrlokalu"},
      {"nrLokalu", "numerLokalu"},
      {"operatTechniczny", "operatTechniczny1"},
      {"operatTechniczny1", "operatTechniczny1"},  // no chains
      {"RCW_OpisDzialki", "RCN_Dzialka"},
      {"BT_Dokument", "RCN_Dokument"},
      {"kodStabilizacji_dot", "rodzajStabilizacji_dot"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(nazwa_gml2021(r.in, true), r.out);
  }
}

TEST(nazwy_gml2021, follows_the_projects_schema_generation) {
  EXPECT_EQ(nazwa_gml2021("RCW_Transakcja", true), "RCN_Transakcja");
  EXPECT_EQ(nazwa_gml2021("RCW_Transakcja", false), "RCW_Transakcja");
}

TEST(nazwy_gml2021, point_codes) {
  struct row {
    const char* in;
    const char* spd;
    const char* isd;
  };
  // Code 7 has a value for spd but an empty one for isd, and 10 gives two empty texts rather than
  // the result of 1.
  const row rows[] = {
      {"1", "1", "1"}, {"2", "2", "1"}, {"3", "1", "2"}, {"6", "1", "2"}, {"7", "2", ""},
      {"8", "2", ""},  {"9", "1", ""},  {"0", "", ""},   {"10", "", ""},  {"x", "", ""}, {"", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(zrd_na_spd(r.in), r.spd);
    EXPECT_EQ(bpo_na_isd(r.in), r.isd);
  }
}

}  // namespace
