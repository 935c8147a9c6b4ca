// The parcel list, "Dane" and "Powiązania" over a project imported from real files, with the
// real map frame: the list, its order and filters, the click road from the map, the current
// parcel after a pause, typing on the list, the marking rules and the selection files.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <map>
#include <set>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/opcje_wzde_budynkow.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/layer.h"
#include "kit/json/doc.h"
#include "kit/report/template.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/lookup_combo.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/opcje_wzde.h"
#include "registers/budynki_panel.h"
#include "registers/budynki_szablon.h"
#include "registers/budynki_wzde.h"
#include "registers/dzialki_lista.h"
#include "registers/projekt_gml.h"
#include "registers/ui/bud_frame.h"
#include "registers/ui/budlok_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_pytania.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/grop_frame.h"
#include "registers/ui/info_dz_frame.h"
#include "registers/ui/osoby_frame.h"
#include "registers/ui/powiazania_frame.h"
#include "registers/ui/tjr_wyb_dlg.h"
#include "registers/zaznaczenia_dz.h"
#include "support/czekanie.h"

namespace {

using namespace dira;
using dira::test::czekaj_az;

// Gives the project's row id for a parcel identifier such as "143204_2.0033.215", or 0 when no
// parcel has it. A misspelt identifier therefore shows up as key 0, which is why several tests
// assert that the result is above 0 before they use it.
int64_t id_dzialki(kit::db::store& db, const std::string& idd) {
  const auto r = db.retrieve("Obj", "(typ=?) and (jsonget(attr,'idDzialki')=?)", {std::string(klasa_dzialki), idd}, "id");
  return r ? r->id : 0;
}

// Each test gets its own imported project, real map and register frames. What the panels ask or
// announce goes to lambdas that record it in the fixture's vectors, so no modal box stops a test.
// Requests to show an object go through ramki to pokaz_obiekt, which notes them in pokazane, keeps
// the history and passes the id on to the panels.
class Panele : public ::testing::Test {
 protected:
  // The map is shown, bound to the project and loaded before the register frames are created. An
  // ASSERT that fails here makes GoogleTest skip the test body, so the tests use r.dzialki, r.dane
  // and r.linki without checking them again.
  void SetUp() override {
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    mapa.resize(900, 700);
    mapa.show();
    mapa.init(&p.db(), dira::tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    // The two step functions give the panels' back and forward through krok, -1 for back and 1 for
    // forward. They capture the fixture and read its history at the moment of the call, so a test
    // needs no further wiring after it shows an object.
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, [this] { return krok(-1); }, [this] { return krok(1); },
                                      [] { return true; }});
    ASSERT_TRUE(r.dzialki && r.dane && r.linki);
    auto& k = *r.kontekst;
    // Questions are answered from odpowiedz at the time they are asked, so a test can change the
    // answer between two calls. The texts are kept in order, which lets a test check both the
    // wording and how many times the user was asked.
    k.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return odpowiedz;
    };
    k.informacja = [this](const QString& t) { informacje.push_back(t); };
    k.toast = [this](const QString& t) { toasty.push_back(t); };
    // Saving and reading share one chosen path, so a test that writes a file and then reads it
    // sets plik once.
    k.plik_zapisu = k.plik_odczytu = [this](const QString&, const QString&) { return plik; };
    // Just these three panels are prepared for every test. Those that use the buildings, the
    // premises or the parties prepare "fbud", "fbudlok" or "fosoby" themselves, and the extract
    // panel gets its init2 where a test drives it alone.
    for (const char* n : {"fdzialki", "fdane", "flinki"}) ramki.init(n, p.db());
  }
  // The frames are closed while the project and the map still exist, since members are destroyed
  // after TearDown. The session's options are shared by the whole process, so they are emptied
  // here to keep one test's choices out of the next.
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  // Moves by o in the history, where pozycja counts from 1. With historia {10, 20} and pozycja 2,
  // a step of -1 gives 10 and leaves pozycja at 1; a step of 1 gives 20 again; one more would be
  // position 3 of 2, so it returns nothing and pozycja stays. With fewer than two entries there is
  // nowhere to go.
  std::optional<int32_t> krok(int o) {
    const int nowa = pozycja + o;
    if (historia.size() < 2 || nowa < 1 || nowa > static_cast<int>(historia.size())) return std::nullopt;
    pozycja = nowa;
    return historia[static_cast<size_t>(pozycja - 1)];
  }
  kit::ui::grid_view& grid() { return *r.dzialki->view_dz; }
  // Reads the identifiers as the user sees them: sorted, filtered rows in display order. The
  // numbers from display_order_rows are the grid's row numbers, not positions on the screen, so
  // they can be passed straight to display_text and key_of.
  std::vector<std::string> pokazane_idd() {
    std::vector<std::string> out;
    for (const int row : grid().display_order_rows()) out.push_back(grid().display_text(row, "idd").toStdString());
    return out;
  }
  // Attribute names against values as "Dane" shows them. Should a name appear twice, the lower row
  // wins. Tests read it with at(), which throws and so fails the test when the attribute is
  // missing from the panel.
  std::map<std::string, std::string> dane() {
    std::map<std::string, std::string> out;
    for (int i = 0; i < r.dane->vdane->rowCount(); ++i)
      out[r.dane->vdane->item(i, 0)->text().toStdString()] = r.dane->vdane->item(i, 1)->text().toStdString();
    return out;
  }
  // The association's name from each row. An association with several targets takes a row for
  // each, so names repeat here and the tests look for a name rather than compare the whole list.
  std::vector<std::string> linki_panelu() {
    std::vector<std::string> out;
    for (int i = 0; i < r.linki->vdane->rowCount(); ++i) out.push_back(r.linki->vdane->item(i, 0)->text().toStdString());
    return out;
  }
  /// A press and release on the map at a point inside the parcel's shape, with the parcel layer
  /// the only one switched on (labels and contours lie over parcels).
  void klik_w_dzialke(int64_t id, const char* warstwa = "EGB_DzialkaEwidencyjna") {
    // A cast of a null pointer stays null, so the check below still catches a layer name the map
    // lacks. A failed ASSERT here leaves this helper but not the test that called it; that test
    // goes on and fails on its own expectations.
    auto* l = static_cast<kit::gis::vector_layer*>(mapa.widgety().GIS->scene().get(QString(warstwa)));
    ASSERT_NE(l, nullptr);
    // The switching stays in force after the click. A later click in the same test may name
    // another layer, because the loop sets every layer anew.
    for (auto* inna : mapa.widgety().GIS->scene().layers()) inna->active = inna == l;
    auto* s = l->find_first({.where = "id_obj=" + std::to_string(id)});
    ASSERT_NE(s, nullptr);
    const auto* m = l->map_geometry(*s);
    // The view has to be set before the point is turned into screen coordinates, as map_to_screen
    // depends on the visible extent. The margin of 20 map units keeps the shape off the edge of
    // the window.
    mapa.widgety().GIS->set_visible_extent(m->bounds().grown(20));
    const QPointF e = mapa.widgety().GIS->map_to_screen(m->point_on_shape());
    // In a press the left button counts among the buttons held, in a release it no longer does;
    // hence LeftButton in the first event and NoButton in the second. sendEvent delivers at once,
    // so the handlers have finished when the helper returns.
    QMouseEvent d(QEvent::MouseButtonPress, e, mapa.widgety().GIS->mapToGlobal(e), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent u(QEvent::MouseButtonRelease, e, mapa.widgety().GIS->mapToGlobal(e), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(mapa.widgety().GIS, &d);
    QApplication::sendEvent(mapa.widgety().GIS, &u);
  }

  // Declared first and therefore destroyed last: the map, the frames and the lambdas below all
  // work on this project's database.
  test::projekt_gml p{{test::powiat(), test::dzialka_34_6()}};
  Tgis_frame mapa;
  QWidget miejsce;
  // Every request to show an object, with its flag for the history. Tests clear it after their
  // preparation so that it holds just the requests of the step they examine.
  std::vector<std::pair<int32_t, bool>> pokazane;
  std::vector<int32_t> historia;
  // The place in historia counted from 1; 0 means that nothing has been shown with history yet.
  int pozycja = 0;
  rejestr_ramek ramki{uslugi_okna{.umiesc =
                                      [this](const std::string&, QWidget* w) {
                                        // The frames' Qt parent is a widget that is itself not
                                        // shown. Because miejsce is declared before ramki, it is
                                        // destroyed after it.
                                        w->setParent(&miejsce);
                                        return true;
                                      },
                                  .pokaz_obiekt =
                                      [this](int32_t id, bool hist) {
                                        pokazane.emplace_back(id, hist);
                                        // Showing the same object twice running adds one entry.
                                        // Entries ahead of the current place are not cut off: with
                                        // {A, B} and pozycja 1 after a step back, showing C gives
                                        // {A, B, C} and pozycja 3.
                                        if (hist && (historia.empty() || historia.back() != id)) historia.push_back(id);
                                        if (hist) pozycja = static_cast<int>(historia.size());
                                        // "Dane" is named first and "Powiązania" second in the
                                        // order handed to ustaw_dane.
                                        constexpr std::string_view kolejnosc[] = {"fdane", "flinki"};
                                        ramki.ustaw_dane(id, kolejnosc);
                                      }}};
  ramki_rejestrow r;
  std::vector<QString> pytania, informacje, toasty;
  bool odpowiedz = true;
  QString plik;
};

TEST_F(Panele, the_list_shows_every_parcel_of_the_files_in_the_order_of_their_numbers) {
  // The expected number is counted from the imported files themselves, so the check also catches
  // parcels lost or doubled on import.
  EXPECT_EQ(grid().shown_count(), test::dzialek_w_pliku(test::powiat()) + test::dzialek_w_pliku(test::dzialka_34_6()));
  const auto idd = pokazane_idd();
  auto po_kluczu = idd;
  // The sort is stable, so parcels with equal keys stay as the list has them. A tie therefore
  // cannot fail the comparison; a row out of the key's order does.
  std::stable_sort(po_kluczu.begin(), po_kluczu.end(),
                   [](const std::string& a, const std::string& b) { return klucz_sort_listy(a) < klucz_sort_listy(b); });
  EXPECT_EQ(idd, po_kluczu);
  // 214/1 .. 214/5 before 241/1 and 446, though "446" < "5" as texts.
  const auto poz = [&](const char* i) { return std::find(idd.begin(), idd.end(), i) - idd.begin(); };
  EXPECT_LT(poz("143204_2.0033.214/5"), poz("143204_2.0033.241/1"));
  EXPECT_LT(poz("143204_2.0033.242/3"), poz("143204_2.0033.446"));
  // No row is focused after loading, hence the 0. The 28 are the 27 parcels of the county file and
  // the single one from the other file.
  EXPECT_EQ(grid().navigator_text(), "0 z 28");
}

TEST_F(Panele, a_click_on_the_map_moves_the_list_and_fills_dane_and_powiazania) {
  const int64_t id = id_dzialki(p.db(), "143204_2.0033.214/2");
  ASSERT_GT(id, 0);
  klik_w_dzialke(id);
  EXPECT_EQ(grid().focused_key(), id) << "the list moved to the parcel";
  // A move of the focus made by the user starts this timer, which later makes the row current.
  // Were it running after a click on the map, the same parcel would be announced a second time,
  // from the list.
  EXPECT_FALSE(r.dzialki->Timer1.isActive()) << "the move is not echoed back to the map";
  // No waiting is needed: the click road shows the parcel within the event itself, unlike a move
  // on the list.
  ASSERT_EQ(pokazane.size(), 1u);
  EXPECT_EQ(pokazane[0], (std::pair<int32_t, bool>{static_cast<int32_t>(id), true}));
  const auto d = dane();
  EXPECT_EQ(d.at("idDzialki"), "143204_2.0033.214/2");
  EXPECT_EQ(d.at("numerElektronicznejKW"), "WA1G/00000001/1");
  EXPECT_TRUE(d.contains("KOD"));
  EXPECT_EQ(r.dane->id_active, id);
  EXPECT_EQ(r.dane->obj_active, "EGB_DzialkaEwidencyjna");
  const auto l = linki_panelu();
  EXPECT_NE(std::find(l.begin(), l.end(), "JRG2"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "punktGranicyDzialki"), l.end());

  // Following the unit link shows the unit; back returns to the parcel.
  for (int i = 0; i < r.linki->vdane->rowCount(); ++i)
    if (r.linki->vdane->item(i, 0)->text() == "JRG2") r.linki->vdane->setCurrentCell(i, 1);
  // The link followed is that of the current row, which the loop above has set. The way back needs
  // two entries in the history, since krok refuses to move with fewer, so the unit too has to be
  // shown with history for the next steps to work.
  r.linki->follow_link();
  EXPECT_EQ(r.dane->obj_active, "EGB_JednostkaRejestrowaGruntow");
  r.linki->btn_backClick();
  EXPECT_EQ(r.dane->id_active, id);
  EXPECT_EQ(grid().focused_key(), id) << "following links does not move the list";
}

// A building clicked on the map: the buildings list, not loaded yet, loads that building alone;
// loaded, it moves to the building's row.
TEST_F(Panele, a_click_on_a_building_moves_the_buildings_list_loading_it_when_absent) {
  // Preparing the panel does not fill it; the check on tbud below confirms that the list is still
  // empty before the first click.
  ramki.init("fbudlok", p.db());
  auto* f = r.budlok;
  ASSERT_NE(f, nullptr);
  const auto b = p.db().execute_list("select id from obj where typ='EGB_Budynek' order by id");
  ASSERT_TRUE(b && b->rows.size() >= 3);
  const int64_t pierwszy = var_int(b->rows[0][0]), trzeci = var_int(b->rows[2][0]);
  EXPECT_FALSE(f->tbud().active() && f->tbud().record_count() > 0);
  klik_w_dzialke(pierwszy, "EGB_Budynek");
  EXPECT_EQ(f->tbud().record_count(), 1) << "the building alone";
  EXPECT_EQ(f->lista_budynkow()->siatka()->focused_key(), pierwszy);

  // An empty filter loads all buildings. More than three are required so that the unchanged count
  // after the next click cannot be mistaken for a list cut down to the clicked building, which
  // would be 1.
  f->zaladuj_z_filtrem({});
  const int wszystkie = f->tbud().record_count();
  ASSERT_GT(wszystkie, 3);
  klik_w_dzialke(trzeci, "EGB_Budynek");
  EXPECT_EQ(f->tbud().record_count(), wszystkie) << "the list stays";
  EXPECT_EQ(f->lista_budynkow()->siatka()->focused_key(), trzeci);
}

// Two quick moves of the focus start the pause afresh, and when it ends the last row alone becomes
// current. The parcel passed on the way must reach neither "Dane" nor the map.
TEST_F(Panele, the_focused_row_becomes_current_once_after_a_pause) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  const int64_t b = id_dzialki(p.db(), "143204_2.0033.194");
  ASSERT_TRUE(grid().locate_key(a));
  ASSERT_TRUE(grid().locate_key(b));
  EXPECT_TRUE(pokazane.empty()) << "not at once";
  ASSERT_TRUE(czekaj_az([&] { return !pokazane.empty(); }));
  // Waiting for the timer to stop as well as for the first update gives a second, unwanted update
  // the chance to appear before the requests are counted.
  ASSERT_TRUE(czekaj_az([&] { return !r.dzialki->Timer1.isActive(); }));
  ASSERT_EQ(pokazane.size(), 1u) << "quick moves make one update";
  EXPECT_EQ(pokazane[0].first, b);
  EXPECT_EQ(dane().at("idDzialki"), "143204_2.0033.194");
  EXPECT_EQ(r.dzialki->last_idd_dz(), "143204_2.0033.194");
  EXPECT_EQ(mapa.ostatni_obiekt(), b);
}

