// The panel "Archiwum" over a small 2021 project whose building and parcel were changed (each
// change archived their previous version): its bar and columns, the versions of the object the
// window shows, of every object, kept through "Pokaż na mapie"; a version deleted only on "Tak";
// a removed parcel's version restored into the parcel list; the comparison of a version with the
// live object; the editor's page with the compare and the delete only.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "registers/atrybut_obiektu.h"
#include "registers/wersje_archiwalne.h"
#include "registers/ui/arch_compare_dlg.h"
#include "registers/ui/arch_obj_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"
#include "tests/model/registers/projekt_testowy.h"

namespace {

using namespace dira;

class Archiwum : public ::testing::Test {
 protected:
  void SetUp() override {
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    bud = p.dodaj("EGB_Budynek", "BX", R"({"idBudynku":"B.BX","statusBudynku":"1","startWersjaObiekt":"2020-01-01T00:00:00"})");
    dz = p.dodaj("EGB_DzialkaEwidencyjna", "DX",
                 R"({"idDzialki":"280608_5.0017.77","startWersjaObiekt":"2020-01-01T00:00:00"})");
    zmien("statusBudynku", "2", "2026-12-19T10:00:00", bud);
    zmien("statusBudynku", "3", "2026-12-19T11:00:00", bud);
    zmien("idDzialki", "280608_5.0017.78", "2026-12-19T10:30:00", dz);
    r = dodaj_ramki_rejestrow(ramki, {p.folder(), nullptr, {}, {}, [] { return true; }, {}});
    ASSERT_NE(r.arch, nullptr);
    auto& k = *r.kontekst;
    k.pytanie = [this](const QString& q) {
      pytania.push_back(q.toStdString());
      return odpowiedz;
    };
    k.toast = [this](const QString& t) { toasty.push_back(t.toStdString()); };
    k.wykonaj = [this](QDialog& d) {
      auto& c = dynamic_cast<Tarch_compare_dlg&>(d);
      porownanie = {wiersze(c.tt), wiersze(c.ttl), c.pnl_brak->isHidden() ? "" : c.pnl_brak->text().toStdString()};
    };
    for (const char* n : {"fdzialki", "farch"}) ramki.init(n, p.db());
  }
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  void zmien(const char* nazwa, const char* wartosc, const char* czas, int64_t id) {
    ASSERT_TRUE(zmien_atrybut(p.k(), {id}, {.edycja = true, .nazwa = nazwa, .wartosc = wartosc, .czas = czas}).zapisano);
  }
  static std::vector<std::string> wiersze(panel_rejestru* l) {
    std::vector<std::string> out;
    for (const int row : l->siatka()->display_order_rows()) {
      std::string s;
      for (const char* f : {"atr1", "war1", "atr2", "war2"})
        s += (f[3] == '1' && f[0] == 'a' ? "" : "|") + l->siatka()->display_text(row, f).toStdString();
      out.push_back(s);
    }
    return out;
  }
  /// The list as the grid shows it: Id GML, identifier and the version's end.
  std::vector<std::string> lista() {
    auto* g = r.arch->lista()->siatka();
    std::vector<std::string> out;
    for (const int row : g->display_order_rows())
      out.push_back((g->display_text(row, "gml_id") + " " + g->display_text(row, "inne") + " " +
                     g->display_text(row, "koniecwersjaobiekt"))
                        .toStdString());
    return out;
  }
  QStringList pasek(QWidget* f) {
    QStringList out;
    for (auto* a : f->findChild<QToolBar*>("barm")->actions())
      if (!a->isSeparator() && a->isVisible()) out << a->text();
    return out;
  }

