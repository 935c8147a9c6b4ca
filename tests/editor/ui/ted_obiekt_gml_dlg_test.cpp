// The editor window over a generated county project: what it shows of a parcel, a utility line and
// an object without geometry, and a save made through its commands; what the schema refuses is
// not saved; a project of 2015 files is edited by the 2015 schemas the program ships, and no
// schema at all is said.
#include "editor/ui/ted_obiekt_gml_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>


#include "common/json_attr.h"
#include "editor/ui/otworz_edytor.h"
#include "model/kontrola_gml.h"
#include "model/xsd_schema.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"
#include "common/konwersje.h"
#include "common/ui/ttxt_dlg.h"
#include "editor/ui/twsp_edit_frame.h"
#include "editor/ui/uslugi_edytora.h"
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

// The program's list of the versions takes the plain table's place on "Wersja", and the page's
// count follows what that list changed.
TEST_F(OknoEdytora, TheVersionsPageShowsTheProgramsListAndCountsAfterIt) {
  const int64_t id = p.pierwszy("EGB_DzialkaEwidencyjna");
  const auto o = p.db().retrieve("Obj", id);
  auto kopia = p.db().new_record("ArchObj");
  kopia["Typ"] = (*o)["Typ"];
  kopia["GML_Id"] = (*o)["GML_Id"];
  const int64_t arch = p.db().add("ArchObj", kopia);
  ASSERT_GT(arch, 0);
  uslugi_edytora u;
  QWidget* lista = nullptr;
  std::function<void()> zmieniono;
  int64_t dla = 0;
  u.wersje = [&](QWidget* rodzic, kit::db::store&, int64_t obiekt, std::function<void()> z) {
    dla = obiekt;
    zmieniono = std::move(z);
    return lista = new QWidget(rodzic);
  };
  Ted_obiekt_GML_dlg d(*k, true, id, nullptr, &u);
  ASSERT_NE(lista, nullptr);
  EXPECT_EQ(dla, id);
  EXPECT_TRUE(d.pg_1->widget(4)->isAncestorOf(lista));
  EXPECT_EQ(d.pg_1->badge_count(4), 2);
  ASSERT_TRUE(p.db().remove("ArchObj", arch));  // as the list's "Usuń" does
  zmieniono();
  EXPECT_EQ(d.pg_1->badge_count(4), 1);
}

TEST_F(OknoEdytora, AnObjectWithoutGeometryHasNoGeometryOrLabelsPage) {
  const int64_t id = p.pierwszy("EGB_OsobaFizyczna");
  auto d = okno(id);
  EXPECT_FALSE(d->pg_1->isTabEnabled(1));
  EXPECT_FALSE(d->pg_1->isTabEnabled(2));
  EXPECT_GT(d->vdane->row_count(), 3);
}

TEST_F(OknoEdytora, WhatTheSchemaRefusesIsNotSaved) {
  const int64_t id = p.pierwszy("EGB_DzialkaEwidencyjna");
  const std::string przed = var_txt((*p.db().retrieve("Obj", "id=?", {id}))["Attr"]);
  auto d = okno(id);
  d->wstaw_war("idDzialki", "");
  EXPECT_FALSE(d->zapisz_obiekt(true));
  EXPECT_FALSE(d->ok);
  ASSERT_EQ(ostrzezenia.size(), 1u);
  EXPECT_EQ(ostrzezenia[0], "Brak wymaganego atrybutu \"idDzialki\"!");
  EXPECT_EQ(var_txt((*p.db().retrieve("Obj", "id=?", {id}))["Attr"]), przed);
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), 0);
  // Mended, it is saved.
  d->wstaw_war("idDzialki", "146518_8.0001.77");
  EXPECT_TRUE(d->zapisz_obiekt(true));
}

TEST_F(OknoEdytora, WithoutSchemasTheEditorSaysSoAndSavesNothing) {
  const kit::mem::table bez_schematu;
  kontekst_edycji bez{p.db(), bez_schematu};
  const int64_t id = p.pierwszy("EGB_DzialkaEwidencyjna");
  Ted_obiekt_GML_dlg d(bez, true, id);
  d.ostrzezenie = [this](const QString& t) { ostrzezenia.push_back(t.toStdString()); };
  d.show();
  ASSERT_TRUE(dira::test::czekaj_az([&] { return !ostrzezenia.empty(); }));
  dira::test::zdarzenia_biezace();
  ASSERT_EQ(ostrzezenia.size(), 1u) << "said once the window shows";
  EXPECT_EQ(ostrzezenia[0], msg_brak_schematow);
  EXPECT_FALSE(d.zapisz_obiekt(false));
  EXPECT_EQ(ostrzezenia.size(), 2u);
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), 0);
  // The map's own objects have no schema and need none.
  stan_edytora notatka;
  notatka.o = p.db().new_record("Obj");
  notatka.o["Typ"] = std::string("Moje notatki");
  EXPECT_EQ(brak_schematu(bez, notatka), "");
}

// The county file of the 2015 model: the editor of its project takes the 2015 schemas.
TEST(OknoEdytora2015, AParcelOf2015FilesIsEditedByThe2015Schema) {
  kit::db::store* db = test::projekt_powiatu();
  if (!db) GTEST_SKIP() << "the county file or its import is missing";
  kit::mem::table t2021, t2015;
  wczytaj_all_xsd(t2021, "/nonexistent", std::vector<std::filesystem::path>{std::filesystem::path(DIRA_SOURCE_DIR) / "data/xsd"});
  wczytaj_xsd_2015(t2015, {std::filesystem::path(DIRA_SOURCE_DIR) / "data/xsd"});
  kontekst projekt = session();
  projekt.Database = db;
  projekt.schemat = &kodek_obj::schemat_2015();
  test::sesja_testowa sesja(projekt);
  session().txsd = &t2021;
  session().txsd2015 = &t2015;
  const auto k = kontekst_programu(*db);
  EXPECT_EQ(&k.txsd, &t2015);

  const auto id = db->one_field_value("Obj", "ID", "typ=? order by id", {std::string("EGB_DzialkaEwidencyjna")});
  ASSERT_TRUE(id);
  Ted_obiekt_GML_dlg d(k, true, static_cast<int64_t>(var_float(*id)));
  std::set<std::string> nazwy;
  for (int r = 0; r < d.vdane->row_count(); ++r) nazwy.insert(d.vdane->caption(r).toStdString());
  for (const char* m : {"idDzialki", "powierzchniaEwidencyjna", "JRG2"}) EXPECT_TRUE(nazwy.contains(m)) << m;
  // No member of the 2021 model beside its 2015 one.
  for (const char* m : {"poleEwidencyjne", "dokladnoscReprezentacjiPola", "JRG"}) EXPECT_FALSE(nazwy.contains(m)) << m;
  EXPECT_EQ(brak_schematu(k, d.stan()), "");
  // The links of the 2015 model are links, and its nil elements values: the parcel as read
  // passes the check, so that the editor may save it.
  EXPECT_TRUE(d.stan().klasa.czlonek("JRG2") && d.stan().klasa.czlonek("JRG2")->link);
  std::string komunikaty;
  EXPECT_TRUE(sprawdz_obj_xsd(t2015, zloz_obiekt(k, d.stan()), komunikaty, nullptr)) << komunikaty;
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
