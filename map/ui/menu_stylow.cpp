/*
 * Builds two style menus for a map frame and applies what is picked in them. Both are filled when
 * they are about to show, so they reflect the folder, the server and the map's switches at that
 * moment. A chosen set, from either menu, goes through wybierz_zestaw, which loads it, marks the
 * map's styles as chosen and then saves the options. The grey switches act on the map directly and
 * do not save.
 */
#include "map/ui/menu_stylow.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/gis/ui/viewer.h"
#include "kit/json/doc.h"
#include "kit/ui/tool_bar.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"

namespace dira {

namespace {

/// A set the user chose: the map takes it and the project keeps it.
void wybierz_zestaw(Tgis_frame& f, const std::string& nazwa, int id, bool z_serwera) {
  f.wczytaj_stylizacje(nazwa, id, z_serwera, {});
  f.mapa().wszystkie_style_wybrane();
  f.save_opc();
}

/// The style bar's menu: the sets of the account server, the three grey switches, the manager.
void wypelnij_menu(Tgis_frame& f, QMenu* menu) {
  menu->clear();
  if (auto* srv = session().db_srv) {
    auto r = srv->get("dokumenty", {{"TYP", "stylzip"}, {"U", "2"}, {"B", "grupa"}}, "Dokument");
    // A failed request, a body that does not parse or one that is not an array adds no sets; the
    // switches and the manager still follow.
    if (r.status == 200)
      if (auto doc = kit::json::doc::parse(r.body); doc && doc->root().type() == kit::json::kind::array)
        for (size_t i = 0; i < doc->root().size(); ++i) {
          const auto row = doc->root().at(i);
          const auto g = row.find("Grupa");
          const auto id = row.find("ID");
          const std::string nazwa = g && g->str() ? *g->str() : std::string();
          // A row without a name gives an empty caption, and one without a usable ID gives 0.
          const int ident = id ? static_cast<int>(id->as_int().value_or(0)) : 0;
          QObject::connect(menu->addAction(QString::fromStdString(nazwa)), &QAction::triggered, &f,
                           [&f, nazwa, ident] { wybierz_zestaw(f, nazwa, ident, true); });
        }
  }
  menu->addSeparator();
  auto& mapa = f.mapa();
  const struct {
    const char* caption;
    int tag;
    bool on;
  } szare[] = {{"Rysuj EGiB w kolorze szarym", 0, mapa.egb_szary},
               {"Rysuj BDOT w kolorze szarym", 1, mapa.ot_szary},
               {"Rysuj GESUT w kolorze szarym", 2, mapa.ges_szary}};
  for (const auto& s : szare) {
    auto* a = menu->addAction(QString::fromUtf8(s.caption));
    a->setCheckable(true);
    a->setChecked(s.on);
    QObject::connect(a, &QAction::triggered, &f, [&f, tag = s.tag] {
      // Drawing is stopped before the switch changes what is drawn, and started again after it.
      f.zatrzymaj_rysowanie();
      f.mapa().przelacz_szary(tag);
      f.przerysuj();
    });
  }
  menu->addSeparator();
  QObject::connect(menu->addAction(QString::fromUtf8("Zarządzanie stylami")), &QAction::triggered, &f, [&f] {
    if (f.menedzer_stylow()) f.menedzer_stylow()();
  });
}

}  // namespace

void dodaj_menu_stylow(Tgis_frame& f) {
  auto& w = f.widgety_do_budowy();
  // The sets the program ships, listed afresh at each opening.
  auto* zestawy = new QMenu(&f);
  auto* style = kit::ui::add_menu_button(w.bar_dodi, QStringLiteral("Style"), zestawy);
  style->setToolTip(QStringLiteral("Stylizacja mapy"));
  style->setObjectName(QStringLiteral("btn_dodi_styl"));
  QObject::connect(zestawy, &QMenu::aboutToShow, &f, [&f, zestawy] {
    zestawy->clear();
    // The folder is listed here, so a set added while the program runs appears at the next
    // opening. Each name is copied into its action, since the loop variable is gone by the time of
    // the click.
    for (const auto& n : wpisy_folderu_stylow(miejsca_stylow_programu().zestawy))
      QObject::connect(zestawy->addAction(QString::fromStdString(n)), &QAction::triggered, &f,
                       [&f, n] { wybierz_zestaw(f, n, 0, true); });
  });
  w.pop_styl = new QMenu(&f);
  QObject::connect(w.pop_styl, &QMenu::aboutToShow, &f, [&f, menu = w.pop_styl] { wypelnij_menu(f, menu); });
}

}  // namespace dira