// "Szukaj JR" and "Przejdź do działki" on the extract panel: the parcel picked becomes the list's
// row and the program's current object - "Dane" with history, the map's last selected object
// and the extract - as a move of the list makes it.
TEST_F(Panele, przejdz_do_dzialki_of_the_unit_finder_makes_the_parcel_current_everywhere) {
  auto* wypis = ramki.znajdz<Tinfo_dz_frame>("finfo_dz");
  ASSERT_TRUE(wypis);
  // SetUp does not prepare the extract panel, so it is tied to the project here, before its menu
  // is used.
  wypis->init2(&p.db());
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  const int64_t b = id_dzialki(p.db(), "143204_2.0033.213/1");
  ASSERT_TRUE(a > 0 && b > 0);
  ASSERT_TRUE(grid().locate_key(a));
  ASSERT_TRUE(czekaj_az([&] { return !pokazane.empty(); }));
  // The first parcel was made current merely to give the finder something to move away from. Its
  // request is dropped so that the comparison below sees the finder's alone.
  pokazane.clear();
  // trigger() does not return while the finder's window is open, so the steps inside it are queued
  // beforehand and run from the window's own event loop.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<Tjr_wyb_dlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    // The unit of 213/1, then that parcel among its parcels.
    bool jest = false;
    // Focusing a unit fills the second list with that unit's parcels, and locate_key succeeds once
    // the wanted one is among them. The loop ends there, so both the unit and the parcel stay
    // chosen for the button pressed next.
    for (int row = 0; row < d->vjr->shown_count() && !jest; ++row) {
      d->vjr->focus_display_row(row);
      jest = d->vdz->locate_key(b);
    }
    EXPECT_TRUE(jest);
    EXPECT_EQ(d->wybrana_dzialka(), b);
    d->BitBtn1->click();
  });
  auto* szukaj = wypis->findChild<QAction*>("mnu_find_jr");
  ASSERT_TRUE(szukaj);
  szukaj->trigger();
  EXPECT_EQ(grid().focused_key(), b);
  // Exactly one request, with history: the move of the list that comes with it must not announce
  // the parcel again.
  EXPECT_EQ(pokazane, (std::vector<std::pair<int32_t, bool>>{{static_cast<int32_t>(b), true}}));
  EXPECT_EQ(dane().at("idDzialki"), "143204_2.0033.213/1");
  EXPECT_EQ(mapa.ostatni_obiekt(), b);
  EXPECT_EQ(wypis->last_id_dz, b);
}

