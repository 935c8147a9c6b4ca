// Symbol codes derived from the attributes of objects that arrive without one.

#include "redaction_fixture.h"

namespace dira::test {
namespace {

using Kody = RedakcjaTest;

// One row of the table: an object's type and raw attribute text go in, the symbol code expected
// after a run comes out. The same type can appear under both schemas with different results, so
// gml2021 is part of the input.
struct przypadek {
  const char* nazwa;
  bool gml2021;
  const char* typ;
  // Stored as given, so "" and "{}" are separate cases: no attribute text at all against an empty
  // JSON object.
  const char* attr;
  const char* kod;  // "" = left without a code
};

// Each case stores one object without a code, runs the redaction over the project and reads the
// code back from the row. In the 2015 building cases the status outranks the storey counts: 0
// storeys above and 1 below give EGBB01_01, but adding status 2 gives EGBB03. An empty underground
// count does not count as underground, so that building stays EGBB01.
TEST_F(Kody, CodeFromTheAttributes) {
  const przypadek przypadki[] = {
      {"2021 point, stabilised", true, "EGB_PunktGraniczny", R"({"rodzajStabilizacji":"6"})", "EGPGS"},
      {"2021 point, stabilisation 3", true, "EGB_PunktGraniczny", R"({"rodzajStabilizacji":3})", "EGPGS"},
      {"2021 point, no attribute", true, "EGB_PunktGraniczny", "{}", "EGPGN"},
      {"2021 point, no attributes at all", true, "EGB_PunktGraniczny", "", "EGPGN"},
      {"2015 point, row 1", false, "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"5","bladPolozeniaWzgledemOsnowy":"2","kodStabilizacji":"4"})", "EGBP04_02"},
      {"2015 point, row 2", false, "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"8","bladPolozeniaWzgledemOsnowy":"3","kodStabilizacji":"3"})", "EGBP04_2a"},
      {"2015 point, row 3", false, "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"1","bladPolozeniaWzgledemOsnowy":"1","kodStabilizacji":"2"})", "EGBP04_03"},
      {"2015 point, row 4", false, "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"2","kodStabilizacji":"1"})", "EGBP04_3a"},
      {"2015 point, no row matches", false, "EGB_PunktGraniczny",
       R"({"zrodloDanychZRD":"1","bladPolozeniaWzgledemOsnowy":"3","kodStabilizacji":"3"})", ""},
      {"2015 building, plain", false, "EGB_Budynek", "{}", "EGBB01"},
      {"2015 building, underground only", false, "EGB_Budynek",
       R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"1"})", "EGBB01_01"},
      {"2015 building, underground only but status 2", false, "EGB_Budynek",
       R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"1","statusBudynku":"2"})", "EGBB03"},
      {"2015 building, status 4", false, "EGB_Budynek", R"({"statusBudynku":"4"})", "EGBB02"},
      {"2015 building, empty underground count", false, "EGB_Budynek",
       R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":""})", "EGBB01"},
      {"2015 related object 1", false, "EGB_ObiektTrwaleZwiazanyZBudynkiem",
       R"({"rodzajObiektuZwiazanegoZBudynkiem":"1"})", "EGBT07"},
      {"2015 related object 5", false, "EGB_ObiektTrwaleZwiazanyZBudynkiem",
       R"({"rodzajObiektuZwiazanegoZBudynkiem":"5"})", "EGBP12_01"},
      {"2015 related object 8", false, "EGB_ObiektTrwaleZwiazanyZBudynkiem",
       R"({"rodzajObiektuZwiazanegoZBudynkiem":"8"})", "EGBP15"},
      {"2015 related object 9", false, "EGB_ObiektTrwaleZwiazanyZBudynkiem",
       R"({"rodzajObiektuZwiazanegoZBudynkiem":"9"})", ""},
      {"2015 block 4", false, "EGB_BlokBudynku", R"({"rodzajBloku":"4"})", "EGBN11"},
      {"2015 block 6", false, "EGB_BlokBudynku", R"({"rodzajBloku":"6"})", ""},
      {"2021 building gets no code", true, "EGB_Budynek", "{}", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const int64_t id = dodaj({.typ = p.typ, .g = punkt(1, 1), .attr = p.attr});
    // The schema decides the rule set: EGB_Budynek with "{}" becomes EGBB01 under 2015 and stays
    // without a code under 2021.
    uruchom({.schemat = &kodek_obj::dla(p.gml2021)});
    EXPECT_EQ(kod(id), p.kod);
    // Empties the table so that the next run, which covers the whole project, meets only its own
    // object. The check above is an EXPECT, so this also happens after a mismatch.
    db().execute("delete from Obj");
  }
}

TEST_F(Kody, HiddenAndRedactedObjectsAreCodedButAFilledCodeIsKept) {
  const int64_t ukryty = dodaj({.typ = "EGB_PunktGraniczny", .g = punkt(1, 1), .visible = false});
  // A redakcja of 0 is the state a run leaves on a source object it has handled; coding must not
  // skip it.
  const int64_t zredagowany = dodaj({.typ = "EGB_PunktGraniczny", .g = punkt(1, 1), .redakcja = 0});
  // These attributes alone would give EGPGS, as in the table above, so XYZ can survive only if a
  // filled code is left alone.
  const int64_t z_kodem = dodaj({.typ = "EGB_PunktGraniczny", .kod = "XYZ", .g = punkt(1, 1),
                                 .attr = R"({"rodzajStabilizacji":"6"})"});
  uruchom({.schemat = &kodek_obj::schemat_2021()});
  EXPECT_EQ(kod(ukryty), "EGPGN");
  EXPECT_EQ(kod(zredagowany), "EGPGN");
  EXPECT_EQ(kod(z_kodem), "XYZ");
}

TEST_F(Kody, OneObjectRunCodesOnlyThatObject) {
  const int64_t a = dodaj({.typ = "EGB_PunktGraniczny", .g = punkt(1, 1)});
  const int64_t b = dodaj({.typ = "EGB_PunktGraniczny", .g = punkt(2, 2)});
  // A run over the whole project would give both points EGPGN; the empty code of a shows that
  // ob_id also limits the coding step.
  uruchom({.ob_id = b, .schemat = &kodek_obj::schemat_2021()});
  EXPECT_EQ(kod(a), "");
  EXPECT_EQ(kod(b), "EGPGN");
}

}  // namespace
}  // namespace dira::test
