// The frame of the register lists on a small table of its own: the commands it makes into the
// bar and its menus, the enable rules asked as a menu opens, the find panel and the marks it
// publishes as a selection, and the talking port's file filters.
#include <gtest/gtest.h>

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/panel_rejestru.h"
#include "common/ui/rozmowa.h"
#include "kit/ui/table_model.h"

namespace dira {
namespace {

using kit::mem::ftype;

uklad_panelu uklad() {
  return {.nazwa = "flista",
          .nazwa_siatki = "view_l",
          .nazwa_paska = "barm",
          .definicja =
              [](kit::mem::table& t) {
                t.define({{"id", ftype::int32}, {"nr", ftype::text, 20}, {"sort", ftype::text, 20}});
                t.create();
              },
          .kolumny = {{.pole = "id", .widoczna = false},
                      {.pole = "nr", .tytul = "Numer"},
                      {.pole = "sort", .widoczna = false, .do_wyboru = false}},
          .klucze_sortu = {{"nr", "sort"}},
          .sortuj = "nr",
          .szukanie = szukanie_panelu{.zwloka_ms = 0, .tryb = kit::ui::find_mode::filter},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

/// A list of four rows whose numbers sort by their key, not by their text.
struct lista : panel_rejestru {
  lista() : panel_rejestru(uklad()) {
    int id = 0;
    for (const auto& [nr, sort] : std::vector<std::pair<std::string, std::string>>{
             {"10", "0010"}, {"2", "0002"}, {"1/3", "0001/3"}, {"7", "0007"}}) {
      tabela().append();
      tabela().set("id", {static_cast<int64_t>(++id)});
      tabela().set("nr", {nr});
      tabela().set("sort", {sort});
      tabela().post();
    }
  }
  std::vector<std::string> pokazane() const {
    std::vector<std::string> out;
    for (const int row : siatka()->display_order_rows()) out.push_back(siatka()->display_text(row, "nr").toStdString());
    return out;
  }
};

/// The bar's actions and, under each menu, its items: "caption | object name | shortcut".
void opisz(const QList<QAction*>& akcje, const std::string& droga, std::vector<std::string>& out) {
  for (const QAction* a : akcje) {
    if (a->isSeparator()) {
      out.push_back(droga + " -");
      continue;
    }
    QString nazwa = a->objectName().isEmpty() && a->menu() ? a->menu()->objectName() : a->objectName();
    out.push_back(droga + " " + a->text().toStdString() + " | " + nazwa.toStdString() + " | " +
                  a->shortcut().toString(QKeySequence::PortableText).toStdString());
    if (a->menu()) opisz(a->menu()->actions(), droga + " " + a->text().toStdString() + " >", out);
  }
}

TEST(PanelRejestru, BuildsTheBarAndItsMenusFromTheCommandsInTheirOrder) {
  lista l;
  int wykonane = 0;
  l.menu("Menu", "pop_menu");
  l.dodaj({.menu = "Menu", .tytul = "Pierwsze", .nazwa = "mnu_1", .skrot = QKeySequence("Ctrl+O")});
  l.separator("Menu");
  l.dodaj({.menu = "Menu/Układ", .tytul = "z grupowaniem", .nazwa = "mnu_gr"});
  l.dodaj({.tytul = "+", .nazwa = "btn_dod", .wykonaj = [&] { ++wykonane; }});
  l.dodaj({.menu = "Zaznaczanie", .tytul = "Zaznacz wszystkie"});
  // A later command of a menu made before goes into that menu, not a new one.
  l.dodaj({.menu = "Menu", .tytul = "Ostatnie", .nazwa = "mnu_2"});
  l.separator();
  std::vector<std::string> opis;
  opisz(l.pasek()->actions(), "barm", opis);
  EXPECT_EQ(opis, (std::vector<std::string>{
                      "barm Menu | pop_menu | ",
                      "barm Menu > Pierwsze | mnu_1 | Ctrl+O",
                      "barm Menu > -",
                      "barm Menu > Układ |  | ",
                      "barm Menu > Układ > z grupowaniem | mnu_gr | ",
                      "barm Menu > Ostatnie | mnu_2 | ",
                      "barm + | btn_dod | ",
                      "barm Zaznaczanie |  | ",
                      "barm Zaznaczanie > Zaznacz wszystkie |  | ",
                      "barm -",
                  }));
  EXPECT_EQ(l.menu("Menu"), l.findChild<QMenu*>("pop_menu")) << "a menu is found by its caption";
  EXPECT_EQ(l.akcja_menu(l.menu("Menu")), l.pasek()->actions().front());
  EXPECT_EQ(l.akcja_menu(l.menu("Menu/Układ"))->text(), "Układ");
  l.findChild<QAction*>("btn_dod")->trigger();
  EXPECT_EQ(wykonane, 1);
  EXPECT_EQ(l.objectName(), "flista");
  EXPECT_EQ(l.siatka()->objectName(), "view_l");
  EXPECT_EQ(l.pasek()->objectName(), "barm");
}

// An enable rule is asked when its menu opens (so the state follows the list), a bar button's
// when the panel asks; until then the command keeps the state it was made with.
TEST(PanelRejestru, AsksTheEnableRulesWhenTheirMenuOpens) {
  lista l;
  bool mozna = false;
  auto* w_menu = l.dodaj({.menu = "Menu", .tytul = "Usuń", .dostepne = [&] { return mozna; }});
  auto* na_pasku = l.dodaj({.tytul = "−", .dostepne = [&] { return mozna; }});
  auto* bez_reguly = l.dodaj({.menu = "Menu", .tytul = "Zawsze"});
  EXPECT_TRUE(w_menu->isEnabled());
  Q_EMIT l.menu("Menu")->aboutToShow();
  EXPECT_FALSE(w_menu->isEnabled());
  EXPECT_TRUE(na_pasku->isEnabled()) << "a bar button's rule waits for odswiez_polecenia";
  l.odswiez_polecenia();
  EXPECT_FALSE(na_pasku->isEnabled());
  mozna = true;
  Q_EMIT l.menu("Menu")->aboutToShow();
  l.odswiez_polecenia();
  EXPECT_TRUE(w_menu->isEnabled() && na_pasku->isEnabled() && bez_reguly->isEnabled());
}

// The grid sorts by the hidden key column, the find panel filters, and the marks published as
// the selection are the shown marked rows in marking order - and nothing once the panel is gone.
TEST(PanelRejestru, PublishesTheMarksOfTheShownRowsWhileItLives) {
  std::function<std::vector<kit::value>()> wybor;
  {
    lista l;
    EXPECT_EQ(l.pokazane(), (std::vector<std::string>{"1/3", "2", "7", "10"}));
    EXPECT_FALSE(l.siatka()->column_visible("sort"));
    l.publikuj_zaznaczenia(wybor);
    l.siatka()->set_marked(4, true);
    l.siatka()->set_marked(1, true);
    l.siatka()->set_marked(2, true);
    ASSERT_TRUE(wybor);
    EXPECT_EQ(wybor(), (std::vector<kit::value>{int64_t{4}, int64_t{1}, int64_t{2}}));
    EXPECT_EQ(l.zaznaczone(kit::ui::selection_order::display), (std::vector<int64_t>{2, 4, 1}));
    l.siatka()->set_find_text("1");
    EXPECT_EQ(l.pokazane(), (std::vector<std::string>{"1/3", "10"}));
    EXPECT_EQ(wybor(), (std::vector<kit::value>{int64_t{1}})) << "a marked row the find hides takes no part";
    // Published in the order the grid shows.
    l.siatka()->clear_find();
    l.publikuj_zaznaczenia(wybor, kit::ui::selection_order::display);
    EXPECT_EQ(wybor(), (std::vector<kit::value>{int64_t{2}, int64_t{4}, int64_t{1}}));
  }
  EXPECT_FALSE(wybor) << "no selection is answered by a panel that is gone";
}

// A list beside its preview: the grid and the preview's place share a splitter; a field read by
// the panel but kept out of the grid is no column of it, not even a hidden one.
TEST(PanelRejestru, PutsAPreviewBesideTheGridAndKeepsFieldsOutOfIt) {
  auto u = uklad();
  u.podglad = true;
  u.kolumny.back().w_siatce = false;
  panel_rejestru l(u);
  ASSERT_NE(l.rozdzielacz(), nullptr);
  EXPECT_EQ(l.rozdzielacz()->widget(0), l.siatka());
  EXPECT_EQ(l.rozdzielacz()->widget(1), l.miejsce_podgladu());
  ASSERT_NE(l.miejsce_podgladu()->layout(), nullptr);
  EXPECT_EQ(l.model()->columnCount(), 2);
  EXPECT_EQ(l.model()->field_of(1), l.tabela().find_field("nr"));
  lista bez;
  EXPECT_EQ(bez.rozdzielacz(), nullptr);
  EXPECT_EQ(bez.miejsce_podgladu(), nullptr);
  EXPECT_EQ(bez.model()->columnCount(), 3);
}

TEST(Rozmowa, WritesFiltersAsQtDoes) {
  EXPECT_EQ(filtr_qt("Pliki z zaznaczeniem działek|*.zaz|Wszystkie pliki|*.*"),
            "Pliki z zaznaczeniem działek (*.zaz);;Wszystkie pliki (*.*)");
  EXPECT_EQ(filtr_qt("Tekst|*.txt"), "Tekst (*.txt)");
  // Qt parts a filter's patterns by spaces: "*.txt;*.csv" left as it is would be one pattern,
  // and the dialog would list no file of either kind.
  EXPECT_EQ(filtr_qt("Pliki tekstowe|*.txt;*.csv|Wszystkie pliki|*.*"),
            "Pliki tekstowe (*.txt *.csv);;Wszystkie pliki (*.*)");
  EXPECT_EQ(filtr_qt("Pliki XLS|*.xls; *.xlsx"), "Pliki XLS (*.xls *.xlsx)");
  // Patterns already parted by spaces stay apart: glued into "*.txt*.csv" they match no file.
  EXPECT_EQ(filtr_qt("Pliki tekstowe i arkusze|*.txt *.csv *.xls *.xlsx|Wszystkie pliki|*.*"),
            "Pliki tekstowe i arkusze (*.txt *.csv *.xls *.xlsx);;Wszystkie pliki (*.*)");
  EXPECT_EQ(filtr_qt(""), "");
  const rozmowa r = rozmowa_programu(nullptr);
  EXPECT_TRUE(r.pytanie && r.informacja && r.toast && r.wykonaj && r.plik_zapisu && r.plik_odczytu);
}

}  // namespace
}  // namespace dira