// The column and the find mode are written when the menu item is triggered, not when the project
// is closed, so the file can be read straight away. A second init of the panel then has to restore
// the mode from it.
TEST_F(Panele, the_precinct_column_and_the_find_mode_are_kept_in_opcje_ini) {
  r.dzialki->mnu_col_obr->trigger();
  EXPECT_TRUE(grid().column_visible("obr"));
  const int row = grid().row_of(id_dzialki(p.db(), "143204_2.0033.215"));
  EXPECT_EQ(grid().display_text(row, "obr"), "Zaborów");
  r.dzialki->mnu_find_filtr->trigger();
  const auto ini = test::read_file(p.folder() / "opcje.ini");
  EXPECT_NE(ini.find("dz_col_obr=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("dz_find_filtr=1"), std::string::npos) << ini;
  r.dzialki->mnu_col_obr->trigger();
  EXPECT_FALSE(grid().column_visible("obr"));
  r.dzialki->init();
  EXPECT_TRUE(r.dzialki->mnu_find_filtr->isChecked()) << "read back when the panel is prepared";
  EXPECT_EQ(grid().current_find_mode(), kit::ui::find_mode::filter);
}

// The two boxes are joined by "and", and each can be emptied without touching the other. The
// number is compared as a whole unless it carries the % sign: "21" finds nothing here, "21%" finds
// 19 parcels.
TEST_F(Panele, precinct_and_number_boxes_narrow_the_list_together) {
  r.dzialki->cx_obr->set_key(QString("143204_2.0033"));
  EXPECT_EQ(grid().shown_count(), 27) << "the county's precinct";
  r.dzialki->cx_nr->setText("214/2");
  EXPECT_EQ(pokazane_idd(), (std::vector<std::string>{"143204_2.0033.214/2"}));
  r.dzialki->cx_nr->setText("21");
  EXPECT_EQ(grid().shown_count(), 0) << "a number is the whole number after the dot";
  r.dzialki->cx_nr->setText("21%");
  EXPECT_EQ(grid().shown_count(), 19) << "211/5 .. 215";
  // The number of rows does not grow, because the parcel of the other precinct is 34/6 and does
  // not begin with 21. It returns when the number box is emptied too, giving 28 again.
  r.dzialki->cx_obr->clear_choice();
  EXPECT_EQ(grid().shown_count(), 19) << "the number's condition stays";
  r.dzialki->cx_nr->clear();
  EXPECT_EQ(grid().shown_count(), 28);
}

// Typed characters gather in search until a pause, and then the list jumps to the match. The dot
// put in front ties the text to the start of the parcel number: ".214/2" fits the end of
// "143204_2.0033.214/2".
TEST_F(Panele, typing_a_number_on_the_list_searches_for_it_after_the_precinct) {
  // The pause is shortened to keep the test quick. It still cannot end between the key events,
  // since they are sent directly and the event loop does not run in between.
  r.dzialki->timer_search.setInterval(20);
  grid().view()->setFocus();
  for (const char* c : {"2", "1", "4", "/", "2"}) {
    // The key code is unknown on purpose of the check: the character must be taken from the
    // event's text, as the slash and digits may come from different keys on different keyboards.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
    QApplication::sendEvent(grid().view(), &e);
  }
  EXPECT_EQ(r.dzialki->search, ".214/2");
  // The search text is emptied when the pause ends and the jump is made, so an empty text serves
  // here as the sign that the search has run.
  ASSERT_TRUE(czekaj_az([&] { return r.dzialki->search.empty(); }));
  EXPECT_EQ(grid().display_text(grid().focused_row(), "idd"), "143204_2.0033.214/2");
  EXPECT_TRUE(r.dzialki->search.empty());
  QKeyEvent siedem(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
  QKeyEvent cofnij(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(grid().view(), &siedem);
  QApplication::sendEvent(grid().view(), &cofnij);
  // Both the digit and the dot put before it have to go. A lone dot left behind would count as a
  // search still pending.
  EXPECT_TRUE(r.dzialki->search.empty()) << "Backspace drops the pending search";
}

TEST_F(Panele, a_rule_asks_once_about_marks_present_and_restores_the_marked_filter) {
  const auto wiersze = grid().display_order_rows();
  // The first five rows in display order are marked by key. The row numbers were taken before any
  // filter was set and stay usable afterwards, when fewer rows are shown.
  for (int i = 0; i < 5; ++i) grid().set_marked(grid().key_of(wiersze[static_cast<size_t>(i)]), true);
  // Setting the field does not hide anything by itself; refresh_filter applies it to the rows.
  r.dzialki->filtr = 1;
  grid().refresh_filter();
  r.dzialki->cx_nr->setText("215");
  ASSERT_EQ(grid().shown_count(), 0) << "marked only, and 215 is not marked";

  // Answering "no" keeps the marks, so the rule adds to the five. To look at all parcels it has to
  // lift both the marked filter and the number filter, and of these it puts back just the first.
  odpowiedz = false;  // keep the five
  r.dzialki->zaz_ofu("R");
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Na liście są już zaznaczone działki (5 szt.). Czy chcesz je odznaczyć?");
  EXPECT_EQ(r.dzialki->filtr, 1) << "the marked-rows filter is back";
  EXPECT_FALSE(grid().filter_active()) << "the number filter stays off";
  const int po = grid().marked_count();
  EXPECT_GT(po, 5) << "parcels with arable land were added to the five";

  odpowiedz = true;
  // With "yes" the old marks are dropped before the rule runs, and this rule matches no parcel.
  // What remains is 0 marks, and so an empty list under the marked filter.
  r.dzialki->zaz_ofu("nie ma takiego");
  EXPECT_EQ(grid().marked_count(), 0);
  EXPECT_EQ(grid().shown_count(), 0) << "with the filter \"zaznaczone\" on, no mark leaves an empty list";
}

// Another subsystem's panel (the points tab) reaches the list only as a register list from
// common/ui; the parcel list's own rules still ask about the marks present and bring the
// marked-rows filter back, and a key the list does not show is refused.
TEST_F(Panele, another_panel_marks_through_the_register_list_with_the_lists_own_rules) {
  // The frame is looked up by its common type and must be the same object as r.dzialki, which
  // proves that the calls below reach the parcel list's own overrides.
  auto* lista = ramki.znajdz<panel_rejestru>("fdzialki");
  ASSERT_EQ(lista, r.dzialki);
  const auto wiersze = grid().display_order_rows();
  ASSERT_GT(wiersze.size(), 3u);
  grid().set_marked(grid().key_of(wiersze[0]), true);
  r.dzialki->filtr = 1;
  grid().refresh_filter();
  odpowiedz = true;
  // Opens the marking: it asks about the marks present, clears them on "yes" and lifts the marked
  // filter. po_zaznaczaniu closes it and puts the filter back, so the two calls belong together
  // around zaznacz_klucz.
  lista->przed_zaznaczaniem(true);
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Na liście są już zaznaczone działki (1 szt.). Czy chcesz je odznaczyć?");
  EXPECT_EQ(r.dzialki->filtr, 0) << "every row takes part while another panel marks";
  EXPECT_TRUE(lista->zaznacz_klucz(grid().key_of(wiersze[2])));
  EXPECT_FALSE(lista->zaznacz_klucz(-7));
  lista->po_zaznaczaniu();
  EXPECT_EQ(r.dzialki->filtr, 1) << "the marked-rows filter is back";
  // The mark on the first row went with the answer "yes", so the row marked between the two calls
  // stands alone.
  EXPECT_EQ(lista->zaznaczone(), (std::vector<int64_t>{grid().key_of(wiersze[2])}));
  // The key is taken before the reload, since the row numbers in wiersze describe the list as it
  // was. After the reload the parcel is looked up again by key.
  const auto stare = grid().key_of(wiersze[1]);
  lista->zaladuj_liste();
  EXPECT_EQ(grid().marked_count(), 0) << "a reload drops the marks";
  EXPECT_GE(grid().row_of(stare), 0);
}

TEST_F(Panele, a_selection_file_read_into_a_narrower_list_marks_what_it_can_and_says_so) {
  for (const char* i : {"143204_2.0033.215", "143204_2.0033.214/2", "221101_1.0001.34/6"})
    ASSERT_TRUE(grid().set_marked(id_dzialki(p.db(), i), true));
  plik = QString::fromStdString((p.folder() / "wybor.zaz").string());
  r.dzialki->zapisz_zaznaczenie();
  // The identifiers are expected in the order they were marked, not in the order of the list: 215
  // comes before 214/2.
  EXPECT_EQ(linie_zaz(test::read_file(p.folder() / "wybor.zaz")),
            (std::vector<std::string>{"143204_2.0033.215", "143204_2.0033.214/2", "221101_1.0001.34/6"}));
  // The second save meets the file written by the first, and therefore has to ask before it
  // replaces it.
  r.dzialki->zapisz_zaznaczenie();
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Plik istnieje. Zastąpić?");

  grid().clear_marks();
  // With the precinct chosen, the parcel 221101_1.0001.34/6 is not on the list. Of the three
  // identifiers in the file two can be marked, and the one left out is announced in a single
  // message, not dropped in silence.
  r.dzialki->cx_obr->set_key(QString("143204_2.0033"));
  r.dzialki->wczytaj_zaznaczenie(false);
  EXPECT_EQ(grid().marked_count(), 2);
  ASSERT_EQ(toasty.size(), 1u);
  EXPECT_EQ(toasty[0], "Nie wszystkie działki ze wskazanego pliku zostały zaznaczone (brak na wyświetlanej liście)!");
}

TEST_F(Panele, the_wzde_text_of_the_marked_parcels_or_a_word_that_none_is_marked) {
  plik = QString::fromStdString((p.folder() / "wzde.txt").string());
  // With nothing marked the export ends at the message, before a file is created; the next check
  // relies on that.
  r.dzialki->eksport_wzde();
  EXPECT_EQ(informacje, (std::vector<QString>{"Brak zaznaczonych na liście działek."}));
  EXPECT_FALSE(std::filesystem::exists(p.folder() / "wzde.txt"));
  ASSERT_TRUE(grid().set_marked(id_dzialki(p.db(), "143204_2.0033.215"), true));
  r.dzialki->eksport_wzde();
  const auto tekst = test::read_file(p.folder() / "wzde.txt");
  // rfind with position 0 tests the beginning of the text alone: it gives 0 when the text starts
  // with the fragment, and npos when the fragment stands further on.
  EXPECT_EQ(tekst.rfind("[143204_2.0033.215]\r\n215=1900;", 0), 0u) << tekst;
  EXPECT_EQ(tekst.substr(tekst.size() - 2), "\r\n");
  // The one message is still that of the first call. A second would mean that the export left
  // something out.
  EXPECT_EQ(informacje.size(), 1u) << "nothing lost, nothing said";
}

TEST_F(Panele, the_selection_kept_in_the_project_comes_back_after_opening) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  ASSERT_TRUE(zapisz_zaz_w_projekcie(p.db(), p.folder().path(), {"143204_2.0033.215"}));
  // Preparing the panel a second time stands for opening the project again: the marks have to come
  // from what was just saved, as nothing was marked on the list by hand.
  ramki.init("fdzialki", p.db());
  EXPECT_EQ(grid().selected_keys(), (std::vector<int64_t>{a}));
  EXPECT_TRUE(std::filesystem::exists(p.folder() / "dz_zaz.txt"));
}

TEST_F(Panele, neighbours_are_marked_from_the_map_and_the_focus_comes_back) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.214/2");
  ASSERT_TRUE(grid().locate_key(a));
  // The rule runs while the pause after the focus on 214/2 is still counting. It moves through the
  // list to mark the neighbours, so it must bring the focus back and leave no trace of its own
  // moves in pokazane.
  r.dzialki->zaz_sasiad(false);
  const auto s = grid().selected_keys();
  EXPECT_FALSE(s.empty());
  EXPECT_EQ(std::find(s.begin(), s.end(), a), s.end()) << "not the parcel itself";
  EXPECT_EQ(grid().focused_key(), a);
  ASSERT_TRUE(czekaj_az([&] { return !pokazane.empty(); }));
  ASSERT_TRUE(czekaj_az([&] { return !r.dzialki->Timer1.isActive(); }));
  EXPECT_EQ(pokazane.size(), 1u) << "only the first focus, not the marking's moves, makes a parcel current";
}

// The geometric rules of "Budynki i lokale" on the map's own shapes: over the county no building
// stands on two parcels and the parcels of all the buildings are those the buildings' links name;
// a building moved onto the middle of an edge two parcels share (a 2 x 2 m square, 2 m² on each
// side) is marked and marks both.
TEST_F(Panele, the_buildings_geometric_rules_work_on_the_map_shapes) {
  ramki.init("fbud", p.db());
  ASSERT_NE(r.bud, nullptr);
  auto* s = r.bud->lista_budynkow()->siatka();
  // The marks are sorted by id because the list gives them in its own order, while the query they
  // are compared with orders by id.
  const auto zaznaczone_dzialki = [&] {
    auto z = r.dzialki->zaznaczone();
    std::ranges::sort(z);
    return z;
  };
  r.bud->findChild<QAction*>("mnu_zaz_wiele_dz")->trigger();
  EXPECT_EQ(s->marked_count(), 0);
  s->mark_all_shown();
  r.bud->findChild<QAction*>("mnu_zaz_dz_bud")->trigger();
  std::vector<int64_t> z_linkow;
  // The link holds a list of GML identifiers, which json_each unfolds to a row each. The distinct
  // is needed because several buildings may stand on one parcel, and the list marks that parcel
  // once.
  const auto linki = p.db().execute_list("select distinct d.id from obj b, json_each(jsonget(b.links,'dzialkaZabudowanaBudynkiem')) j, "
                                         "obj d where b.typ='EGB_Budynek' and d.gml_id=j.value order by d.id");
  ASSERT_TRUE(linki);
  for (const auto& row : linki->rows) z_linkow.push_back(var_int(row[0]));
  // Without this check the comparison below could succeed on two empty lists.
  ASSERT_FALSE(z_linkow.empty());
  EXPECT_EQ(zaznaczone_dzialki(), z_linkow);

  // Two parcels with a shared edge of over 4 m: its middle.
  std::vector<std::pair<int64_t, std::unique_ptr<kit::gis::shape>>> dzialki;
  auto c = p.db().fill_prepare("Obj", "(typ=?)", {std::string(klasa_dzialki)});
  for (kit::db::record rec; c.fill_one(rec);) dzialki.emplace_back(rec.id, obj_to_shp(rec));
  int64_t a = 0, b = 0;
  kit::gis::point srodek{};
  // Goes through each pair of parcels once and stops at the first that fits. An id is above 0, so
  // a serves as the sign that the pair has been found.
  for (size_t i = 0; i < dzialki.size() && !a; ++i)
    for (size_t j = i + 1; j < dzialki.size() && !a; ++j) {
      const auto& da = *dzialki[i].second;
      const auto& db = *dzialki[j].second;
      // Coordinates are compared with a tolerance of 1e-6, as equal points of two parcels may
      // differ in the last digits. The first part, number 0, is searched alone.
      auto wierzcholek_b = [&](kit::gis::point q) {
        for (int k = 0; k < db.part_size(0); ++k)
          if (const auto w = db.get_point(0, k); std::abs(w.x - q.x) < 1e-6 && std::abs(w.y - q.y) < 1e-6) return true;
        return false;
      };
      // An edge counts as shared when both its ends are also vertices of the other parcel. For
      // ends (0, 0) and (6, 0) the middle is (3, 0) and the square reaches from (2, -1) to (4, 1).
      // Its corners lie about 1.41 m from the middle and the edge runs over 2 m each way, so the
      // edge crosses the whole square. A line through the centre halves it, whatever its slope.
      for (int k = 0; k + 1 < da.part_size(0) && !a; ++k) {
        const auto p0 = da.get_point(0, k), p1 = da.get_point(0, k + 1);
        if (std::hypot(p1.x - p0.x, p1.y - p0.y) > 4 && wierzcholek_b(p0) && wierzcholek_b(p1))
          a = dzialki[i].first, b = dzialki[j].first, srodek = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
      }
    }
  ASSERT_TRUE(a && b);
  const int64_t bud = var_int(p.db().execute_list("select min(id) from obj where typ='EGB_Budynek'")->rows[0][0]);
  auto rec = p.db().retrieve("Obj", bud);
  ASSERT_TRUE(rec);
  kit::gis::shape kwadrat(kit::gis::shape_type::polygon);
  kwadrat.add_part();
  // The first corner is repeated at the end to close the ring.
  for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}) kwadrat.add_point({srodek.x + dx, srodek.y + dy});
  ASSERT_TRUE(shp_to_obj(kwadrat, *rec));
  ASSERT_TRUE(p.db().update("Obj", *rec));
  // The rules read the shapes on the map, not the rows of the project. Without loading the map
  // again the building would still stand in its old place.
  mapa.wczytaj_mape(&p.db(), 0);

  s->clear_marks();
  r.bud->findChild<QAction*>("mnu_zaz_wiele_dz")->trigger();
  EXPECT_EQ(r.bud->lista_budynkow()->zaznaczone(), std::vector<int64_t>{bud});
  r.bud->findChild<QAction*>("mnu_zaz_dz_bud")->trigger();
  // Just the two parcels may be marked, so those marked earlier for all the buildings must be
  // gone. They are given in order of id to match the sorted marks.
  EXPECT_EQ(zaznaczone_dzialki(), (std::vector<int64_t>{std::min(a, b), std::max(a, b)}));
}

