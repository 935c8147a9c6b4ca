// The click road over the panels' registered interfaces, with fake panels that write down
// what they were told.

#include "map_service/droga_klikniecia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dziennik = std::vector<std::string>;

// Like the other fakes, it writes to a diary it holds by reference. All of them share one, so the
// order of calls across panels can be checked and not just the calls of each.
struct dokumenty : dira::panel_dokumentow_klik {
  dziennik& d;
  bool pokazany = true;
  explicit dokumenty(dziennik& d_) : d(d_) {}
  bool widoczny() const override { return pokazany; }
  void zaladuj(int64_t id) override { d.push_back("dokumenty " + std::to_string(id)); }
};
struct dane : dira::panel_danych_klik {
  dziennik& d;
  explicit dane(dziennik& d_) : d(d_) {}
  // The flag is written as " h", so an expected entry such as "dane 7 h" also checks that it was
  // passed as true.
  void ustaw_dane(int64_t id, bool h) override { d.push_back("dane " + std::to_string(id) + (h ? " h" : "")); }
};
struct dzialki : dira::lista_dzialek_klik {
  dziennik& d;
  // Tests close the list by setting this to false, and the road has to ask otwarta() before it
  // moves the list.
  bool otw = true;
  explicit dzialki(dziennik& d_) : d(d_) {}
  bool otwarta() const override { return otw; }
  void przejdz_do(int64_t id) override { d.push_back("dzialki " + std::to_string(id)); }
};
struct wypis : dira::panel_wypisu_klik {
  dziennik& d;
  explicit wypis(dziennik& d_) : d(d_) {}
  void ustaw_dzialke(int64_t id) override { d.push_back("wypis " + std::to_string(id)); }
};
struct budynek : dira::panel_budynku_klik {
  dziennik& d;
  explicit budynek(dziennik& d_) : d(d_) {}
  void ustaw_bud(int64_t id) override { d.push_back("budynek " + std::to_string(id)); }
};
struct styl : dira::pasek_stylu_klik {
  dziennik& d;
  explicit styl(dziennik& d_) : d(d_) {}
  void czytaj_styl(int64_t id) override { d.push_back("styl " + std::to_string(id)); }
};
struct www : dira::mapa_www_klik {
  dziennik& d;
  explicit www(dziennik& d_) : d(d_) {}
  void ustaw(const kit::gis::shape*, kit::gis::point p) override {
    // Coordinates are cut to whole numbers to keep the entries short, so test points should be
    // whole. The shape is not written down.
    d.push_back("www " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
  }
};
// Keeps the ids it has loaded, so it answers as a real list would: a building is found only after
// it was loaded.
struct budynki : dira::lista_budynkow_klik {
  dziennik& d;
  bool otw = true;
  std::vector<int64_t> wiersze;
  explicit budynki(dziennik& d_) : d(d_) {}
  bool otwarta() const override { return otw; }
  bool przejdz_do(int64_t id) override {
    const bool jest = std::find(wiersze.begin(), wiersze.end(), id) != wiersze.end();
    // A failed search leaves no entry. That is why a building not yet on the list shows only
    // "budynki ładuj 8" and then "budynki na 8", though the list was asked before loading.
    if (jest) d.push_back("budynki na " + std::to_string(id));
    return jest;
  }
  void zaladuj(int64_t id) override {
    d.push_back("budynki ładuj " + std::to_string(id));
    wiersze.push_back(id);
  }
};
struct wlasciciel : dira::wlasciciel_mapy_klik {
  dziennik& d;
  explicit wlasciciel(dziennik& d_) : d(d_) {}
  void gis_click(int64_t id) override { d.push_back("gis_click " + std::to_string(id)); }
};

class Droga : public testing::Test {
 protected:
  // Must stay the first member, because the fakes below bind to it as they are built, and members
  // are built in the order of their declaration.
  dziennik d;
  dokumenty dok{d};
  dane dan{d};
  dzialki dz{d};
  wypis wyp{d};
  budynek bud{d};
  styl sty{d};
  www w{d};
  budynki bl{d};
  wlasciciel wl{d};
  // Filled by position, so the order here has to match the fields of panele_klikniecia.
  dira::panele_klikniecia p{&dok, &dan, &dz, &wyp, &bud, &sty, &w, &bl, &wl};
};

TEST_F(Droga, EveryPanelInItsOrder) {
  const struct {
    const char* nazwa;
    // The fields are the id, the layer name, the shape, the clicked point and the atlas sheet,
    // where 0 means the map itself.
    dira::klikniecie k;
    dziennik oczekiwany;
  } przypadki[] = {
      {"działka",
       {7, "EGB_DzialkaEwidencyjna", nullptr, {10, 20}, 0},
       {"dokumenty 7", "dane 7 h", "dzialki 7", "wypis 7", "budynek 7", "styl 7", "www 10,20"}},
      {"budynek spoza listy",
       {8, "EGB_Budynek", nullptr, {1, 2}, 0},
       {"dokumenty 8", "dane 8 h", "wypis 8", "budynek 8", "styl 8", "www 1,2", "budynki ładuj 8", "budynki na 8"}},
      {"ten sam budynek", {8, "EGB_Budynek", nullptr, {1, 2}, 0},
       {"dokumenty 8", "dane 8 h", "wypis 8", "budynek 8", "styl 8", "www 1,2", "budynki na 8"}},
      // An atlas sheet's object: no data panels.
      {"arkusz atlasu",
       {9, "EGB_DzialkaEwidencyjna", nullptr, {0, 0}, 3},
       {"dokumenty 9", "dzialki 9", "wypis 9", "budynek 9", "styl 9", "www 0,0"}},
  };
  // The cases share the fixture and their order matters. The second loads building 8 into the
  // list, so the third finds it there and only moves to it.
  for (const auto& c : przypadki) {
    // Only the diary is emptied between cases. The rows of the buildings list stay.
    d.clear();
    dira::droga_klikniecia(p, c.k);
    EXPECT_EQ(d, c.oczekiwany) << c.nazwa;
  }
}

// Two ways of being absent are covered: a panel that is there but hidden or closed, and a null
// pointer. Either one is passed over and the panels after it still get the click.
TEST_F(Droga, PanelsMissingOrClosedAreSkipped) {
  dok.pokazany = false;
  dz.otw = false;
  bl.otw = false;
  p.wypis = nullptr;
  p.www = nullptr;
  dira::droga_klikniecia(p, {5, "EGB_DzialkaEwidencyjna", nullptr, {}, 0});
  EXPECT_EQ(d, (dziennik{"dane 5 h", "budynek 5", "styl 5"}));
  d.clear();
  // A closed buildings list is loaded and not moved.
  dira::droga_klikniecia(p, {6, "EGB_Budynek", nullptr, {}, 0});
  EXPECT_EQ(d, (dziennik{"dane 6 h", "budynek 6", "styl 6", "budynki ładuj 6"}));
  d.clear();
  // With every pointer null the click has no effect, so a caller may register no panels at all.
  dira::droga_klikniecia({}, {6, "EGB_Budynek", nullptr, {}, 0});
  EXPECT_TRUE(d.empty());
}

TEST_F(Droga, AMapOfAnotherDatabaseTellsOnlyItsOwner) {
  // The last argument says that the map belongs to another database. Ids there do not fit the
  // panels of this one, so none of them is told, even though all are registered and open.
  dira::droga_klikniecia(p, {11, "EGB_Budynek", nullptr, {}, 0}, true);
  EXPECT_EQ(d, (dziennik{"gis_click 11"}));
  d.clear();
  p.wlasciciel = nullptr;
  // Without an owner the click is dropped and does not fall back on the panels.
  dira::droga_klikniecia(p, {11, "EGB_Budynek", nullptr, {}, 0}, true);
  EXPECT_TRUE(d.empty());
}

}  // namespace
