// "Porównanie danych" over the county project (A, with its main map) and a copy with known
// edits (B): the list grouped by kind and closed after a comparison, the rows the report walks,
// the find box, B's own map, a row shown on both maps and a click on B's map finding its row,
// B's object added to A, B's file as it was after the window closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QMessageBox>
#include <QTimer>
#include <set>
#include <tuple>

#include "common/konwersje.h"
#include "exchange/raport_porownania.h"
#include "exchange/ui/mapa_powiatu.h"
#include "exchange/ui/porownanie_dlg.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/tgis_frame.h"
#include "support/czekanie.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;
namespace gis = kit::gis;

int64_t pierwszy(kit::db::store& s, const std::string& typ) {
  const auto t = s.execute_list("select min(ID) from Obj where Typ=? and GML_Id<>''", {typ});
  return t && !t->rows.empty() ? var_int(t->rows[0][0]) : -1;
}

std::vector<std::string> klucze(const std::vector<const roznica_obiektu*>& w) {
  std::vector<std::string> k;
  for (const auto* r : w) k.push_back(r->gml_id);
  return k;
}

gis::vector_layer* warstwa(gis::map& m, const char* nazwa) { return dynamic_cast<gis::vector_layer*>(m.get(QString::fromUtf8(nazwa))); }