// Here the marked filter is left off for good, unlike after the marking rules, which put it back.
// The list returns to all 28 rows, and the change is checked in the stored attributes of the
// parcel.
TEST_F(Panele, land_use_to_tp_on_marked_parcels_leaves_the_marked_filter_off) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  grid().set_marked(a, true);
  r.dzialki->filtr = 1;
  grid().refresh_filter();
  r.dzialki->mnu_tpClick();
  EXPECT_EQ(r.dzialki->filtr, 0);
  EXPECT_EQ(grid().shown_count(), 28);
  const auto attr = p.db().one_field_value("Obj", "Attr", "id=?", {a});
  EXPECT_NE(std::get<std::string>(*attr).find("\"OFU_1\":\"Tp\""), std::string::npos);
}

TEST_F(Panele, after_the_gml_editor_the_row_takes_the_new_identifier_and_sorts_by_it) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.176/7");
  // Takes the place of the editor's window: it changes the identifier in the project's row and
  // reports success. The panel must then read the row again by itself, for nothing else tells it
  // the new number.
  r.kontekst->edytor_gml = [&](QWidget*, int64_t id) {
    auto attr = kit::json::doc::parse(std::get<std::string>(*p.db().one_field_value("Obj", "Attr", "id=?", {id})));
    attr->root().set_text("idDzialki", "143204_2.0033.999");
    return p.db().update_field("Obj", id, "Attr", attr->write());
  };
  ASSERT_TRUE(grid().locate_key(a));
  r.dzialki->btn_edytor_gmlClick();
  const auto idd = pokazane_idd();
  ASSERT_GE(idd.size(), 3u);
  // The renamed parcel moves from the head of the list to the last but one place. The very last
  // row is 34/6 of the other unit, and 177/6 becomes the first once 176/7 has left.
  EXPECT_EQ(idd[idd.size() - 3], "143204_2.0033.446");
  EXPECT_EQ(idd[idd.size() - 2], "143204_2.0033.999") << "sorted by the new number: after 446, before the other unit";
  EXPECT_EQ(idd.front(), "143204_2.0033.177/6");
}

