// The run as a whole: object filter, map index, repeated runs and the stages of each schema.

#include "redaction_fixture.h"

#include "model/wiersze_redakcji.h"

namespace dira::test {
namespace {

using Przebieg = RedakcjaTest;

const geometria kwadrat = obszar({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});

TEST_F(Przebieg, OneObjectOrTheWholeProject) {
  const int64_t a = dodaj({.kod = "OTBB", .g = kwadrat});
  const int64_t b = dodaj({.kod = "OTBB", .g = kwadrat});
  const int64_t oznaczony = dodaj({.kod = "OTBB", .g = kwadrat, .redakcja = 0});
  auto w = uruchom({.ob_id = b, .schemat = &kodek_obj::schemat_2021()});
  EXPECT_EQ(w.dodane, 1);
  ASSERT_EQ(red().size(), 1u);
  EXPECT_EQ(red()[0].redakcja, b);
  EXPECT_FALSE(redakcja_zrodla(a));
  EXPECT_EQ(uruchom({.ob_id = oznaczony, .schemat = &kodek_obj::schemat_2021()}).dodane, 0);
  EXPECT_EQ(uruchom({.schemat = &kodek_obj::schemat_2021()}).dodane, 1);  // a, the last one left
  EXPECT_EQ(redakcja_zrodla(a), 0);
}

TEST_F(Przebieg, MapIndexStampedOnNewObjectsOnly) {
  struct przypadek {
    const char* nazwa;
    int dodi;
    std::optional<int64_t> dira;
  };
  for (const auto& p : {przypadek{"atlas map 5", 5, 5}, przypadek{"main map", 0, std::nullopt}}) {
    SCOPED_TRACE(p.nazwa);
    dodaj({.kod = "OTBB", .g = kwadrat});
    dodaj({.kod = "SUSM06", .g = punkt(1, 1)});
    dodaj({.kod = "SUSM06", .g = linia({{0, 0}, {3, 3}})});
    uruchom({.dodi = p.dodi, .schemat = &kodek_obj::schemat_2021()});
    const auto r = red();
    ASSERT_EQ(r.size(), 3u);
    for (const auto& s : r) EXPECT_EQ(s.dira, p.dira);
    db().execute("delete from Obj");
  }
}

TEST_F(Przebieg, SecondRunDrawsNothingTwiceAndTheMarksSayWhatWasDrawn) {
  // With and without a symbol for the centre points' code (symbol placement draws at them).
  for (const bool z_symbolem : {false, true}) {
    SCOPED_TRACE(z_symbolem);
    const int64_t slup = dodaj({.kod = "SUSM06", .g = linia({{0, 0}, {3, 3}})});
    const int64_t budynek = dodaj({.kod = "BUBS04", .g = kwadrat});
    const int64_t pomijany = dodaj({.kod = "XXXX", .g = kwadrat});  // nothing draws for it
    ustawienia_redakcji u;
    if (z_symbolem) u.definicje_symboli = [] { return std::string("BUBS04\r\nLINESTRING(0 0,1 0)\r\n\r\n"); };
    const auto pierwszy = uruchom(u);
    EXPECT_EQ(pierwszy.dodane, static_cast<int64_t>(red().size()));
    EXPECT_EQ(red().size(), z_symbolem ? 4u : 3u);  // two vertex points, a centre point (and its symbol)
    EXPECT_EQ(uruchom(u).dodane, 0);
    EXPECT_EQ(red().size(), z_symbolem ? 4u : 3u);
    // The redacted objects are marked; each redaction object names the object it was drawn for.
    for (int64_t z : {slup, budynek}) EXPECT_EQ(redakcja_zrodla(z), 0) << z;
    EXPECT_FALSE(redakcja_zrodla(pomijany));
    for (const auto& r : red()) {
      ASSERT_TRUE(r.redakcja) << r.typ;
      EXPECT_TRUE(*r.redakcja == slup || *r.redakcja == budynek) << r.typ;
    }
    EXPECT_EQ(red("typ='RED_SUSM06'").size(), 2u);
    db().execute("delete from Obj");
  }
}

TEST_F(Przebieg, StagesOfEachSchema) {
  struct przypadek {
    const char* nazwa;
    bool gml2021;
    size_t rysunkow;  // drawings of the 2021-only stages
    const char* kod_budynku;
  };
  for (const auto& p : {przypadek{"2015", false, 0, "EGBB01"}, przypadek{"2021", true, 3 + 2 + 1, ""}}) {
    SCOPED_TRACE(p.nazwa);
    dodaj({.kod = "OTBB", .g = kwadrat});
    dodaj({.kod = "EGBS", .g = kwadrat, .attr = R"({"pos_1":"0 0.5","pos_2":"10 0.5"})"});
    dodaj({.kod = "OTRU", .g = obszar({{0, 500}, {20, 500}, {20, 504}, {0, 504}, {0, 500}}),
           .attr = R"({"pos_1":"0 500","pos_2":"20 500"})"});
    dodaj({.kod = "SUEPN", .g = linia({{0, 0}, {30, 0}})});
    dodaj({.kod = "OTDA", .g = linia({{0, 0}, {30, 0}})});
    const int64_t budynek = dodaj({.typ = "EGB_Budynek", .g = kwadrat});
    uruchom({.schemat = &kodek_obj::dla(p.gml2021)});
    EXPECT_EQ(red("typ in ('RED_OTBB','RED_EGBS','RED_OTRU')").size() + red("typ='RED_SUEPN'").size() +
                  red("typ='RED_OTDA'").size(),
              p.rysunkow);
    EXPECT_EQ(kod(budynek), p.kod_budynku);
    db().execute("delete from Obj");
  }
}

TEST_F(Przebieg, CodeToRedactLimitsOnlySymbolPlacement) {
  const int64_t pkt = dodaj({.typ = "EGB_PunktGraniczny", .g = punkt(1, 1)});
  dodaj({.kod = "OTBB", .g = kwadrat});
  dodaj({.kod = "SUSM06", .g = linia({{0, 0}, {3, 3}})});
  ustawienia_redakcji u;
  u.schemat = &kodek_obj::schemat_2021();
  u.kod_do_redakcji = "EGPGS";
  uruchom(u);
  EXPECT_EQ(kod(pkt), "EGPGN");
  EXPECT_EQ(red("typ='RED_OTBB'").size(), 1u);
  EXPECT_EQ(red("typ='RED_SUSM06'").size(), 2u);
}

// What a run writes for an object is what the one rule calls a redaction row (its class "RED_"
// and the symbol code), and nothing else of the project is.
TEST_F(Przebieg, TheRowsARunWritesAreTheRedactionRowsOfTheOneRule) {
  dodaj({.kod = "OTBB", .g = kwadrat});
  dodaj({.kod = "SUSM06", .g = linia({{0, 0}, {3, 3}})});
  dodaj({.typ = "OT_Redakcyjny", .kod = "XXXX", .g = kwadrat});
  const auto w = uruchom({.schemat = &kodek_obj::schemat_2021()});
  ASSERT_GT(w.dodane, 0);
  int redakcji = 0;
  for (const auto& r : red("1=1")) {
    SCOPED_TRACE(r.typ);
    const bool narysowany = r.redakcja.has_value() && r.typ != "Etykieta" && r.typ != "Odnosnik" && r.redakcja != 0;
    EXPECT_EQ(wiersz_redakcji(r.typ), narysowany);
    redakcji += narysowany;
  }
  EXPECT_EQ(redakcji, w.dodane);
}

}  // namespace
}  // namespace dira::test