TEST(Tdiffgml_dlg, ListsTheOtherStatesEditsByKindShowsThemOnBothMapsAndLeavesItsFile) {
  test::mapa_powiatu m;
  if (!m.db) GTEST_SKIP() << "no county file";
  test::sesja_projektu s(m.db.get(), false);
  kit::db::store& a = *m.db;
  const int64_t dzialka = pierwszy(a, "EGB_DzialkaEwidencyjna");
  const int64_t budynek = pierwszy(a, "EGB_Budynek");
  const auto dz_klucz = kit::to_text(a.execute_list("select jsonget(Attr,'lokalnyId') from Obj where ID=?", {dzialka})->rows[0][0]);
  const fs::path plik_b = m.dir / "stan B.kk5";
  ASSERT_TRUE(a.execute("vacuum into '" + plik_b.string() + "'"));
  int64_t nowy = 0;
  {
    auto b = kit::db::store::open(plik_b, model_projektu());
    ASSERT_TRUE(b.has_value());
    ASSERT_TRUE((*b)->execute("delete from Obj where ID=?", {dzialka}));
    // A copy of a building, its shape included, under another key.
    ASSERT_TRUE((*b)->execute("create temp table kopia as select * from Obj where ID=?", {budynek}));
    ASSERT_TRUE((*b)->execute("update kopia set ID=(select max(ID)+1 from Obj), GML_Id=GML_Id||'x', "
                              "Attr=json_set(Attr,'$.lokalnyId','nowy-1')"));
    ASSERT_TRUE((*b)->execute("insert into Obj select * from kopia"));
    nowy = (*b)->db().last_insert_id();
  }
  const std::string przed = test::read_file(plik_b);

  auto* w = new Tdiffgml_dlg({[&] { return m.db.get(); }, [&] { return static_cast<usluga_mapy*>(m.mapa.get()); },
                              (m.dir / "p.kk5").string()});
  EXPECT_EQ(w->plik_akt, "p");
  w->file2 = plik_b.string();
  w->plik->setText("stan B.kk5");
  w->porownaj_dane(false);
  EXPECT_EQ(w->plik_dod, "stan B");
  ASSERT_EQ(w->tt.size(), 2u);

  // Two groups, closed: the report walks no row until they are opened.
  auto* model = static_cast<QStandardItemModel*>(w->lista->model());
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->item(0)->text(), "Obiekty występujące w projekcie A, których brak w B (1)");
  EXPECT_EQ(model->item(1)->text(), "Obiekty występujące w projekcie B, których brak w A (1)");
  EXPECT_TRUE(w->sort_order().empty());
  w->lista->expandAll();
  EXPECT_EQ(klucze(w->sort_order()), (std::vector<std::string>{dz_klucz, "nowy-1"}));
  w->lista->collapse(model->index(0, 0));
  EXPECT_EQ(klucze(w->sort_order()), (std::vector<std::string>{"nowy-1"}));
  const auto doc = raport_porownania(w->sort_order(), w->plik_akt, w->plik_dod);
  const QStringList teksty = doc.texts();
  EXPECT_TRUE(teksty.contains("baza2: stan B"));
  EXPECT_TRUE(teksty.contains("nowy-1"));
  EXPECT_FALSE(teksty.contains(QString::fromStdString(dz_klucz)));

  // The find box keeps the rows holding its text, 300 ms after the last key; open groups stay open.
  w->szukaj->setText("nowy");
  EXPECT_EQ(model->rowCount(), 2) << "not before the pause";
  ASSERT_TRUE(test::czekaj_az([&] { return model->rowCount() == 1; }));
  EXPECT_EQ(klucze(w->sort_order()), (std::vector<std::string>{"nowy-1"}));
  w->szukaj->clear();
  ASSERT_TRUE(test::czekaj_az([&] { return model->rowCount() == 2; }));

  // B's map holds B's parcels and its new building.
  w->gis->stop_render();
  auto* dz_b = warstwa(w->gis->scene(), "EGB_DzialkaEwidencyjna");
  ASSERT_NE(dz_b, nullptr);
  EXPECT_EQ(dz_b->find_first({.where = "id_obj=" + std::to_string(dzialka)}), nullptr);
  ASSERT_NE(warstwa(w->gis->scene(), "EGB_Budynek"), nullptr);
  EXPECT_NE(warstwa(w->gis->scene(), "EGB_Budynek")->find_first({.where = "id_obj=" + std::to_string(nowy)}), nullptr);

  // A's row on the main map: its parcel selected alone.
  w->lista->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
  ASSERT_NE(w->biezacy(), nullptr);
  EXPECT_EQ(w->biezacy()->gml_id, dz_klucz);
  w->pokaz_na_mapach();
  m.mapa->zatrzymaj_rysowanie();
  auto* dz_a = warstwa(m.mapa->scena(), "EGB_DzialkaEwidencyjna");
  ASSERT_NE(dz_a, nullptr);
  ASSERT_EQ(dz_a->selected_uids().size(), 1u);
  EXPECT_EQ(var_int(dz_a->find_first({.where = "id_obj=" + std::to_string(dzialka)})->get_field("id_obj")), dzialka);
  EXPECT_TRUE(dz_a->find_first({.where = "id_obj=" + std::to_string(dzialka)})->selected());

  // A click on B's new building finds its row; B's row selects it on B's map.
  w->gis_click(nowy);
  ASSERT_NE(w->biezacy(), nullptr);
  EXPECT_EQ(w->biezacy()->gml_id, "nowy-1");
  EXPECT_EQ(w->nawigator->text(), "2 z 2");
  w->gis->resize(600, 400);
  w->pokaz_na_mapach();
  w->gis->stop_render();
  auto* nowy_b = warstwa(w->gis->scene(), "EGB_Budynek")->find_first({.where = "id_obj=" + std::to_string(nowy)});
  EXPECT_TRUE(nowy_b->selected());
  // B's map stands on it.
  const auto widok = w->gis->visible_extent();
  const auto srodek = nowy_b->centroid();
  EXPECT_NEAR((widok.xmin + widok.xmax) / 2, srodek.x, 0.01);
  EXPECT_NEAR((widok.ymin + widok.ymax) / 2, srodek.y, 0.01);

  // "Zmiana": adding for B's own objects, replacing for another version only (adding one A has
  // would double its GML_Id); B's building added to A and to the main map.
  w->lista->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
  for (auto* m : w->findChildren<QMenu*>()) Q_EMIT m->aboutToShow();
  EXPECT_FALSE(w->mnu_dodaj->isEnabled());
  EXPECT_FALSE(w->mnu_zastap->isEnabled());
  w->gis_click(nowy);
  for (auto* m : w->findChildren<QMenu*>()) Q_EMIT m->aboutToShow();
  EXPECT_TRUE(w->mnu_dodaj->isEnabled());
  EXPECT_FALSE(w->mnu_zastap->isEnabled());
  w->mnu_dodaj->trigger();
  const auto dodany = a.execute_list("select ID from Obj where jsonget(Attr,'lokalnyId')='nowy-1'");
  ASSERT_TRUE(dodany && dodany->rows.size() == 1);
  m.mapa->zatrzymaj_rysowanie();
  EXPECT_NE(warstwa(m.mapa->scena(), "EGB_Budynek")
                ->find_first({.where = "id_obj=" + std::to_string(var_int(dodany->rows[0][0]))}),
            nullptr);

  delete w;
  EXPECT_EQ(test::read_file(plik_b), przed);
  // B is let go: another program may write it.
  auto b = kit::db::store::open(plik_b, model_projektu());
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE((*b)->execute("delete from Obj where ID=?", {nowy}));
}