TEST_F(Panele, colouring_keeps_one_section_and_brak_takes_it_away) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  const int64_t b = id_dzialki(p.db(), "143204_2.0033.194");
  grid().set_marked(a, true);
  grid().set_marked(b, true);
  QString kolor = "red";
  // Reading an option gives its default and writing reports success without storing anything, so
  // the dialog opens in the same state on every run.
  r.kontekst->opcje = {[](const wpis_opcji<std::string_view>& o) { return QString::fromUtf8(o.domyslna.data(), o.domyslna.size()); },
                       [](const auto&) { return true; }};
  // The dialog is filled in and confirmed without being shown. The cast is unchecked, so this
  // replacement suits just the steps in which the colour dialog is the one that opens. It reads
  // kolor when called, which lets the test change the colour later.
  r.kontekst->wykonaj = [&](QDialog& d) {
    auto& k = static_cast<Tkolor_pyt_dlg&>(d);
    k.cx_color->setCurrentIndex(k.cx_color->findText(kolor));
    k.zatwierdz();
  };
  auto* l = mapa.widgety().GIS->scene().get(QString("EGB_DzialkaEwidencyjna"));
  const auto sekcje = [&] {
    int n = 0;
    for (size_t i = 0; i < l->params().count(); ++i) n += l->params().at(i).legend == "Kolorowanie działek";
    return n;
  };
  const auto kolor_w_bazie = [&](int64_t id) { return std::get<int64_t>(*p.db().one_field_value("Obj", "Kolor", "id=?", {id})); };
  r.dzialki->mnu_kolorujClick();
  // The repetition is the point of the test: a second colouring has to replace the section with
  // this legend, not add another beside it.
  r.dzialki->mnu_kolorujClick();
  EXPECT_EQ(sekcje(), 1);
  EXPECT_EQ(l->opacity, 50);
  // Red is stored as 0x0000FF, so the red component sits in the lowest byte, the reverse of the
  // usual 0xRRGGBB notation.
  EXPECT_EQ(kolor_w_bazie(a), 0x0000FF);
  EXPECT_EQ(kolor_w_bazie(b), 0x0000FF);
  kolor = "Brak";
  r.dzialki->mnu_kolorujClick();
  EXPECT_EQ(sekcje(), 0);
  EXPECT_EQ(l->opacity, 100);
  // Taking the colour away writes this number, not a null. The std::get in kolor_w_bazie relies on
  // that, as it throws when the field holds anything but an integer.
  EXPECT_EQ(kolor_w_bazie(a), 536870911);
}