  test::projekt_testowy p;
  QWidget miejsce;
  std::vector<std::pair<int32_t, bool>> pokazane;
  rejestr_ramek ramki{uslugi_okna{.umiesc =
                                      [this](const std::string&, QWidget* w) {
                                        w->setParent(&miejsce);
                                        return true;
                                      },
                                  .pokaz_obiekt = [this](int32_t id, bool h) { pokazane.emplace_back(id, h); }}};
  ramki_rejestrow r;
  int64_t bud = 0, dz = 0;
  bool odpowiedz = true;
  std::vector<std::string> pytania, toasty;
  struct {
    std::vector<std::string> atrybuty, linki;
    std::string brak;
  } porownanie;
};

TEST_F(Archiwum, TheBarAndColumnsAsTheSurveyorKnowsThem) {
  EXPECT_EQ(pasek(r.arch), (QStringList{"Porównaj", "Przywróć", "Pokaż na mapie", "Wszystkie", "Usuń"}));
  const struct {
    const char* nazwa;
    const char* podpowiedz;
  } akcje[] = {{"mnu_compare", "Porównaj wersję archiwalną obiektu z aktualnie używaną"},
               {"mnu_przywroc", "Przywróć wersję obiektu (zastępując istniejącą lub dodając jeśli brak)"},
               {"mnu_pokaz", "Pokaż na mapie i/lub w oknie danych"},
               {"mnu_all", "Pokaż wszystkie obiekty archiwalne"},
               {"mnu_del", "Usuń"}};
  for (const auto& a : akcje) {
    SCOPED_TRACE(a.nazwa);
    auto* x = r.arch->findChild<QAction*>(a.nazwa);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->toolTip(), QString::fromUtf8(a.podpowiedz));
  }
  QStringList naglowki;
  auto* v = r.arch->lista()->siatka()->view();
  for (int c = 0; c < v->model()->columnCount(); ++c)
    if (!v->isColumnHidden(c)) naglowki << v->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(naglowki, (QStringList{"Typ", "Wersja", "Start obiekt", "Koniec obiekt", "Start wersja obiekt",
                                   "Koniec wersja obiekt", "Id GML", "Identyfikator"}));
}

// The window's shown object picks the list; "Wszystkie" and every refresh after it list all;
// "Pokaż na mapie" keeps the list through the window's next display.
TEST_F(Archiwum, TheVersionsOfTheShownObjectOfAllAndKeptThroughShowing) {
  ramki.ustaw_dane(static_cast<int32_t>(bud));
  EXPECT_EQ(lista(), (std::vector<std::string>{"BX B.BX 2026-12-19T11:00:00", "BX B.BX 2026-12-19T10:00:00"}))
      << "newest end first";
  auto* g = r.arch->lista()->siatka();
  EXPECT_EQ(g->display_text(g->focused_row(), "koniecwersjaobiekt"), "2026-12-19T11:00:00") << "the last row read";
  EXPECT_EQ(g->display_text(g->focused_row(), "zgml"), "3");

  r.arch->findChild<QAction*>("mnu_all")->trigger();
  EXPECT_EQ(lista().size(), 3u);
  r.arch->refresh_dane();
  EXPECT_EQ(lista().size(), 3u) << "a refresh lists all again";

  ramki.ustaw_dane(static_cast<int32_t>(dz));
  EXPECT_EQ(lista(), std::vector<std::string>{"DX 280608_5.0017.77 2026-12-19T10:30:00"});
  r.arch->findChild<QAction*>("mnu_pokaz")->trigger();
  ASSERT_FALSE(pokazane.empty());
  EXPECT_EQ(pokazane.back(), std::make_pair(static_cast<int32_t>(dz), true));
  ramki.ustaw_dane(static_cast<int32_t>(bud));  // the window shows what the panel found
  EXPECT_EQ(lista().size(), 1u) << "kept while the window shows the object";
  ramki.ustaw_dane(static_cast<int32_t>(bud));
  EXPECT_EQ(lista().size(), 2u) << "the next display lists again";

  // A version whose object is gone from the project is said.
  ASSERT_TRUE(p.db().remove("Obj", bud));
  pokazane.clear();
  r.arch->findChild<QAction*>("mnu_pokaz")->trigger();
  EXPECT_EQ(toasty, std::vector<std::string>{"Tego obiektu nie ma na mapie/w bazie!"});
  EXPECT_TRUE(pokazane.empty());
  ramki.ustaw_dane(-1);
  EXPECT_TRUE(lista().empty());
}

// The versions read from GML (zGML 0) stand out in "Id GML"; a later version does not.
TEST_F(Archiwum, TheFirstStateStandsOutInItsGmlId) {
  ramki.ustaw_dane(static_cast<int32_t>(bud));
  auto* g = r.arch->lista()->siatka();
  ASSERT_TRUE(g->cell_background);
  std::vector<std::string> kolory;
  for (const int row : g->display_order_rows())
    kolory.push_back(g->display_text(row, "zgml").toStdString() + " " + g->cell_background(row, "gml_id").name().toStdString() +
                     " " + (g->cell_background(row, "typ").isValid() ? "typ" : "-"));
  EXPECT_EQ(kolory, (std::vector<std::string>{"3 #000000 -", "0 #b1d2eb -"}));
}

