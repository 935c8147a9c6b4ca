// The panel "Osoby" over the county project: its bar and columns as the surveyor knows them, the
// subjects by name, the objects of the subject in focus loaded once the focus rests, a parcel of
// the subject shown through the parcel list, the subject's parcels marked there beside earlier
// marks, the subject in "Dane" and in the GML editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <set>

#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "model/geometria_obj.h"
#include "model/obiekty_podmiotu.h"
#include "model/opcje.h"
#include "registers/projekt_gml.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/osoby_frame.h"
#include "support/czekanie.h"

namespace {

using namespace dira;

// The callbacks of this fixture only record what the panel asks for, so the tests can check which
// object, panel or editor was requested without those windows being there.
class Osoby : public ::testing::Test {
 protected:
  void SetUp() override {
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // The last callback stands for the GML editor. It notes the id and returns true, which the
    // panel takes as a save and answers with a reload.
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; },
                                      [this](QWidget*, int64_t id) {
                                        edytowane.push_back(id);
                                        return true;
                                      }});
    ASSERT_NE(r.osoby, nullptr);
    // The parcel list is set up together with the subjects, because the panel shows and marks
    // parcels through it.
    for (const char* n : {"fdzialki", "fosoby"}) ramki.init(n, p.db());
  }
  void TearDown() override {
    // The frames are closed while the options are still loaded; only then are the options cleared.
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  std::vector<std::string> kolumna(panel_rejestru* l, const char* pole) {
    std::vector<std::string> out;
    for (const int row : l->siatka()->display_order_rows()) out.push_back(l->siatka()->display_text(row, pole).toStdString());
    return out;
  }
  /// The objects of the subject in focus as the logic finds them, in the panel's columns.
  std::vector<std::string> oczekiwane(const std::string& gml) {
    std::vector<std::string> out;
    for (const auto& o : obiekty_podmiotu(p.k(), gml))
      out.push_back(std::string(rodzaj_txt(o.rodzaj)) + " " + o.nr + " " + std::string(rola_txt(o.rola)) + " " + o.jr +
                    " " + o.obreb);
    return out;
  }
  std::vector<std::string> obiekty() {
    auto* l = r.osoby->lista_obiektow();
    std::vector<std::string> out;
    for (const int row : l->siatka()->display_order_rows()) {
      std::string s;
      // The "typ" column is the one that carries the role. The space is left out while the line is
      // empty, so the match with oczekiwane() relies on the kind always having a text.
      for (const char* f : {"rodzaj", "nr", "typ", "jr", "obr"})
        s += (s.empty() ? "" : " ") + l->siatka()->display_text(row, f).toStdString();
      out.push_back(s);
    }
    return out;
  }
  // Takes the identifier from the grid's focused model row, so it follows the focus through any
  // sorting. It needs a subject in focus.
  std::string gml_w_fokusie() {
    auto* g = r.osoby->lista_osob()->siatka();
    return g->display_text(g->focused_row(), "gml_id").toStdString();
  }

  test::projekt_gml p{{test::powiat()}};
  QWidget miejsce;
  std::vector<std::pair<int32_t, bool>> pokazane;
  std::vector<std::string> panele;
  rejestr_ramek ramki{uslugi_okna{.umiesc =
                                      [this](const std::string&, QWidget* w) {
                                        w->setParent(&miejsce);
                                        return true;
                                      },
                                  .pokaz_obiekt = [this](int32_t id, bool h) { pokazane.emplace_back(id, h); },
                                  .pokaz_panel = [this](const std::string& n) { panele.push_back(n); }}};
  ramki_rejestrow r;
  std::vector<int64_t> edytowane;
};