// "Osoby" > "Działki osoby" > "Wypełnij kolorem działki osoby" on the main map: the subject's
// parcels and only they take the colour, in their shapes and rows, under one section; "Brak"
// takes it away again.
TEST_F(Panele, the_parties_panel_fills_the_subjects_parcels_on_the_map) {
  ramki.init("fosoby", p.db());
  auto* os = r.osoby->lista_osob()->siatka();
  auto& obiekty = r.osoby->tos_dz();
  std::set<int64_t> jego;
  // Looks for the first subject with at least two different parcels. The set is emptied for each
  // subject, so at the end it belongs to the one still focused, and it is the focused subject
  // whose parcels the menu item colours.
  for (int i = 0; i < os->shown_count() && jego.size() < 2; ++i) {
    os->focus_display_row(i);
    // Loads the parcels of the focused subject directly, so the loop need not wait for the panel
    // to follow the focus.
    r.osoby->zaladuj_os_Dz();
    jego.clear();
    for (int w = 0; w < obiekty.record_count(); ++w)
      if (const int64_t id = int_or0(obiekty.cell(w, obiekty.find_field("idd"))); id > 0) jego.insert(id);
  }
  ASSERT_GE(jego.size(), 2u) << "a subject of two parcels or more";
  QString kolor = "red";
  r.kontekst->opcje = {[](const wpis_opcji<std::string_view>& o) { return QString::fromUtf8(o.domyslna.data(), o.domyslna.size()); },
                       [](const auto&) { return true; }};
  r.kontekst->wykonaj = [&](QDialog& d) {
    auto& k = static_cast<Tkolor_pyt_dlg&>(d);
    k.cx_color->setCurrentIndex(k.cx_color->findText(kolor));
    k.zatwierdz();
  };
  auto* l = static_cast<kit::gis::vector_layer*>(mapa.widgety().GIS->scene().get(QString("EGB_DzialkaEwidencyjna")));
  ASSERT_NE(l, nullptr);
  const auto sekcje = [&] {
    int n = 0;
    for (size_t i = 0; i < l->params().count(); ++i) n += l->params().at(i).legend == "Kolorowanie działek";
    return n;
  };
  // The colour each parcel has on the map and in the project.
  const auto kolory = [&] {
    std::map<int64_t, std::pair<int64_t, int64_t>> out;
    l->for_each([&](const kit::gis::shape& sh) {
      const int64_t id = var_int(sh.get_field("id_obj"));
      out[id] = {int_or0(sh.get_field("kolor")), std::get<int64_t>(*p.db().one_field_value("Obj", "Kolor", "id=?", {id}))};
    });
    return out;
  };
  // Taken before the colouring so that each parcel of other subjects is compared with its own
  // earlier values rather than with an assumed default.
  const auto przed = kolory();
  r.osoby->mnu_kolor_dz_osClick();
  r.osoby->mnu_kolor_dz_osClick();
  EXPECT_EQ(sekcje(), 1);
  EXPECT_EQ(l->opacity, 50);
  for (const auto& [id, k] : kolory()) {
    SCOPED_TRACE(id);
    if (jego.contains(id)) EXPECT_EQ(k, std::make_pair(int64_t{0x0000FF}, int64_t{0x0000FF}));
    else EXPECT_EQ(k, przed.at(id)) << "not the subject's";
  }
  kolor = "Brak";
  r.osoby->mnu_kolor_dz_osClick();
  EXPECT_EQ(sekcje(), 0);
  EXPECT_EQ(l->opacity, 100);
  for (const int64_t id : jego) EXPECT_EQ(kolory().at(id).second, 536870911);
}

TEST_F(Panele, pokaz_na_mapie_fits_a_parcel_and_centres_a_point_at_the_same_scale) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  ASSERT_TRUE(r.dane->ustaw_mape(a));
  auto* l = static_cast<kit::gis::vector_layer*>(mapa.widgety().GIS->scene().get(QString("EGB_DzialkaEwidencyjna")));
  const auto* s = l->map_geometry(*l->find_first({.where = "id_obj=" + std::to_string(a)}));
  const auto widok = mapa.widgety().GIS->visible_extent();
  const auto ramka = s->bounds();
  // Two opposite corners inside the view are enough, since both the view and the parcel's frame
  // are rectangles with the same axes.
  EXPECT_TRUE(widok.contains({ramka.xmin, ramka.ymin}) && widok.contains({ramka.xmax, ramka.ymax}));
  EXPECT_GT(widok.width() * widok.height(), 1.2 * ramka.width() * ramka.height()) << "with a margin";
  EXPECT_TRUE(s->selected());

  const auto pkt = p.db().retrieve("Obj", "(typ=?)", {std::string("EGB_PunktGraniczny")}, "id");
  ASSERT_TRUE(pkt);
  // A point has no extent to fit, so the view keeps the scale the parcel left and moves its
  // centre. The tolerance is relative: at a scale of 1:1000 it allows a difference of 0.000001.
  const double skala = mapa.widgety().GIS->scale_denominator();
  ASSERT_TRUE(r.dane->ustaw_mape(pkt->id));
  EXPECT_NEAR(mapa.widgety().GIS->scale_denominator(), skala, skala * 1e-9);
  auto* pl = static_cast<kit::gis::vector_layer*>(mapa.widgety().GIS->scene().get(QString("EGB_PunktGraniczny")));
  const auto c = pl->map_geometry(*pl->find_first({.where = "id_obj=" + std::to_string(pkt->id)}))->get_point(0, 0);
  EXPECT_NEAR(mapa.widgety().GIS->visible_extent().centre().x, c.x, 0.01);
  EXPECT_NEAR(mapa.widgety().GIS->visible_extent().centre().y, c.y, 0.01);
  // An id that no object has is reported with false, where the parcel and the point gave true.
  EXPECT_FALSE(r.dane->ustaw_mape(999999));
}

TEST_F(Panele, dane_edits_nothing_the_program_keeps_for_itself_and_the_search_shows_a_match) {
  r.dane->szukaj();
  EXPECT_TRUE(pokazane.empty()) << "an empty search does nothing";
  // A part of the value is enough to search by: the parcel's full entry is "WA1G/00000001/1".
  r.dane->cx_find->setText("WA1G/00000001");
  r.dane->szukaj();
  ASSERT_EQ(pokazane.size(), 1u);
  EXPECT_EQ(r.dane->obj_active, "EGB_DzialkaEwidencyjna");
  // The table is filled by hand with one attribute whose name the panel must refuse to edit. The
  // table takes over the new item and deletes it later.
  r.dane->vdane->setRowCount(1);
  r.dane->vdane->setItem(0, 0, new QTableWidgetItem("__obrot"));
  r.dane->vdane->setCurrentCell(0, 0);
  r.dane->mnu_editClick();
  EXPECT_EQ(toasty, (std::vector<QString>{"Atrybut \"__obrot\" nie jest edytowalny!"}));
  ramki.ustaw_dane(-1);
  EXPECT_EQ(r.dane->vdane->rowCount(), 0) << "-1 shows nothing";
  EXPECT_EQ(r.dane->id_active, -1);
}

TEST_F(Panele, powiazania_cut_an_association_at_100_until_refreshed) {
  std::string cele;
  // Makes the list "t0","t1",...,"t149", with a comma before each name except the first.
  for (int i = 0; i < 150; ++i) cele += std::string(i ? "," : "") + "\"t" + std::to_string(i) + "\"";
  auto o = p.db().new_record("Obj");
  o["Typ"] = std::string("X");
  o["Links"] = "{\"cele\":[" + cele + "]}";
  const int64_t id = p.db().add("Obj", o);
  // The panel is given the object directly, not through ramki, so neither pokazane nor the history
  // learns of it. The check on the forward button at the end needs both to be empty.
  r.linki->ustaw_dane(id, false);
  EXPECT_EQ(r.linki->vdane->rowCount(), 100);
  // isHidden tells whether the label itself was hidden. isVisible would be false in both cases,
  // because the window that holds the panel is not shown in these tests.
  EXPECT_FALSE(r.linki->dx_lbl_1->isHidden());
  r.linki->dxBarButton1Click();
  EXPECT_EQ(r.linki->vdane->rowCount(), 150);
  EXPECT_TRUE(r.linki->dx_lbl_1->isHidden());
  r.linki->btn_forwardClick();
  EXPECT_TRUE(pokazane.empty()) << "forward at the newest entry with no target found does nothing";
}

