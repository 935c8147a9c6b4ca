// The program's template of "WZDE dla budynków" over the records of the county's later state:
// a page per building with both states, the project's options and the date.
#include <gtest/gtest.h>

#include "kit/report/template.h"
#include "registers/budynki_wzde.h"
#include "tests/registers/wzde_budynkow_projekt.h"

namespace {

using namespace dira;

class WzdeBudynkow : public test::wzde_budynkow_projekt {};

TEST_F(WzdeBudynkow, TheReportPrintsAPagePerBuildingWithBothStates) {
  const auto r = rekordy_wzde_budynkow(p.k(), {}, {});
  kit::mem::table t;
  wypelnij_wzde_budynkow(t, r);
  auto tpl = kit::report::report_template::load(szablon_wzde_budynkow(std::string(DIRA_SOURCE_DIR) + "/data"));
  ASSERT_TRUE(tpl);
  EXPECT_NE(tpl->description.indexOf("ui=2"), -1) << "the panel runs it as the WZDE report";
  opcje_raportu_budynku o{.opcja = [](std::string_view n) { return n == "sporzadzajacy" ? "J. Kowalski" : ""; },
                          .data = "19.12.2026"};
  kit::report::prepared_document doc;
  ASSERT_TRUE(przygotuj_wzde_budynkow(p.k(), t, *tpl, o, true, doc));
  EXPECT_EQ(doc.page_count(), 8);
  const QString tekst = doc.texts().join("\n");
  for (const char* s : {"WYKAZ ZMIAN DANYCH EWIDENCYJNYCH BUDYNKU", "Sporządził: J. Kowalski", "Data: 19.12.2026",
                        "Gmina: Leszno", "Jedn. ew., identyfikator: 143204_2", "144", "151", "ŚRODKOWA 3; Zaborów",
                        "5792274.91 7478579.90"})
    EXPECT_TRUE(tekst.contains(QString::fromUtf8(s))) << s;
}

}  // namespace