TEST_F(Archiwum, AVersionIsDeletedOnlyOnYesAndTheLiveObjectStays) {
  ramki.ustaw_dane(static_cast<int32_t>(bud));
  odpowiedz = false;
  r.arch->mnu_delClick();
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Na pewno usunąć z archiwum obiekt EGB_Budynek (2026-12-19T10:00:00)?")
      << "its class and the version it ended";
  EXPECT_EQ(lista().size(), 2u);
  odpowiedz = true;
  r.arch->mnu_delClick();
  EXPECT_EQ(lista(), std::vector<std::string>{"BX B.BX 2026-12-19T10:00:00"});
  EXPECT_EQ(wersje_archiwalne(p.db(), bud, false).size(), 1u);
  EXPECT_TRUE(p.db().retrieve("Obj", bud, "id")) << "the live object stays";
}

// A parcel removed from the project comes back from its version as a new object, which the
// parcel list then holds and stands on.
TEST_F(Archiwum, ARemovedParcelsVersionComesBackIntoTheParcelList) {
  ramki.ustaw_dane(static_cast<int32_t>(dz));
  ASSERT_TRUE(p.db().remove("Obj", dz));
  r.dzialki->load();
  odpowiedz = true;
  r.arch->mnu_przywrocClick();
  EXPECT_EQ(pytania, std::vector<std::string>{"Przywrócić wersję archiwalną ?"});
  const auto nowa = p.db().retrieve("Obj", "(gml_id=?)", {kit::value(std::string("DX"))}, "id,attr");
  ASSERT_TRUE(nowa);
  EXPECT_NE(nowa->id, dz);
  EXPECT_EQ(r.dzialki->siatka()->focused_key(), nowa->id);
  EXPECT_EQ(r.dzialki->last_idd_dz(), "280608_5.0017.77") << "the version's identifier";
  EXPECT_EQ(lista().size(), 1u) << "the list refreshed";
}

// The comparison: only what differs, the notice when the main map lacks the object.
TEST_F(Archiwum, AVersionComparedWithTheLiveObject) {
  ramki.ustaw_dane(static_cast<int32_t>(bud));
  r.arch->mnu_compareClick();
  EXPECT_EQ(porownanie.atrybuty,
            (std::vector<std::string>{"statusBudynku|3|statusBudynku|2",
                                      "startWersjaObiekt|2026-12-19T11:00:00|startWersjaObiekt|2026-12-19T10:00:00",
                                      "wersjaId|2026-12-19T11:00:00|wersjaId|2026-12-19T10:00:00",
                                      "||koniecWersjaObiekt|2026-12-19T11:00:00"}));
  EXPECT_TRUE(porownanie.brak.empty());
  ASSERT_TRUE(p.db().remove("Obj", bud));
  r.arch->mnu_compareClick();
  EXPECT_EQ(porownanie.brak, "W aktualnej bazie brak obiektu o id. BX");
  EXPECT_EQ(porownanie.atrybuty.size(), 5u) << "the archived side alone, every member";
}

// On the editor's page: the compare as "Porównaj z aktualną wersją" without a hint, the delete,
// and no search.
TEST_F(Archiwum, TheEditorsPageComparesAndDeletesOnly) {
  Tarch_obj_frame f(r.kontekst, Tarch_obj_frame::tryb::edytor);
  int zaladowan = 0;
  f.zaladowano = [&] { ++zaladowan; };
  f.ustaw_dane(bud, false);
  EXPECT_EQ(pasek(&f), (QStringList{"Porównaj z aktualną wersją", "Usuń"}));
  auto* por = f.findChild<QAction*>("mnu_compare");
  EXPECT_EQ(por->toolTip(), por->text()) << "no hint of its own";
  for (auto* e : f.findChildren<QLineEdit*>()) EXPECT_NE(e->placeholderText(), "Szukaj ...") << "no search";
  EXPECT_EQ(r.arch->findChild<QLineEdit*>()->placeholderText(), "Szukaj ...") << "the panel's";
  EXPECT_EQ(f.tarch().record_count(), 2);
  f.mnu_delClick();
  EXPECT_EQ(f.tarch().record_count(), 1);
  EXPECT_EQ(zaladowan, 2) << "the page counts again after the delete";
}

}  // namespace