// A parcel replaced by its copy from a compared project ("Zastąp" of "Porównanie danych"): its
// row takes the copy's id with its mark, the list stays on its row and shows no other parcel;
// another class or a row the list lacks leaves the list alone.
TEST_F(Panele, a_parcel_replaced_from_another_project_keeps_its_row_under_the_copys_id) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.215");
  const int64_t b = id_dzialki(p.db(), "143204_2.0033.194");
  // The copy is added while the original still exists, so the two cannot share an id. The checks
  // inside are EXPECT, since ASSERT returns without a value and cannot be used in a function that
  // gives one back.
  const auto zastap = [&](int64_t stary) {
    auto o = p.db().retrieve("Obj", stary);
    EXPECT_TRUE(o);
    const int64_t nowy = p.db().add("Obj", *o);
    EXPECT_TRUE(p.db().remove("Obj", stary));
    return nowy;
  };
  const auto wiersze = [&] {
    std::vector<int64_t> ids;
    for (const int row : grid().display_order_rows()) ids.push_back(grid().key_of(row));
    return ids;
  };
  ASSERT_TRUE(grid().set_marked(a, true));
  ASSERT_TRUE(grid().locate_key(b));
  ASSERT_TRUE(czekaj_az([&] { return !pokazane.empty(); }));
  ASSERT_TRUE(czekaj_az([&] { return !r.dzialki->Timer1.isActive(); }));
  // The focus on b has been announced and its pause has ended, so whatever appears in pokazane
  // after this comes from the replacement.
  pokazane.clear();
  const auto przed = pokazane_idd();
  auto ids = wiersze();

  const int64_t kopia = zastap(a);
  r.po_zastapieniu_obiektu("EGB_DzialkaEwidencyjna", a, kopia);
  // The expected order is made by changing the id in its place, without sorting. Thus the check
  // covers the position of the row as well as its new key.
  std::ranges::replace(ids, a, kopia);
  EXPECT_EQ(wiersze(), ids) << "the row in its place, under the copy's id";
  EXPECT_EQ(pokazane_idd(), przed);
  EXPECT_TRUE(grid().is_marked(kopia));
  EXPECT_EQ(grid().marked_count(), 1);
  EXPECT_EQ(grid().focused_key(), b);
  ASSERT_TRUE(czekaj_az([&] { return !r.dzialki->Timer1.isActive(); }));
  EXPECT_TRUE(pokazane.empty()) << "no other parcel shown";

  // The focused parcel itself: the list stays on it, under its new id.
  ASSERT_TRUE(grid().locate_key(kopia));
  ASSERT_TRUE(czekaj_az([&] { return !pokazane.empty(); }));
  const int64_t druga = zastap(kopia);
  r.po_zastapieniu_obiektu("EGB_DzialkaEwidencyjna", kopia, druga);
  EXPECT_EQ(grid().focused_key(), druga);
  // The panel keeps the id of the focused parcel apart from the grid, so it has to be changed too.
  // The old id no longer exists in the project, while the identifier, copied with the row, stays
  // the same.
  EXPECT_EQ(r.dzialki->id_focused, druga);
  EXPECT_EQ(r.dzialki->last_idd_dz(), "143204_2.0033.215");

  // Another class, a row the list lacks: nothing.
  std::ranges::replace(ids, kopia, druga);
  // The id b is on the list, so the class alone must stop this call. In the next one the class
  // fits, but no row has the id 999998.
  r.po_zastapieniu_obiektu("EGB_Budynek", b, 999999);
  r.po_zastapieniu_obiektu("EGB_DzialkaEwidencyjna", 999998, 999999);
  EXPECT_EQ(wiersze(), ids);
}

// The building report over the buildings standing on a layer of new parcels, on the map's own
// parcels as that layer: every building of the county once, in the layer's order, its new parcels
// one of the parcels it names as its own (each stands on one).
TEST_F(Panele, the_buildings_on_a_layer_of_new_parcels_print_a_page_each_with_their_parcels) {
  ramki.init("fbud", p.db());
  // Remembers the question's function when created and puts it back when the test ends, also when
  // an ASSERT leaves it early. The function is global, so a replacement left in place would answer
  // in later tests.
  struct pytanie {
    decltype(pytaj_warstwe_nowych_dzialek) stare = pytaj_warstwe_nowych_dzialek;
    ~pytanie() { pytaj_warstwe_nowych_dzialek = stare; }
  } przywroc;
  pytaj_warstwe_nowych_dzialek = [](QWidget*) { return std::string("EGB_DzialkaEwidencyjna"); };
  auto t = kit::report::report_template::load(szablon_wykazu_budynku(std::string(DIRA_SOURCE_DIR) + "/data"));
  ASSERT_TRUE(t);
  // A text with a fixed beginning is added to the first band, so that the value of the field can
  // be recognised among the items printed on the page.
  kit::report::report_object nowe;
  nowe.text = "NOWE: [idd2_nowa_dz]";
  nowe.rect_mm = QRectF(0, 0, 190, 5);
  t->bands.front().objects.push_back(nowe);
  r.bud->raport_nowe_dz(*t, "Budynki na nowych działkach");
  const auto& doc = r.bud->dokument_raportu();
  const auto budynki = p.db().execute_list("select ID, Links from Obj where Typ='EGB_Budynek' order by ID");
  ASSERT_EQ(doc.page_count(), static_cast<int>(budynki->rows.size()));
  std::set<std::string> strony;
  for (int i = 0; i < doc.page_count(); ++i) {
    std::string idb, nowa;
    // The page is read by the shape of its texts: "NOWE: " has six characters, and what follows is
    // the new parcel; the text ending in "_BUD" is the building's identifier.
    for (const auto& it : doc.page(i)->items) {
      const std::string tekst = it.text.toStdString();
      if (tekst.starts_with("NOWE: ")) nowa = tekst.substr(6);
      if (tekst.ends_with("_BUD")) idb = tekst;
    }
    SCOPED_TRACE(idb);
    strony.insert(idb);
    const auto b = p.db().retrieve("Obj", "(typ=?) and (jsonget(attr,'idBudynku')=?)", {std::string("EGB_Budynek"), idb},
                                   "id,links");
    ASSERT_TRUE(b);
    const auto wlasne = p.db().execute_list(
        "select jsonget(d.Attr,'idDzialki') from Obj d, json_each(jsonget(?,'dzialkaZabudowanaBudynkiem')) j "
        "where d.GML_Id=j.value",
        {(*b)["Links"]});
    std::set<std::string> idd;
    for (const auto& w : wlasne->rows) idd.insert(var_txt(w[0]));
    EXPECT_TRUE(idd.contains(nowa)) << nowa;
  }
  // The set drops repetitions, so together with the number of pages checked above it shows that no
  // building was printed twice in place of another.
  EXPECT_EQ(strony.size(), budynki->rows.size()) << "each building once";
}

// "WZDE dla budynków" of two layers with a layer of new parcels on the map (the map's own
// parcels): each building's new parcels replace its new state's parcels, one of those it names.
TEST_F(Panele, the_wzde_of_two_layers_takes_the_new_parcels_of_the_map) {
  // The options are the project's.
  opcje_sesji().ustaw_projekt(&p.db());
  ramki.init("fbud", p.db());
  struct pytanie {
    decltype(pytaj_opcje_wzde_budynkow) stare = pytaj_opcje_wzde_budynkow;
    ~pytanie() { pytaj_opcje_wzde_budynkow = stare; }
  } przywroc;
  // Plays the options dialog: it saves the choices as the dialog would and returns true to let the
  // report go on. The report then reads them from the session's options.
  pytaj_opcje_wzde_budynkow = [](QWidget*) {
    const opcje_wzde o{.war_nowe = "EGB_DzialkaEwidencyjna", .war2 = "EGB_Budynek", .dane = 2, .zakres = 1};
    EXPECT_EQ(zapisz_opcje_wzde(opcje_sesji(), o, session().akt_user_id), "");
    return true;
  };
  auto tpl = kit::report::report_template::load(szablon_wzde_budynkow(std::string(DIRA_SOURCE_DIR) + "/data"));
  ASSERT_TRUE(tpl);
  r.bud->raport21(*tpl, "WZDE dla budynków");
  auto& t = r.bud->trap21();
  ASSERT_EQ(t.record_count(), r.bud->tbud().record_count());
  for (t.first(); !t.eof(); t.next()) {
    SCOPED_TRACE(t.as_text("idb"));
    const std::string nowa = t.as_text("nowa_dz");
    EXPECT_FALSE(nowa.empty());
    EXPECT_EQ(t.as_text("idd_n"), nowa);
    EXPECT_GT(t.as_float("pow_przec"), 0.49);
    // Separators are put round both the list and the parcel looked for, so that whole identifiers
    // are compared: without them 214/1 would also be found inside 214/10.
    const std::string wlasne = ", " + t.as_text("idd") + ", ";
    EXPECT_NE(wlasne.find(", " + nowa + ", "), std::string::npos) << wlasne;
  }
  EXPECT_EQ(r.bud->dokument_raportu().page_count(), t.record_count());
}

}  // namespace