TEST_F(Osoby, TheBarAndColumnsAndTheSubjectsByName) {
  auto* bar = r.osoby->findChild<QToolBar*>("barm");
  ASSERT_NE(bar, nullptr);
  QStringList napisy;
  for (auto* a : bar->actions())
    if (!a->isSeparator()) napisy << a->text();
  EXPECT_EQ(napisy, (QStringList{"Działki osoby", "Edytor GML", "Pokaż", "Dane"}));
  const struct {
    const char* nazwa;
    const char* tekst;
    // A null hint means that the tooltip is not checked for this action.
    const char* podpowiedz;
  } akcje[] = {{"mnu_os_zaz_dz", "Zaznacz działki osoby na liście działek", nullptr},
               {"mnu_kolor_dz_os", "Wypełnij kolorem działki osoby", nullptr},
               {"mnu_ed_gml", "Edytor GML", "Edytor GML"},
               {"btn_pokaz_dzialke", "Pokaż", "Pokaż działkę/budynek/lokal osoby"},
               {"mnu_show_data", "Dane", "Wczytaj dane osoby (do okna \"Dane\")"}};
  for (const auto& a : akcje) {
    SCOPED_TRACE(a.nazwa);
    auto* x = r.osoby->findChild<QAction*>(a.nazwa);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->text(), QString::fromUtf8(a.tekst));
    if (a.podpowiedz) EXPECT_EQ(x->toolTip(), QString::fromUtf8(a.podpowiedz));
  }

  // Hidden columns are left out, so only the headers the user sees, in model order, are compared.
  auto naglowki = [](panel_rejestru* l) {
    QStringList out;
    auto* m = l->siatka()->view()->model();
    for (int c = 0; c < m->columnCount(); ++c)
      if (!l->siatka()->view()->isColumnHidden(c)) out << m->headerData(c, Qt::Horizontal).toString();
    return out;
  };
  EXPECT_EQ(naglowki(r.osoby->lista_osob()),
            (QStringList{"Nazwisko imię/nazwa", "Imię ojca i matki", "Adres", "NIP", "PESEL"}));
  EXPECT_EQ(naglowki(r.osoby->lista_obiektow()),
            (QStringList{"Przedmiot", "Ident.", "Typ", "Numer jednostki rej.", "Obręb"}));

  const auto nazwy = kolumna(r.osoby->lista_osob(), "nazwa");
  EXPECT_EQ(nazwy.size(), 29u + 2u) << "persons and institutions, no marriage";
  // The names are compared by the rules of the locale, as bytes would put "Ł" after "Z". Equal
  // neighbours are accepted, since the comparison asks only for strictly smaller.
  EXPECT_TRUE(std::ranges::is_sorted(nazwy, [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).localeAwareCompare(QString::fromStdString(b)) < 0;
  }));
  // The first subject's objects came with the load.
  EXPECT_EQ(obiekty(), oczekiwane(gml_w_fokusie()));
}

// Moving through the subjects loads nothing until the focus rests; then the objects are those
// of the subject in focus.
TEST_F(Osoby, TheObjectsFollowTheSubjectOnceTheFocusRests) {
  auto* g = r.osoby->lista_osob()->siatka();
  // Finds the first subject that has any objects. zaladuj_os_Dz() is called directly, so the
  // search does not wait for the timer at each step, and -1 left at the end means that none was
  // found.
  int z_obiektami = -1;
  for (int i = 0; i < g->shown_count() && z_obiektami < 0; ++i) {
    g->focus_display_row(i);
    r.osoby->zaladuj_os_Dz();
    if (!obiekty().empty()) z_obiektami = i;
  }
  ASSERT_GE(z_obiektami, 0);
  const auto przed = obiekty();
  // Another subject to move to. If the search stopped at row 5, row 0 is taken and is known to
  // have no objects; if it stopped at row 0, row 1 is taken, which may have some, so its list is
  // later compared with oczekiwane() and not with an empty one.
  const int bez = z_obiektami == 0 ? 1 : 0;
  // The three moves run without returning to the event loop, so the timer cannot fire between
  // them. They end on the subject whose objects are already listed.
  g->focus_display_row(bez);
  g->focus_display_row(z_obiektami == 0 ? 2 : 1);
  g->focus_display_row(z_obiektami);
  EXPECT_TRUE(r.osoby->Timer1.isActive());
  EXPECT_EQ(obiekty(), przed) << "nothing reloaded while the focus moves";
  g->focus_display_row(bez);
  // An inactive timer means that it has fired and the list has been loaded; the objects may be
  // compared only after that. The wait is asserted, so a timer that never stops fails here and not
  // in the comparison.
  ASSERT_TRUE(test::czekaj_az([&] { return !r.osoby->Timer1.isActive(); }));
  EXPECT_EQ(obiekty(), oczekiwane(gml_w_fokusie()));
  g->focus_display_row(z_obiektami);
  test::zdarzenia_biezace();
  ASSERT_TRUE(test::czekaj_az([&] { return !r.osoby->Timer1.isActive(); }));
  EXPECT_EQ(obiekty(), przed);
}

