// The editor window over a generated county project: what it shows of a parcel, a utility line and
// an object without geometry, and a save made through its commands.
#include "editor/ui/ted_obiekt_gml_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "editor/ui/ttxt_dlg.h"
#include "editor/ui/twsp_edit_frame.h"
#include "editor_fixture.h"
#include "kit/json/doc.h"
#include "kit/ui/page_control.h"
#include "kit/ui/property_grid.h"

namespace dira {
namespace {

class OknoEdytora : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
    k.emplace(p.kontekst());
  }
  /// The dialog with its message boxes recorded instead of shown.
  std::unique_ptr<Ted_obiekt_GML_dlg> okno(int64_t id) {
    auto d = std::make_unique<Ted_obiekt_GML_dlg>(*k, true, id);
    d->ostrzezenie = [this](const QString& t) { ostrzezenia.push_back(t.toStdString()); };
    d->pytanie = [](const QString&) { return true; };
    return d;
  }
  static int wiersz(kit::ui::property_grid& g, const char* nazwa) {
    for (int r = 0; r < g.row_count(); ++r)
      if (g.caption(r) == QLatin1String(nazwa)) return r;
    return -1;
  }
  test::projekt_edycji p;
  std::optional<kontekst_edycji> k;
  std::vector<std::string> ostrzezenia;
};

TEST_F(OknoEdytora, ParcelShowsItsMembersGeometryAndCounts) {
  const int64_t id = p.pierwszy("EGB_DzialkaEwidencyjna");
  auto d = okno(id);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Edycja obiektu GML - EGB_DzialkaEwidencyjna"));
  auto& g = *d->vdane;
  ASSERT_EQ(g.row_count(), static_cast<int>(d->stan().wiersze.size()));
  std::vector<std::string> kolejnosc;
  for (int r = 0; r < g.row_count(); ++r)
    if (kolejnosc.empty() || kolejnosc.back() != g.caption(r).toStdString()) kolejnosc.push_back(g.caption(r).toStdString());
  EXPECT_EQ(kolejnosc, test::kolejnosc_ze_schematu(test::shared_data("datafolder/xsd/egib.xsd"), "EGB_DzialkaEwidencyjna"));
  EXPECT_TRUE(g.bold(wiersz(g, "idDzialki")));
  EXPECT_FALSE(g.bold(wiersz(g, "numerKW")));
  EXPECT_EQ(g.tag(wiersz(g, "JRG2")), 1);
  EXPECT_EQ(g.kind(wiersz(g, "dokladnoscReprezentacjiPola")).type, kit::ui::editor_type::image_combo);
  EXPECT_EQ(g.display_text(wiersz(g, "poleEwidencyjne")).count(QLatin1Char('.')), 1);

  EXPECT_TRUE(d->pg_1->isTabEnabled(1));
  EXPECT_TRUE(d->pg_1->isTabEnabled(2));
  EXPECT_EQ(d->pg_1->badge_count(3), d->lista_walidacji->count());
  EXPECT_EQ(d->pg_1->badge_count(4), 1);  // no archived version yet: the current one
  EXPECT_TRUE(d->fwsp->opis().startsWith(QStringLiteral("Pow. mat.: ")));

  // The area precision "2" shows areas with two decimals at once.
  d->wstaw_war("dokladnoscReprezentacjiPola", "2");
  EXPECT_EQ(g.kind(wiersz(g, "poleEwidencyjne")).decimals, 2);

  // A required member's row stays.
  g.set_focused_row(wiersz(g, "idDzialki"));
  EXPECT_FALSE(d->usun_wiersz(true));
  ASSERT_EQ(ostrzezenia.size(), 1u);
  EXPECT_EQ(ostrzezenia[0], "Atrybut \"idDzialki\" jest atrybutem wymaganym!");
}

TEST_F(OknoEdytora, ARowAddedAndSavedAsANewVersion) {
  const int64_t id = p.pierwszy("GES_PrzewodElektroenergetyczny");
  auto d = okno(id);
  auto& g = *d->vdane;
  const int status = wiersz(g, "status");
  ASSERT_GE(status, 0);
  EXPECT_EQ(g.kind(status).type, kit::ui::editor_type::image_combo);
  EXPECT_FALSE(g.kind(status).items.empty());  // the code list of the schema

  d->dodaj_wiersz("rzednaObiektu");
  const int dodany = wiersz(g, "rzednaObiektu") + 1;
  EXPECT_EQ(g.caption(dodany), QStringLiteral("rzednaObiektu"));
  EXPECT_EQ(g.focused_row(), dodany);

  d->wstaw_war("informacjaDodatkowa", "nowa uwaga");
  std::optional<wynik_zapisu> zapisany;
  d->po_zapisie = [&](const wynik_zapisu& w) { zapisany = w; };
  ASSERT_TRUE(d->zapisz_obiekt(true));
  EXPECT_TRUE(d->ok);
  ASSERT_TRUE(zapisany);
  EXPECT_EQ(zapisany->id, id);
  const auto r = p.db().retrieve("Obj", "id=?", {id});
  auto a = kit::json::doc::parse(var_txt((*r)["Attr"]));
  EXPECT_EQ(json_txt("informacjaDodatkowa", &*a), "nowa uwaga");
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), 1);
}

TEST_F(OknoEdytora, AnObjectWithoutGeometryHasNoGeometryOrLabelsPage) {
  const int64_t id = p.pierwszy("EGB_OsobaFizyczna");
  auto d = okno(id);
  EXPECT_FALSE(d->pg_1->isTabEnabled(1));
  EXPECT_FALSE(d->pg_1->isTabEnabled(2));
  EXPECT_GT(d->vdane->row_count(), 3);
}

TEST(OknoEtykiety, HeightWithADecimalCommaAndPosition) {
  Ttxt_dlg d;
  etykieta_edycji e;
  e.align = 7;
  e.size = 25;
  e.etykieta = "12/3";
  d.ustaw(e);
  EXPECT_EQ(d.cx_size->currentText(), QStringLiteral("2.5"));
  d.cx_size->setEditText(QStringLiteral("1,8"));
  const auto r = d.odczytaj(e);
  EXPECT_EQ(r.size, 18);
  EXPECT_EQ(r.align, 7);
  EXPECT_EQ(r.etykieta, "12/3");
}

}  // namespace
}  // namespace dira
