// The reports of the panel "Budynki i lokale": the variables of a building that are the
// report's own (its vertices without the layout markers, the kind by KŚT as a number whatever
// form it is stored in, the offered file name) and the program's template over two buildings of
// the county file, a page each with the building's id and its parcels' identifiers.
#include <gtest/gtest.h>

#include "common/katalogi.h"
#include "kit/report/template.h"
#include "registers/budynki_panel.h"
#include "registers/budynki_szablon.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;

TEST(RaportBudynku, VerticesLeaveOutTheMarkersAndTheKindIsANumberInEitherForm) {
  const double m = 1e20;
  const std::vector<double> x{m, 5, 100.004, 101.5, m, 9, 102.125};
  const std::vector<double> y{m, 5, 200, 201.255, m, 9, 202};
  EXPECT_EQ(geometria_budynku(x, y), "100.00 200.00\r\n101.50 201.26\r\n102.13 202.00");
  EXPECT_EQ(geometria_budynku(std::vector<double>{m, 5}, std::vector<double>{m, 5}), "");

  struct przypadek {
    const char* fuz;
    const char* id;
  };
  // A KŚT letter once ended the report; it counts by its code as the digit form prints it.
  for (const auto& c : {przypadek{"110", "110"}, przypadek{" 102 ", "102"}, przypadek{"m", "110"},
                        przypadek{"b", "105"}, przypadek{"", ""}, przypadek{"1a", ""}, przypadek{"x", ""}}) {
    SCOPED_TRACE(c.fuz);
    EXPECT_EQ(fuz_id(c.fuz), c.id);
  }
  EXPECT_EQ(nazwa_raportu_budynkow({"141201_1.0001.105_BUD"}), "raport_bud_141201_1_0001_105_BUD");
  EXPECT_EQ(nazwa_raportu_budynkow({"a", "b"}), "raport_bud");
  // A sheet's file is named after its building or premises, not the generic name alone.
  EXPECT_EQ(nazwa_pliku_karty("141201_1.0001.105_BUD"), "Informacja_z_EGiB_141201_1_0001_105_BUD");
  EXPECT_EQ(nazwa_pliku_karty("141201_1.0001.105_BUD.3_LOK"), "Informacja_z_EGiB_141201_1_0001_105_BUD_3_LOK");
  EXPECT_EQ(nazwa_pliku_karty(""), "Informacja_z_EGiB");
}

TEST(RaportBudynku, TheProgramsTemplatePrintsAPagePerBuilding) {
  test::projekt_gml p({test::powiat()});
  kit::mem::table tbud;
  ASSERT_TRUE(zaladuj_budynki_panelu(p.k(), tbud));
  ASSERT_GE(tbud.record_count(), 2);
  std::vector<int64_t> ids;
  std::vector<std::string> idb;
  for (tbud.last(); !tbud.bof() && ids.size() < 2; tbud.prior()) {
    ids.push_back(tbud.as_int("id"));
    idb.push_back(tbud.as_text("idb"));
  }
  auto t = kit::report::report_template::load(szablon_wykazu_budynku(std::string(DIRA_SOURCE_DIR) + "/data"));
  ASSERT_TRUE(t) << t.error().text;
  opcje_raportu_budynku o{.opcja = [](std::string_view n) { return n == "sporzadzajacy" ? "Jan" : ""; }, .data = "19.12.2026"};
  kit::report::prepared_document doc;
  ASSERT_TRUE(przygotuj_raport_budynkow(p.k(), ids, *t, o, doc));
  ASSERT_EQ(doc.page_count(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(idb[i]);
    QStringList teksty;
    for (const auto& it : doc.page(i)->items) teksty << it.text;
    EXPECT_TRUE(teksty.contains(QString::fromStdString(idb[i]))) << "the building's own page, in the order given";
    EXPECT_TRUE(teksty.contains("Jedn. ew., identyfikator: " + QString::fromStdString(idb[i].substr(0, 8))));
  }
}

}  // namespace