TEST_F(Osoby, AParcelIsShownThroughTheListAndTheSubjectsParcelsAreMarkedBesideOthers) {
  auto* g = r.osoby->lista_osob()->siatka();
  // Stops at the first subject with at least two objects and leaves it in focus. Two are needed
  // because "Pokaż" is tried on the second row further down.
  for (int i = 0; i < g->shown_count(); ++i) {
    g->focus_display_row(i);
    r.osoby->zaladuj_os_Dz();
    if (r.osoby->tos_dz().record_count() >= 2) break;
  }
  auto& t = r.osoby->tos_dz();
  ASSERT_GE(t.record_count(), 2);
  // A set is used because only membership matters, and an object listed twice counts once. The
  // walk moves the table's own cursor to its end.
  std::set<int64_t> jego;
  for (t.first(); !t.eof(); t.next()) jego.insert(t.as_int("idd"));
  auto* lista = r.dzialki->siatka();
  // Ends as the last shown parcel that does not belong to the subject, or 0 if there is none,
  // which the assertion rejects.
  int64_t obca = 0;
  for (const int row : lista->display_order_rows())
    if (!jego.contains(lista->key_of(row))) obca = lista->key_of(row);
  ASSERT_GT(obca, 0);
  // The foreign parcel is marked before the action, so the result shows whether the action adds to
  // the marks or replaces them.
  lista->set_marked(obca, true);

  r.osoby->findChild<QAction*>("mnu_os_zaz_dz")->trigger();
  auto zaznaczone = lista->selected_keys();
  std::set<int64_t> oczekiwane_zazn = jego;
  oczekiwane_zazn.insert(obca);
  EXPECT_EQ(std::set<int64_t>(zaznaczone.begin(), zaznaczone.end()), oczekiwane_zazn);

  // "Pokaż" on the second object: the list moves to it and the panels show it.
  auto* obj = r.osoby->lista_obiektow()->siatka();
  obj->focus_display_row(1);
  // The grid's focused row is used directly as a row of the table t, so the two must share their
  // numbering. A missing id becomes 0 and fails the next assertion.
  const int64_t idd = int_or0(t.cell(obj->focused_row(), t.find_field("idd")));
  ASSERT_GT(idd, 0);
  // Earlier focus moves may have recorded objects too; clearing the list ensures that the last
  // entry comes from "Pokaż".
  pokazane.clear();
  r.osoby->findChild<QAction*>("btn_pokaz_dzialke")->trigger();
  EXPECT_EQ(lista->focused_key(), idd);
  ASSERT_FALSE(pokazane.empty());
  EXPECT_EQ(pokazane.back().first, idd);

  // "Dane" and "Edytor GML" take the subject.
  const int64_t podmiot = g->focused_key();
  r.osoby->findChild<QAction*>("mnu_show_data")->trigger();
  ASSERT_FALSE(pokazane.empty());
  // Here the flag is compared as well as the id, while for "Pokaż" only the id matters. The id is
  // narrowed to 32 bits because the callback takes it that way.
  EXPECT_EQ(pokazane.back(), std::make_pair(static_cast<int32_t>(podmiot), true));
  ASSERT_FALSE(panele.empty());
  EXPECT_EQ(panele.back(), "pnl_data");
  r.osoby->findChild<QAction*>("mnu_ed_gml")->trigger();
  // The whole list is compared, so the editor must have been opened exactly once, for the subject
  // and not for the object focused in the lower grid.
  EXPECT_EQ(edytowane, std::vector<int64_t>{podmiot});
  EXPECT_EQ(g->focused_key(), podmiot) << "the reload after the save keeps the subject";
}

}  // namespace