// "Zastąp" on a parcel of another version in B: A's row goes, the copy comes with a new row id,
// and the window tells the lists which object took the place of which (the parcel list's row
// follows it); a building replaced is told by its own class.
TEST(Tdiffgml_dlg, AReplacementTellsWhichObjectTookThePlaceOfWhich) {
  test::mapa_powiatu m;
  if (!m.db) GTEST_SKIP() << "no county file";
  test::sesja_projektu s(m.db.get(), false);
  kit::db::store& a = *m.db;
  const fs::path plik_b = m.dir / "stan B.kk5";
  ASSERT_TRUE(a.execute("vacuum into '" + plik_b.string() + "'"));
  const int64_t dzialka = pierwszy(a, "EGB_DzialkaEwidencyjna");
  const int64_t budynek = pierwszy(a, "EGB_Budynek");
  {
    auto b = kit::db::store::open(plik_b, model_projektu());
    ASSERT_TRUE(b.has_value());
    for (const int64_t id : {dzialka, budynek})
      ASSERT_TRUE((*b)->execute(
          "update Obj set startWerObiekt='2024-05-06T07:08:09', "
          "Attr=json_set(Attr,'$.startWersjaObiekt','2024-05-06T07:08:09') where ID=?",
          {id}));
  }
  std::vector<std::tuple<std::string, int64_t, int64_t>> powiadomienia;
  auto* w = new Tdiffgml_dlg({[&] { return m.db.get(); }, [&] { return static_cast<usluga_mapy*>(m.mapa.get()); },
                              (m.dir / "p.kk5").string(),
                              [&](const std::string& klasa, int64_t stary, int64_t nowy) {
                                powiadomienia.emplace_back(klasa, stary, nowy);
                              }});
  // A message box would say the copy failed: closed and kept, so that the test says it.
  QStringList komunikaty;
  QTimer straz;
  QObject::connect(&straz, &QTimer::timeout, [&] {
    if (auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      komunikaty << mb->text();
      mb->accept();
    }
  });
  straz.start(20);
  w->file2 = plik_b.string();
  w->porownaj_dane(false);
  ASSERT_EQ(w->tt.size(), 2u);
  w->lista->expandAll();
  auto* model = static_cast<QStandardItemModel*>(w->lista->model());
  std::vector<std::tuple<std::string, int64_t, int64_t>> oczekiwane;
  for (int r = 0; r < model->rowCount(model->index(0, 0)); ++r) {
    w->lista->setCurrentIndex(model->index(r, 0, model->index(0, 0)));
    const auto* row = w->biezacy();
    ASSERT_NE(row, nullptr);
    for (auto* menu : w->findChildren<QMenu*>()) Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(w->mnu_zastap->isEnabled()) << row->gml_id;
    const int64_t stary = row->id_a;
    const auto gml_id = a.execute_list("select GML_Id from Obj where ID=?", {kit::value(stary)});
    ASSERT_TRUE(gml_id && gml_id->rows.size() == 1);
    w->mnu_zastap->trigger();
    const auto kopia = a.execute_list("select ID from Obj where GML_Id=?", {gml_id->rows[0][0]});
    ASSERT_TRUE(kopia && kopia->rows.size() == 1);
    oczekiwane.emplace_back(row->klasa, stary, var_int(kopia->rows[0][0]));
    EXPECT_FALSE(a.retrieve("Obj", stary, "id")) << "A's row replaced";
  }
  EXPECT_EQ(komunikaty, QStringList{});
  EXPECT_EQ(powiadomienia, oczekiwane);
  std::set<std::string> klasy;
  for (const auto& [k, st, n] : powiadomienia) klasy.insert(k);
  EXPECT_EQ(klasy, (std::set<std::string>{"EGB_Budynek", "EGB_DzialkaEwidencyjna"}));
  delete w;
}

}  // namespace