// A division of 213/2 into two parcels stored in one undo group, the list on the second new
// parcel as after the division; its undo and redo through the map's restore: the list, "Dane"
// and the extract show the parcels the project's table holds, none the restore took away.
TEST_F(Panele, an_undone_and_redone_division_leaves_the_list_dane_and_the_extract_on_the_projects_parcels) {
  auto* wypis = ramki.znajdz<Tinfo_dz_frame>("finfo_dz");
  ASSERT_NE(wypis, nullptr);
  const int64_t stara = id_dzialki(p.db(), "143204_2.0033.213/2");
  ASSERT_GT(stara, 0);
  std::vector<int64_t> nowe;
  std::string klucz;
  {
    operacja_wierszy op(p.db(), "Podział działki", true);
    const auto wzor = p.db().retrieve("Obj", stara);
    ASSERT_TRUE(wzor);
    for (const char* nr : {"PROJ5", "PROJ6"}) {
      auto n = p.db().new_record("Obj");
      n["Typ"] = std::string(klasa_dzialki);
      n["Attr"] = std::string(R"({"idDzialki":"143204_2.0033.)") + nr + R"(","powierzchniaEwidencyjna":"0.0500"})";
      // The new parcels take the placement columns of the old one, so they have coordinates like
      // any other row.
      for (const char* c : {"X", "Y", "Idp", "Xp", "Yp"}) n[c] = (*wzor)[c];
      nowe.push_back(p.db().add("Obj", n));
      ASSERT_GT(nowe.back(), 0);
    }
    // The state of the old row has to be noted before it is removed, otherwise the undo would have
    // nothing to bring it back from.
    ASSERT_TRUE(op.grupa().przed("Obj", stara));
    ASSERT_TRUE(p.db().remove("Obj", stara));
    // The key is copied out while the group is open, as op does not outlive the block. It is all
    // the restore below needs to find the group.
    klucz = op.grupa().klucz();
    ASSERT_TRUE(op.zakoncz());
  }
  r.dzialki->load();
  ASSERT_TRUE(r.dzialki->pokaz_dzialke(nowe[1]));
  ASSERT_EQ(r.dane->id_active, nowe[1]);
  ASSERT_EQ(wypis->last_id_dz, nowe[1]);

  // What the project's table holds is the measure for every panel, and it is read anew at each
  // call, since undo and redo change it.
  const auto w_tabeli = [&] {
    std::vector<int64_t> ids;
    const auto t = p.db().execute_list("select id from Obj where typ = ? order by id", {std::string(klasa_dzialki)});
    for (const auto& w : t->rows) ids.push_back(var_int(w[0]));
    return ids;
  };
  const auto na_liscie = [&] {
    std::vector<int64_t> ids;
    for (const int row : grid().display_order_rows()) ids.push_back(grid().key_of(row));
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const auto istnieje = [&](int64_t id) { return id > 0 && p.db().retrieve("Obj", id, "id").has_value(); };
  const size_t przed = w_tabeli().size();
  // Both passes call the same restore with the same key: the first takes the division back, the
  // second makes it again. The name krok here is the label of the pass and hides the fixture's
  // method.
  for (const char* krok : {"undo", "redo"}) {
    SCOPED_TRACE(krok);
    const auto klasy = przywroc_wiersze(p.db(), klucz);
    ASSERT_TRUE(klasy);
    QStringList k;
    for (const auto& c : *klasy) k << QString::fromStdString(c);
    // The restore was called on the database directly, so the test itself sends the signal by
    // which the map tells the panels which classes have changed.
    Q_EMIT mapa.przywrocono(k);
    EXPECT_EQ(na_liscie(), w_tabeli());
    // The count in przed was taken after the division. From 28 parcels it made 29; the undo
    // removes two and returns one, giving 28, and the redo gives 29 again.
    EXPECT_EQ(w_tabeli().size(), std::string(krok) == "undo" ? przed - 1 : przed);
    EXPECT_TRUE(grid().navigator_text().endsWith(QString(" z %1").arg(w_tabeli().size())))
        << grid().navigator_text().toStdString();
    // No panel shows a parcel the table lacks: the one each showed while it is there, else none.
    EXPECT_TRUE(r.dane->id_active <= 0 || istnieje(r.dane->id_active)) << r.dane->id_active;
    EXPECT_TRUE(wypis->last_id_dz <= 0 || istnieje(wypis->last_id_dz)) << wypis->last_id_dz;
    // The extract marks "no parcel" with -1 and the list with 0, so the first is raised to 0
    // before the two are compared.
    EXPECT_EQ(std::max<int64_t>(wypis->last_id_dz, 0), r.dzialki->id_focused);
    if (std::string(krok) == "undo") {
      EXPECT_NE(r.dane->id_active, nowe[1]);
      EXPECT_EQ(wypis->last_id_dz, -1) << "the extract of the parcel gone is taken off";
      EXPECT_EQ(wypis->dokument().page_count(), 0);
    }
  }
}

// Ticks on the list survive a map edit that reloads it (a vertex moved and saved, an undo):
// the parcels still there stay ticked, the one the edit took away is gone from the ticks.
TEST_F(Panele, a_map_edit_that_reloads_the_list_keeps_the_ticks_of_the_parcels_still_there) {
  const int64_t a = id_dzialki(p.db(), "143204_2.0033.213/3");
  const int64_t b = id_dzialki(p.db(), "143204_2.0033.212/3");
  const int64_t c = id_dzialki(p.db(), "143204_2.0033.241/1");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(c, 0);
  r.dzialki->load();
  for (const int64_t id : {a, b, c}) ASSERT_TRUE(grid().set_marked(id, true));
  for (const bool usun : {false, true}) {
    SCOPED_TRACE(usun ? "a ticked parcel removed" : "nothing removed");
    // The row is removed in the project alone; the list still holds it, ticked, until the signal
    // below makes it reload.
    if (usun) ASSERT_TRUE(p.db().remove("Obj", b));
    // The class name is a string_view, so it is converted with its length and does not depend on a
    // closing zero.
    Q_EMIT mapa.przywrocono(QStringList{QString::fromLatin1(klasa_dzialki.data(), klasa_dzialki.size())});
    std::vector<int64_t> zaz = r.dzialki->zaznaczone_id();
    std::sort(zaz.begin(), zaz.end());
    std::vector<int64_t> ma = usun ? std::vector<int64_t>{a, c} : std::vector<int64_t>{a, b, c};
    std::sort(ma.begin(), ma.end());
    EXPECT_EQ(zaz, ma);
  }
}

// The list clicked on one parcel, then put on another by a click on the map (the click road
// moves the list and sets "Dane" and the extract itself): a map edit that reloads the list
// comes back to the parcel the map chose, and the extract is made for it, not for the one
// clicked on the list before.
TEST_F(Panele, a_reload_after_an_edit_stays_on_the_parcel_the_map_put_the_list_on) {
  auto* wypis = ramki.znajdz<Tinfo_dz_frame>("finfo_dz");
  ASSERT_NE(wypis, nullptr);
  const int64_t z_listy = id_dzialki(p.db(), "143204_2.0033.213/3");
  const int64_t z_mapy = id_dzialki(p.db(), "143204_2.0033.212/3");
  ASSERT_GT(z_listy, 0);
  ASSERT_GT(z_mapy, 0);
  r.dzialki->load();
  // Leaves the list with a choice of its own, which the reload must not return to once the map has
  // chosen another parcel.
  ASSERT_TRUE(r.dzialki->pokaz_dzialke(z_listy));
  ASSERT_NE(mapa.panele().dzialki, nullptr);
  // Takes the road of a click on the map without a mouse event, through the link the map keeps to
  // the parcel list. The focus moves at once, with no pause to wait for.
  mapa.panele().dzialki->przejdz_do(z_mapy);
  ASSERT_EQ(grid().focused_key(), z_mapy);
  Q_EMIT mapa.przywrocono(QStringList{QString::fromLatin1(klasa_dzialki.data(), klasa_dzialki.size())});
  EXPECT_EQ(grid().focused_key(), z_mapy);
  EXPECT_EQ(r.dzialki->id_focused, z_mapy);
  EXPECT_EQ(wypis->last_id_dz, z_mapy);
}
